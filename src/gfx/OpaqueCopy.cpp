/*
 * Copies pixels while forcing the alpha byte to 0xFF by an OR, leaving the colour bytes as they
 * are. SSE2 handles eight pixels per pass as two four-pixel vectors, NEON handles four, and a
 * scalar loop finishes the remainder, or does all of it on other targets.
 */
#include "gfx/OpaqueCopy.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ZEMRA_GFX_SSE2 1
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#define ZEMRA_GFX_NEON 1
#include <arm_neon.h>
#endif

namespace gfx {

void CopyOpaque(std::uint32_t* to, const Pixel* from, std::size_t count) {
  std::size_t k = 0;
#if defined(ZEMRA_GFX_SSE2)
  // A frame is millions of pixels per step; the scalar loop is not vectorised at -O2.
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // The loop stops once fewer than eight pixels remain: with a count of 13, eight go through
  // vectors and five through the tail.
  for (; k + 8 <= count; k += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_or_si128(a, alpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k + 4), _mm_or_si128(b, alpha));
  }
#elif defined(ZEMRA_GFX_NEON)
  const uint32x4_t alpha = vdupq_n_u32(0xFF000000u);
  for (; k + 4 <= count; k += 4) vst1q_u32(to + k, vorrq_u32(vld1q_u32(from + k), alpha));
#endif
  for (; k < count; ++k) to[k] = from[k] | 0xFF000000u;
}

}  // namespace gfx
