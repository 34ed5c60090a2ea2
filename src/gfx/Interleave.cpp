#include "gfx/Interleave.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ZEMRA_GFX_SSE2 1
#include <emmintrin.h>
#endif

namespace gfx {

void InterleaveColumns(Pixel* to, const Pixel* even, const Pixel* odd, std::ptrdiff_t column,
                       std::size_t count) {
  std::size_t k = 0;
#ifdef ZEMRA_GFX_SSE2
  // Four pixels at a time: the lanes of one parity from one row, the others from the other.
  const bool startsEven = (column & 1) == 0;
  const __m128i fromEven = startsEven ? _mm_set_epi32(0, -1, 0, -1) : _mm_set_epi32(-1, 0, -1, 0);
  for (; k + 4 <= count; k += 4) {
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(even + k));
    const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(odd + k));
    const __m128i mixed = _mm_or_si128(_mm_and_si128(fromEven, e), _mm_andnot_si128(fromEven, o));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), mixed);
  }
#endif
  for (; k < count; ++k) to[k] = ((column + std::ptrdiff_t(k)) & 1) == 0 ? even[k] : odd[k];
}

}  // namespace gfx
