#pragma once

// Internal to the halftone loops (HalftoneKernels.cpp, HalftoneKernelsAvx2.cpp): which vector
// instructions this build has, and the SSE2 pieces that the AVX2 loops share.

#include <cstdint>

#include "gfx/HalftoneKernels.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ZEMRA_GFX_SSE2 1
#include <emmintrin.h>
// AVX2 loops chosen at run time, where the compiler can build single functions for it. Not on
// Windows: GCC there cannot align the stack for 32-byte vectors that it spills.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(_WIN32)
#define ZEMRA_GFX_AVX2 1
#include <immintrin.h>
#endif
#elif defined(__ARM_NEON) || defined(__ARM_NEON__)
#define ZEMRA_GFX_NEON 1
#include <arm_neon.h>
#endif

namespace gfx::halftone {

// The AVX2 set where this build has it and the processor runs it, else null.
const Kernels* Avx2Kernels();

#ifdef ZEMRA_GFX_SSE2

// Two 16-bit weights side by side, for _mm_madd_epi16 over interleaved pairs.
inline __m128i WeightPair(std::uint32_t w0, std::uint32_t w1) {
  return _mm_set1_epi32(std::int32_t(w0 | (w1 << 16)));
}

// The most weight pairs a loop over rows keeps on the stack; more taps take the portable loop.
constexpr int kMaxPairs = 64;

// The weights of `taps` rows as pairs, an odd last weight paired with 0.
inline void PairWeights(const std::uint16_t* weights, int taps, __m128i* pairs) {
  for (int t = 0; t < taps; t += 2) pairs[t / 2] = WeightPair(weights[t], t + 1 < taps ? weights[t + 1] : 0);
}

// A Divider's constants as vectors, set up once per row.
struct DivideLanes {
  explicit DivideLanes(const Divider& d)
      : divide(d),
        half(_mm_set1_epi32(std::int32_t(d.half))),
        bits(_mm_cvtsi32_si128(d.shift)),
        rgb(_mm_set1_epi32(std::int32_t(kRgbMask))) {}
  const Divider& divide;
  __m128i half, bits, rgb;
};

// Divides the B, G, R sums of two pixels (a and b) and stores both at `out`, or only the
// first when `both` is false.
inline void StoreDivided(const DivideLanes& d, __m128i a, __m128i b, bool both, Pixel* out) {
  __m128i packed;
  if (d.divide.powerOfTwo) {
    a = _mm_srl_epi32(_mm_add_epi32(a, d.half), d.bits);
    b = _mm_srl_epi32(_mm_add_epi32(b, d.half), d.bits);
    const __m128i words = _mm_packs_epi32(a, b);
    packed = _mm_and_si128(_mm_packus_epi16(words, words), d.rgb);
  } else {
    alignas(16) std::uint32_t sums[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(sums + 4), b);
    const Divider& divide = d.divide;
    const std::uint32_t p0 = (divide(sums[2]) << 16) | (divide(sums[1]) << 8) | divide(sums[0]);
    const std::uint32_t p1 = (divide(sums[6]) << 16) | (divide(sums[5]) << 8) | divide(sums[4]);
    packed = _mm_unpacklo_epi32(_mm_cvtsi32_si128(std::int32_t(p0)), _mm_cvtsi32_si128(std::int32_t(p1)));
  }
  if (both)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
  else
    *out = Pixel(_mm_cvtsi128_si32(packed));
}

// The four channel sums of one output index.
inline __m128i FilterOne(const Pixel* p, const std::uint16_t* w, std::int32_t n) {
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  std::int32_t t = 0;
  for (; t + 1 < n; t += 2) {
    // Bytes b0 b1 g0 g1 r0 r1 x0 x1, widened: each madd pair is one channel of both taps.
    __m128i px =
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(std::int32_t(p[t])), _mm_cvtsi32_si128(std::int32_t(p[t + 1])));
    px = _mm_unpacklo_epi8(px, zero);
    acc = _mm_add_epi32(acc, _mm_madd_epi16(px, WeightPair(w[t], w[t + 1])));
  }
  if (t < n) {
    __m128i px = _mm_unpacklo_epi8(_mm_cvtsi32_si128(std::int32_t(p[t])), zero);
    px = _mm_unpacklo_epi8(px, zero);
    acc = _mm_add_epi32(acc, _mm_madd_epi16(px, WeightPair(w[t], 0)));
  }
  return acc;
}

// The three channel sums of one output index over int16 lanes.
inline __m128i ReduceOne(const std::int16_t* p, const std::uint16_t* w, std::int32_t n) {
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  std::int32_t t = 0;
  for (; t + 1 < n; t += 2) {
    // Lanes of two neighbours, interleaved channel by channel.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * t));
    acc = _mm_add_epi32(
        acc, _mm_madd_epi16(_mm_unpacklo_epi16(v, _mm_srli_si128(v, 8)), WeightPair(w[t], w[t + 1])));
  }
  if (t < n) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4 * t));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(v, zero), WeightPair(w[t], 0)));
  }
  return acc;
}

#endif  // ZEMRA_GFX_SSE2

}  // namespace gfx::halftone
