// The AVX2 halftone loops, chosen at run time where the processor has AVX2.

#include <algorithm>
#include <vector>

#include "gfx/HalftoneSimd.h"

namespace gfx::halftone {

#ifdef ZEMRA_GFX_AVX2

// The SSE2 loops twice as wide, with the same sums. A 256-bit vector works as two 128-bit
// halves, so results come out with the halves' pixels interleaved and are put back in order
// before they are stored. The commonest mixes take cheaper exact forms in 16 bits: two rows
// as a base row plus a rounded share of the difference (SplitPair), up to eight rows as byte
// multiply-adds of the weights' high and low parts (BlendRowsInBytes).

#define ZEMRA_AVX2 __attribute__((target("avx2")))

namespace {

ZEMRA_AVX2 inline __m256i Load256(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

ZEMRA_AVX2 inline void Store256(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// Int16 lanes of four neighbours t..t+3 (B, G, R, X each), rearranged for madd: the low half
// holds the channels of t and t+1 side by side, the high half those of t+2 and t+3.
ZEMRA_AVX2 inline __m256i NeighbourPairs(__m256i lanes) {
  return _mm256_unpacklo_epi16(lanes, _mm256_srli_si256(lanes, 8));
}

// Weights w[0..3] matching NeighbourPairs: (w0, w1) across the low half, (w2, w3) the high.
ZEMRA_AVX2 inline __m256i FourWeights(const std::uint16_t* w) {
  const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w));
  return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(four), _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
}

ZEMRA_AVX2 inline __m128i AddHalves(__m256i v) {
  return _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// FilterOne and ReduceOne four taps at a time; the last one to three taps go through those.
ZEMRA_AVX2 inline __m128i FilterOneAvx2(const Pixel* p, const std::uint16_t* w, std::int32_t n) {
  __m256i acc = _mm256_setzero_si256();
  std::int32_t t = 0;
  for (; t + 4 <= n; t += 4) {
    const __m256i lanes = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + t)));
    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(NeighbourPairs(lanes), FourWeights(w + t)));
  }
  const __m128i sum = AddHalves(acc);
  return t < n ? _mm_add_epi32(sum, FilterOne(p + t, w + t, n - t)) : sum;
}

ZEMRA_AVX2 inline __m128i ReduceOneAvx2(const std::int16_t* p, const std::uint16_t* w, std::int32_t n) {
  __m256i acc = _mm256_setzero_si256();
  std::int32_t t = 0;
  for (; t + 4 <= n; t += 4)
    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(NeighbourPairs(Load256(p + 4 * t)), FourWeights(w + t)));
  const __m128i sum = AddHalves(acc);
  return t < n ? _mm_add_epi32(sum, ReduceOne(p + 4 * t, w + t, n - t)) : sum;
}

// The channel sums of indices i (low half) and j (high half) over padded taps, four taps
// at a time: each group's pixels t and t+2, then t+1 and t+3, side by side for the
// multiply-add of pairs.
ZEMRA_AVX2 inline __m256i FilterPair(const Pixel* a, const Pixel* b, const std::uint32_t* w,
                                     std::size_t width) {
  // Byte shuffles that widen the channels of pixels t and t+2 (t+1 and t+3) side by side.
  const __m256i evens = _mm256_setr_epi8(0, -1, 8, -1, 1, -1, 9, -1, 2, -1, 10, -1, 3, -1, 11, -1, 0, -1, 8,
                                         -1, 1, -1, 9, -1, 2, -1, 10, -1, 3, -1, 11, -1);
  const __m256i odds = _mm256_setr_epi8(4, -1, 12, -1, 5, -1, 13, -1, 6, -1, 14, -1, 7, -1, 15, -1, 4, -1, 12,
                                        -1, 5, -1, 13, -1, 6, -1, 14, -1, 7, -1, 15, -1);
  __m256i acc = _mm256_setzero_si256();
  for (std::size_t t = 0; t < width; t += 4, w += 16) {
    const __m256i px = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + t))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + t)), 1);
    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_shuffle_epi8(px, evens), Load256(w)));
    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_shuffle_epi8(px, odds), Load256(w + 8)));
  }
  return acc;
}

ZEMRA_AVX2 inline __m256i ReducePair(const std::int16_t* a, const std::int16_t* b, const std::uint32_t* w,
                                     std::size_t width) {
  __m256i acc = _mm256_setzero_si256();
  for (std::size_t t = 0; t < width; t += 4, w += 16) {
    const __m256i pa = Load256(a + 4 * t), pb = Load256(b + 4 * t);
    const __m256i lo = _mm256_permute2x128_si256(pa, pb, 0x20), hi = _mm256_permute2x128_si256(pa, pb, 0x31);
    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_unpacklo_epi16(lo, hi), Load256(w)));
    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_unpackhi_epi16(lo, hi), Load256(w + 8)));
  }
  return acc;
}

// Interleaved lanes of two rows, weighted, summed and divided by a power of two.
ZEMRA_AVX2 inline __m256i MixTwo(__m256i lanes, __m256i pair, __m256i half, __m128i bits) {
  return _mm256_srl_epi32(_mm256_add_epi32(_mm256_madd_epi16(lanes, pair), half), bits);
}

constexpr std::uint32_t kTwelveBits = 1u << 12;

// Two rows with weights that add up to 2^12, mixed as the row of the larger weight (the base)
// plus the smaller weight's share of the difference. For lanes of at most 8 bits and a sum
// shifted right by 12 - k, with rounding:
//     (2^12 base + w (other - base) + round) >> (12 - k)
//   = (base << k) + mulhrs((other - base) << s, w << (3 + k - s))
// since the multiply rounds like the shift; s keeps both operands inside 16 bits (the weight
// is at most 2^11).
template <typename Row>
struct SplitPair {
  SplitPair(const Row* const* rows, const std::uint16_t* weights, int k, int s)
      : base(weights[0] >= weights[1] ? rows[0] : rows[1]),
        other(weights[0] >= weights[1] ? rows[1] : rows[0]),
        shiftsBase_(k != 0),
        k_(_mm_cvtsi32_si128(k)),
        s_(_mm_cvtsi32_si128(s)),
        weight_(std::int16_t(std::min(weights[0], weights[1]) << (3 + k - s))) {}
  const Row* base;
  const Row* other;
  bool shiftsBase_;
  __m128i k_, s_;
  std::int16_t weight_;

  ZEMRA_AVX2 __m256i Mix(__m256i b, __m256i o) const {
    const __m256i share =
        _mm256_mulhrs_epi16(_mm256_sll_epi16(_mm256_sub_epi16(o, b), s_), _mm256_set1_epi16(weight_));
    return _mm256_add_epi16(shiftsBase_ ? _mm256_sll_epi16(b, k_) : b, share);
  }
};

// Rows mixed with weights split into w = 32 q + r: the sum shifted right by 5 is
// sum(q x) + ((sum(r x) + 16) >> 5), and both sums are multiply-adds of byte pairs (maddubs)
// into 16 bits: sum(q x) stays below 255 * 128 when the weights add up to at most 4096 (and
// every q, as a signed byte, below 128), sum(r x) below 65536 for up to eight rows.
constexpr int kMaxByteTaps = 8;

bool FitBytes(const std::uint16_t* weights, int taps) {
  std::uint32_t total = 0;
  for (int t = 0; t < taps; ++t) {
    if (weights[t] >> 5 > 127) return false;
    total += weights[t];
  }
  return total <= kTwelveBits;
}

// kPairs pairs of rows (an odd last row pairs with itself at weight 0), eight pixels at a
// time. Returns the number of pixels done, a multiple of eight.
template <int kPairs>
ZEMRA_AVX2 std::size_t BlendRowsInBytes(const Pixel* const* rows, const std::uint16_t* weights, int taps,
                                        std::size_t count, std::int16_t* out) {
  __m256i q[kPairs], r[kPairs];
  const Pixel* from[2 * kPairs];
  for (int t = 0; t < 2 * kPairs; t += 2) {
    const std::uint32_t w0 = weights[t], w1 = t + 1 < taps ? weights[t + 1] : 0;
    q[t / 2] = _mm256_set1_epi16(std::int16_t((w0 >> 5) | (w1 >> 5) << 8));
    r[t / 2] = _mm256_set1_epi16(std::int16_t((w0 & 31) | (w1 & 31) << 8));
    from[t] = rows[t];
    from[t + 1] = rows[t + 1 < taps ? t + 1 : t];
  }
  const __m256i zero = _mm256_setzero_si256(), round = _mm256_set1_epi16(16);
  std::size_t x = 0;
  for (; x + 8 <= count; x += 8) {
    // Halves: pixels (0 1, 4 5) in the first of each, (2 3, 6 7) in the second.
    __m256i whole0 = zero, whole1 = zero, part0 = zero, part1 = zero;
    for (int k = 0; k < kPairs; ++k) {
      const __m256i a = Load256(from[2 * k] + x), b = Load256(from[2 * k + 1] + x);
      const __m256i lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
      whole0 = _mm256_add_epi16(whole0, _mm256_maddubs_epi16(lo, q[k]));
      whole1 = _mm256_add_epi16(whole1, _mm256_maddubs_epi16(hi, q[k]));
      part0 = _mm256_add_epi16(part0, _mm256_maddubs_epi16(lo, r[k]));
      part1 = _mm256_add_epi16(part1, _mm256_maddubs_epi16(hi, r[k]));
    }
    const __m256i l0 = _mm256_add_epi16(whole0, _mm256_srli_epi16(_mm256_add_epi16(part0, round), 5));
    const __m256i l1 = _mm256_add_epi16(whole1, _mm256_srli_epi16(_mm256_add_epi16(part1, round), 5));
    Store256(out + 4 * x, _mm256_permute2x128_si256(l0, l1, 0x20));
    Store256(out + 4 * x + 16, _mm256_permute2x128_si256(l0, l1, 0x31));
  }
  return x;
}

ZEMRA_AVX2 std::size_t BlendRowsInBytes(const Pixel* const* rows, const std::uint16_t* weights, int taps,
                                        std::size_t count, std::int16_t* out) {
  switch ((taps + 1) / 2) {
    case 1:
      return BlendRowsInBytes<1>(rows, weights, taps, count, out);
    case 2:
      return BlendRowsInBytes<2>(rows, weights, taps, count, out);
    case 3:
      return BlendRowsInBytes<3>(rows, weights, taps, count, out);
    default:
      return BlendRowsInBytes<4>(rows, weights, taps, count, out);
  }
}

// Four pixels' bytes as 16 int16 lanes.
ZEMRA_AVX2 inline __m256i Widen4(const Pixel* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Puts the 64-bit quarters (0, 2, 1, 3) of in-half packed results back in order.
ZEMRA_AVX2 inline __m256i InOrder(__m256i v) { return _mm256_permute4x64_epi64(v, 0xD8); }

}  // namespace

ZEMRA_AVX2 void FilterRowAvx2(const Pixel* in, const Taps& taps, std::size_t count, int shift,
                              std::int16_t* out) {
  const __m128i round = _mm_set1_epi32(shift > 0 ? 1 << (shift - 1) : 0);
  const __m128i bits = _mm_cvtsi32_si128(shift);
  for (std::size_t i = 0; i < count; i += 2) {
    const std::size_t j = i + 1 < count ? i + 1 : i;
    const __m128i a =
        FilterOneAvx2(in + taps.start[i], taps.weights + taps.offset[i], taps.offset[i + 1] - taps.offset[i]);
    const __m128i b = j == i ? a
                             : FilterOneAvx2(in + taps.start[j], taps.weights + taps.offset[j],
                                             taps.offset[j + 1] - taps.offset[j]);
    const __m128i words = _mm_packs_epi32(_mm_sra_epi32(_mm_add_epi32(a, round), bits),
                                          _mm_sra_epi32(_mm_add_epi32(b, round), bits));
    if (j != i)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), words);
    else
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * i), words);
  }
}

ZEMRA_AVX2 void ComposeRowAvx2(const std::int16_t* const* rows, const std::uint16_t* weights, int taps,
                               std::size_t count, const Divider& divide, Pixel* out) {
  // Growing or keeping the height, a row mixes at most two rows: eight pixels at a time. The
  // rest, and every other case, takes the SSE2 loop.
  std::size_t x = 0;
  if (taps == 2 && weights[0] + weights[1] == kTwelveBits && divide.powerOfTwo && divide.shift == 12) {
    // Weights of 2^12 in all that are also the divisor: the lanes hold bytes.
    const SplitPair split(rows, weights, 0, 3);
    const __m256i rgb = _mm256_set1_epi32(std::int32_t(kRgbMask));
    for (; x + 8 <= count; x += 8) {
      const __m256i lo = split.Mix(Load256(split.base + 4 * x), Load256(split.other + 4 * x));
      const __m256i hi = split.Mix(Load256(split.base + 4 * x + 16), Load256(split.other + 4 * x + 16));
      Store256(out + x, _mm256_and_si256(InOrder(_mm256_packus_epi16(lo, hi)), rgb));
    }
  } else if (taps <= 2 && divide.powerOfTwo) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i pair = _mm256_set1_epi32(std::int32_t(weights[0] | (taps == 2 ? weights[1] << 16 : 0u)));
    const __m256i half = _mm256_set1_epi32(std::int32_t(divide.half));
    const __m128i bits = _mm_cvtsi32_si128(divide.shift);
    const __m256i rgb = _mm256_set1_epi32(std::int32_t(kRgbMask));
    const std::int16_t* r0 = rows[0];
    const std::int16_t* r1 = taps == 2 ? rows[1] : nullptr;
    for (; x + 8 <= count; x += 8) {
      const __m256i a0 = Load256(r0 + 4 * x), a1 = Load256(r0 + 4 * x + 16);
      const __m256i b0 = r1 != nullptr ? Load256(r1 + 4 * x) : zero;
      const __m256i b1 = r1 != nullptr ? Load256(r1 + 4 * x + 16) : zero;
      // Halves: pixels (0, 2) (1, 3) (4, 6) (5, 7).
      const __m256i s0 = MixTwo(_mm256_unpacklo_epi16(a0, b0), pair, half, bits);
      const __m256i s1 = MixTwo(_mm256_unpackhi_epi16(a0, b0), pair, half, bits);
      const __m256i s2 = MixTwo(_mm256_unpacklo_epi16(a1, b1), pair, half, bits);
      const __m256i s3 = MixTwo(_mm256_unpackhi_epi16(a1, b1), pair, half, bits);
      const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(s0, s1), _mm256_packs_epi32(s2, s3));
      Store256(out + x, _mm256_and_si256(InOrder(bytes), rgb));
    }
  }
  if (x == count) return;
  if (taps > 2 * kMaxPairs) {
    ComposeRowPortable(rows, weights, taps, count, divide, out);
    return;
  }
  const std::int16_t* rest[2 * kMaxPairs];
  for (int t = 0; t < taps; ++t) rest[t] = rows[t] + 4 * x;
  ComposeRowSimd(rest, weights, taps, count - x, divide, out + x);
}

ZEMRA_AVX2 void BlendRowsAvx2(const Pixel* const* rows, const std::uint16_t* weights, int taps,
                              std::size_t count, int shift, std::int16_t* out) {
  if (taps > 2 * kMaxPairs) {
    BlendRowsPortable(rows, weights, taps, count, shift, out);
    return;
  }
  __m256i pairs[kMaxPairs];
  for (int t = 0; t < taps; t += 2)
    pairs[t / 2] = _mm256_set1_epi32(std::int32_t(weights[t] | (t + 1 < taps ? weights[t + 1] << 16 : 0u)));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i round = _mm256_set1_epi32(shift > 0 ? 1 << (shift - 1) : 0);
  const __m128i bits = _mm_cvtsi32_si128(shift);
  std::size_t x = 0;
  if (taps == 2 && shift == 5 && weights[0] + weights[1] == kTwelveBits) {
    // The common row of a picture that shrinks by less than half: two rows, weights of 2^12.
    const SplitPair split(rows, weights, 7, 7);
    for (; x + 8 <= count; x += 8) {
      Store256(out + 4 * x, split.Mix(Widen4(split.base + x), Widen4(split.other + x)));
      Store256(out + 4 * x + 16, split.Mix(Widen4(split.base + x + 4), Widen4(split.other + x + 4)));
    }
  } else if (shift == 5 && taps <= kMaxByteTaps && FitBytes(weights, taps)) {
    x = BlendRowsInBytes(rows, weights, taps, count, out);
  }
  for (; x + 8 <= count; x += 8) {
    // Halves: pixels (0, 4) (1, 5) (2, 6) (3, 7).
    __m256i acc[4] = {zero, zero, zero, zero};
    for (int t = 0; t < taps; t += 2) {
      const __m256i a = Load256(rows[t] + x);
      const __m256i b = t + 1 < taps ? Load256(rows[t + 1] + x) : zero;
      const __m256i lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
      const __m256i pair = pairs[t / 2];
      acc[0] = _mm256_add_epi32(acc[0], _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), pair));
      acc[1] = _mm256_add_epi32(acc[1], _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), pair));
      acc[2] = _mm256_add_epi32(acc[2], _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), pair));
      acc[3] = _mm256_add_epi32(acc[3], _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), pair));
    }
    for (__m256i& v : acc) v = _mm256_sra_epi32(_mm256_add_epi32(v, round), bits);
    // Halves (0 1, 4 5) and (2 3, 6 7).
    const __m256i p01 = _mm256_packs_epi32(acc[0], acc[1]), p23 = _mm256_packs_epi32(acc[2], acc[3]);
    Store256(out + 4 * x, _mm256_permute2x128_si256(p01, p23, 0x20));
    Store256(out + 4 * x + 16, _mm256_permute2x128_si256(p01, p23, 0x31));
  }
  if (x == count) return;
  const Pixel* rest[2 * kMaxPairs];
  for (int t = 0; t < taps; ++t) rest[t] = rows[t] + x;
  BlendRowsSimd(rest, weights, taps, count - x, shift, out + 4 * x);
}

ZEMRA_AVX2 void ReduceRowAvx2(const std::int16_t* in, const Taps& taps, std::size_t count,
                              const Divider& divide, Pixel* out) {
  const DivideLanes lanes(divide);
  for (std::size_t i = 0; i < count; i += 2) {
    const std::size_t j = i + 1 < count ? i + 1 : i;
    const __m128i a = ReduceOneAvx2(in + 4 * std::size_t(taps.start[i]), taps.weights + taps.offset[i],
                                    taps.offset[i + 1] - taps.offset[i]);
    const __m128i b = j == i
                          ? a
                          : ReduceOneAvx2(in + 4 * std::size_t(taps.start[j]), taps.weights + taps.offset[j],
                                          taps.offset[j + 1] - taps.offset[j]);
    StoreDivided(lanes, a, b, j != i, out + i);
  }
}

namespace {

// FilterRowPaddedAvx2 for a padding of kWidth taps, or any with kWidth 0: four taps, the
// commonest, then need no loop.
template <std::size_t kWidth>
ZEMRA_AVX2 void FilterRowPaddedWidth(const Pixel* in, const PaddedTaps& taps, std::size_t count, int shift,
                                     std::int16_t* out) {
  const __m256i round = _mm256_set1_epi32(shift > 0 ? 1 << (shift - 1) : 0);
  const __m128i bits = _mm_cvtsi32_si128(shift);
  const std::size_t width = kWidth != 0 ? kWidth : std::size_t(taps.width), pairStride = width * 4;
  // Locals: the stores below could alias the taps as far as the compiler knows.
  const std::int32_t* start = taps.start;
  const std::uint32_t* weights = taps.weights;
  auto words = [&](__m256i s01, __m256i s23) ZEMRA_AVX2 {
    s01 = _mm256_sra_epi32(_mm256_add_epi32(s01, round), bits);
    s23 = _mm256_sra_epi32(_mm256_add_epi32(s23, round), bits);
    return InOrder(_mm256_packs_epi32(s01, s23));
  };
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const std::uint32_t* w = weights + i / 2 * pairStride;
    const __m256i s01 = FilterPair(in + start[i], in + start[i + 1], w, width);
    const __m256i s23 = FilterPair(in + start[i + 2], in + start[i + 3], w + pairStride, width);
    Store256(out + 4 * i, words(s01, s23));
  }
  if (i == count) return;
  // One to three indices left: the missing ones repeat index i.
  auto at = [&](std::size_t k) { return in + start[i + k < count ? i + k : i]; };
  const std::uint32_t* w = weights + i / 2 * pairStride;
  const __m256i s01 = FilterPair(at(0), at(1), w, width);
  const __m256i s23 = i + 2 < count ? FilterPair(at(2), at(3), w + pairStride, width) : s01;
  alignas(32) std::int16_t rest[16];
  Store256(rest, words(s01, s23));
  std::copy(rest, rest + 4 * (count - i), out + 4 * i);
}

}  // namespace

ZEMRA_AVX2 void FilterRowPaddedAvx2(const Pixel* in, const PaddedTaps& taps, std::size_t count, int shift,
                                    std::int16_t* out) {
  if (taps.width == 4)
    FilterRowPaddedWidth<4>(in, taps, count, shift, out);
  else
    FilterRowPaddedWidth<0>(in, taps, count, shift, out);
}

namespace {

// The channel sums of four indices (i and i + 1 in the halves of the first vector, i + 2 and
// i + 3 in the second) divided into four pixels.
struct DivideFour {
  ZEMRA_AVX2 explicit DivideFour(const Divider& d)
      : divide(d),
        half(_mm256_set1_epi32(std::int32_t(d.half))),
        bits(_mm_cvtsi32_si128(d.shift)),
        rgb(_mm_set1_epi32(std::int32_t(kRgbMask))) {}

  ZEMRA_AVX2 __m128i Pixels(__m256i s01, __m256i s23) const {
    if (divide.powerOfTwo) {
      s01 = _mm256_srl_epi32(_mm256_add_epi32(s01, half), bits);
      s23 = _mm256_srl_epi32(_mm256_add_epi32(s23, half), bits);
      const __m256i words = InOrder(_mm256_packs_epi32(s01, s23));
      return _mm_and_si128(
          _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)), rgb);
    }
    alignas(32) std::uint32_t sums[16];
    Store256(sums, s01);
    Store256(sums + 8, s23);
    alignas(16) Pixel pixels[4];
    for (int k = 0; k < 4; ++k) {
      const std::uint32_t* c = sums + 4 * k;
      pixels[k] = (divide(c[2]) << 16) | (divide(c[1]) << 8) | divide(c[0]);
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(pixels));
  }

  const Divider& divide;
  __m256i half;
  __m128i bits, rgb;
};

// ReduceRowPaddedAvx2 for a padding of kWidth taps, or any with kWidth 0.
template <std::size_t kWidth>
ZEMRA_AVX2 void ReduceRowPaddedWidth(const std::int16_t* in, const PaddedTaps& taps, std::size_t count,
                                     const Divider& divide, Pixel* out) {
  const std::size_t width = kWidth != 0 ? kWidth : std::size_t(taps.width), pairStride = width * 4;
  const DivideFour four(divide);
  // Locals: the stores below could alias the taps as far as the compiler knows.
  const std::int32_t* start = taps.start;
  const std::uint32_t* weights = taps.weights;
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const std::uint32_t* w = weights + i / 2 * pairStride;
    const __m256i s01 =
        ReducePair(in + 4 * std::size_t(start[i]), in + 4 * std::size_t(start[i + 1]), w, width);
    const __m256i s23 = ReducePair(in + 4 * std::size_t(start[i + 2]), in + 4 * std::size_t(start[i + 3]),
                                   w + pairStride, width);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), four.Pixels(s01, s23));
  }
  if (i == count) return;
  // One to three indices left: the missing ones repeat index i.
  auto at = [&](std::size_t k) { return in + 4 * std::size_t(start[i + k < count ? i + k : i]); };
  const std::uint32_t* w = weights + i / 2 * pairStride;
  const __m256i s01 = ReducePair(at(0), at(1), w, width);
  const __m256i s23 = i + 2 < count ? ReducePair(at(2), at(3), w + pairStride, width) : s01;
  alignas(16) Pixel rest[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), four.Pixels(s01, s23));
  std::copy(rest, rest + (count - i), out + i);
}

}  // namespace

ZEMRA_AVX2 void ReduceRowPaddedAvx2(const std::int16_t* in, const PaddedTaps& taps, std::size_t count,
                                    const Divider& divide, Pixel* out) {
  if (taps.width == 4)
    ReduceRowPaddedWidth<4>(in, taps, count, divide, out);
  else
    ReduceRowPaddedWidth<0>(in, taps, count, divide, out);
}

ZEMRA_AVX2 void LanesToPixelsAvx2(const std::int16_t* in, std::size_t count, const Divider& divide,
                                  Pixel* out) {
  std::size_t i = 0;
  if (divide.SmallPowerOfTwo()) {
    const __m256i half = _mm256_set1_epi16(std::int16_t(divide.half));
    const __m128i bits = _mm_cvtsi32_si128(divide.shift);
    const __m256i rgb = _mm256_set1_epi32(std::int32_t(kRgbMask));
    for (; i + 8 <= count; i += 8) {
      const __m256i a = _mm256_srl_epi16(_mm256_add_epi16(Load256(in + 4 * i), half), bits);
      const __m256i b = _mm256_srl_epi16(_mm256_add_epi16(Load256(in + 4 * i + 16), half), bits);
      Store256(out + i, _mm256_and_si256(InOrder(_mm256_packus_epi16(a, b)), rgb));
    }
  }
  LanesToPixelsSimd(in + 4 * i, count - i, divide, out + i);
}

ZEMRA_AVX2 void BlendRowsToPixelsAvx2(const Pixel* const* rows, const std::uint16_t* weights, int taps,
                                      std::size_t count, int shift, const Divider& divide, Pixel* out) {
  std::size_t x = 0;
  if (taps == 2 && shift == 5 && weights[0] + weights[1] == kTwelveBits) {
    // A lane and half the divisor stay below 2^15: the division is a shift of 16-bit lanes.
    const SplitPair split(rows, weights, 7, 7);
    const __m256i half = _mm256_set1_epi16(std::int16_t(divide.half));
    const __m128i bits = _mm_cvtsi32_si128(divide.shift);
    const __m256i rgb = _mm256_set1_epi32(std::int32_t(kRgbMask));
    for (; x + 8 <= count; x += 8) {
      const __m256i a = split.Mix(Widen4(split.base + x), Widen4(split.other + x));
      const __m256i b = split.Mix(Widen4(split.base + x + 4), Widen4(split.other + x + 4));
      const __m256i bytes = _mm256_packus_epi16(_mm256_srl_epi16(_mm256_add_epi16(a, half), bits),
                                                _mm256_srl_epi16(_mm256_add_epi16(b, half), bits));
      Store256(out + x, _mm256_and_si256(InOrder(bytes), rgb));
    }
  }
  // Anything else a piece at a time through lanes that stay in the cache.
  constexpr std::size_t kPiece = 256;
  alignas(32) std::int16_t lanes[4 * kPiece];
  const Pixel* few[2 * kMaxPairs];
  std::vector<const Pixel*> many(taps > 2 * kMaxPairs ? std::size_t(taps) : 0);
  const Pixel** rest = many.empty() ? few : many.data();
  for (std::size_t n = 0; x < count; x += n) {
    n = std::min(kPiece, count - x);
    for (int t = 0; t < taps; ++t) rest[t] = rows[t] + x;
    BlendRowsAvx2(rest, weights, taps, n, shift, lanes);
    LanesToPixelsAvx2(lanes, n, divide, out + x);
  }
}

namespace {

constexpr Kernels kAvx2{"AVX2",
                        FilterRowAvx2,
                        ComposeRowAvx2,
                        BlendRowsAvx2,
                        ReduceRowAvx2,
                        LanesToPixelsAvx2,
                        FilterRowPaddedAvx2,
                        ReduceRowPaddedAvx2,
                        BlendRowsToPixelsAvx2};

bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace

const Kernels* Avx2Kernels() {
  static const bool supported = HasAvx2();
  return supported ? &kAvx2 : nullptr;
}

#undef ZEMRA_AVX2

#else

const Kernels* Avx2Kernels() { return nullptr; }

#endif  // ZEMRA_GFX_AVX2

}  // namespace gfx::halftone
