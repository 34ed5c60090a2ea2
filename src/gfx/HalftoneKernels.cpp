/*
 * Integer kernels for a two-pass resampling filter, each in a portable form and, when
 * ZEMRA_GFX_SSE2 or ZEMRA_GFX_NEON is defined, a vector form. One order filters each row
 * horizontally into 16-bit lanes (FilterRow) and then combines several such rows vertically into
 * pixels (ComposeRow); the other blends pixel rows vertically first (BlendRows) and then reduces
 * the lanes horizontally (ReduceRow). LanesToPixels turns lanes into pixels without further
 * weighting. Lanes hold four 16-bit values per pixel, B, G, R, X, while final pixels are assembled
 * from B, G and R only through a Divider. The kernels are gathered into Kernels tables, and
 * ActiveKernels returns the set chosen by UseKernels, or else the last vector set found.
 */
#include "gfx/HalftoneKernels.h"

#include <atomic>
#include <bit>
#include <vector>

#include "gfx/HalftoneSimd.h"

namespace gfx::halftone {

// half is divisor / 2 in both forms; a power of two needs only a shift, so 8 gives shift 3.
Divider::Divider(std::uint32_t divisor) : half(divisor / 2) {
  if (std::has_single_bit(divisor)) {
    shift = std::countr_zero(divisor);
  } else {
    // With dividends below 256 * divisor, 2^shift >= 256 * divisor^2 keeps the rounding
    // error of the multiplier below one unit of the quotient.
    powerOfTwo = false;
    // With b = bit_width(divisor), divisor < 2^b makes 2^(2b) > divisor^2, and the extra 9 bits
    // supply the factor 256 with room to spare.
    shift = 9 + 2 * std::bit_width(divisor);
    // This is 2^shift / divisor rounded up: divisor 3 has bit_width 2, so shift 13 and multiplier
    // ceil(8192 / 3) = 2731, and 8192 >= 256 * 9 meets the bound.
    multiplier = ((std::uint64_t(1) << shift) + divisor - 1) / divisor;
  }
}

// ---- portable -----------------------------------------------------------------------------

void FilterRowPortable(const Pixel* in, const Taps& taps, std::size_t count, int shift, std::int16_t* out) {
  // Adding half of 2^shift before the shift rounds the non-negative sums to nearest; shift 0
  // leaves them unchanged.
  const std::int32_t round = shift > 0 ? 1 << (shift - 1) : 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Taps are stored compactly: output i reads offset[i + 1] - offset[i] consecutive pixels from
    // start[i], with weights from offset[i] on, so offset has count + 1 entries.
    const Pixel* p = in + taps.start[i];
    const std::uint16_t* w = taps.weights + taps.offset[i];
    const std::int32_t n = taps.offset[i + 1] - taps.offset[i];
    std::int32_t sum[4] = {0, 0, 0, 0};
    for (std::int32_t t = 0; t < n; ++t)
      for (int c = 0; c < 4; ++c) sum[c] += std::int32_t((p[t] >> (8 * c)) & 0xFFu) * w[t];
    // The cast keeps only 16 bits, so shift must bring each sum into int16 range.
    for (int c = 0; c < 4; ++c) out[4 * i + std::size_t(c)] = std::int16_t((sum[c] + round) >> shift);
  }
}

// Vertical pass over lane rows: rows[t] contributes with weights[t], pixel x sits at lanes 4x to
// 4x + 3, and the X lane is never read.
void ComposeRowPortable(const std::int16_t* const* rows, const std::uint16_t* weights, int taps,
                        std::size_t count, const Divider& divide, Pixel* out) {
  for (std::size_t x = 0; x < count; ++x) {
    std::int32_t sum[3] = {0, 0, 0};
    for (int t = 0; t < taps; ++t)
      for (int c = 0; c < 3; ++c) sum[c] += std::int32_t(rows[t][4 * x + std::size_t(c)]) * weights[t];
    // Lane 2 (R) goes to bits 16 to 23, lane 1 (G) to bits 8 to 15 and lane 0 (B) to bits 0 to 7,
    // the Pixel layout of Color.h.
    out[x] = (divide(std::uint32_t(sum[2])) << 16) | (divide(std::uint32_t(sum[1])) << 8) |
             divide(std::uint32_t(sum[0]));
  }
}

// The vertical-first counterpart of FilterRowPortable: the same sum, rounding and shift, taken
// over pixel x of every source row instead of over neighbouring pixels of one row.
void BlendRowsPortable(const Pixel* const* rows, const std::uint16_t* weights, int taps, std::size_t count,
                       int shift, std::int16_t* out) {
  const std::int32_t round = shift > 0 ? 1 << (shift - 1) : 0;
  for (std::size_t x = 0; x < count; ++x) {
    std::int32_t sum[4] = {0, 0, 0, 0};
    for (int t = 0; t < taps; ++t)
      for (int c = 0; c < 4; ++c) sum[c] += std::int32_t((rows[t][x] >> (8 * c)) & 0xFFu) * weights[t];
    for (int c = 0; c < 4; ++c) out[4 * x + std::size_t(c)] = std::int16_t((sum[c] + round) >> shift);
  }
}

// Horizontal pass over lanes written by BlendRows: start[i] counts pixels, hence the 4 * start[i]
// lane offset, and only B, G and R are weighted before the Divider.
void ReduceRowPortable(const std::int16_t* in, const Taps& taps, std::size_t count, const Divider& divide,
                       Pixel* out) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::int16_t* p = in + 4 * std::size_t(taps.start[i]);
    const std::uint16_t* w = taps.weights + taps.offset[i];
    const std::int32_t n = taps.offset[i + 1] - taps.offset[i];
    std::int32_t sum[3] = {0, 0, 0};
    for (std::int32_t t = 0; t < n; ++t)
      for (int c = 0; c < 3; ++c) sum[c] += std::int32_t(p[4 * t + c]) * w[t];
    out[i] = (divide(std::uint32_t(sum[2])) << 16) | (divide(std::uint32_t(sum[1])) << 8) |
             divide(std::uint32_t(sum[0]));
  }
}

namespace {

// Index i's weight of tap t in the padded layout.
std::int32_t PaddedWeight(const PaddedTaps& taps, std::size_t i, std::int32_t t) {
  // Reads back the layout PadWeights writes, taking the first of each four repeated words: for i =
  // 3 and t = 6 the block is (width / 4) + 1, t % 2 = 0 and i % 2 = 1 give word 4, and t % 4 = 2
  // picks its high half.
  const std::uint32_t* group = taps.weights + (i / 2 * std::size_t(taps.width / 4) + std::size_t(t / 4)) * 16;
  const std::uint32_t word = group[(t % 2 != 0 ? 8 : 0) + (i % 2) * 4];
  return std::int32_t(t % 4 < 2 ? word & 0xFFFFu : word >> 16);
}

}  // namespace

// Output pairs share one 16-word block per group of four taps, the even output in words 0 to 3 and
// 8 to 11 and the odd one in words 4 to 7 and 12 to 15. Words 0 to 3 hold taps t and t + 2 as low
// and high halves and words 8 to 11 hold taps t + 1 and t + 3, each value repeated in all four
// words.
std::vector<std::uint32_t> PadWeights(const Taps& taps, std::size_t count, std::int32_t width) {
  // Only whole groups of four are stored, so taps past the last full group have no slot.
  const std::size_t groups = std::size_t(width / 4);
  std::vector<std::uint32_t> out((count + 1) / 2 * groups * 16, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t* w = taps.weights + taps.offset[i];
    const std::int32_t n = taps.offset[i + 1] - taps.offset[i];
    // Taps past an output's own count are stored as zero, and with an odd count the last block's
    // odd half stays zero.
    auto at = [&](std::int32_t t) { return t < n ? std::uint32_t(w[t]) : 0u; };
    for (std::size_t g = 0; g < groups; ++g) {
      const std::int32_t t = std::int32_t(4 * g);
      std::uint32_t* group = out.data() + (i / 2 * groups + g) * 16 + (i % 2) * 4;
      for (int k = 0; k < 4; ++k) {
        group[k] = at(t) | at(t + 2) << 16;
        group[8 + k] = at(t + 1) | at(t + 3) << 16;
      }
    }
  }
  return out;
}

void FilterRowPaddedPortable(const Pixel* in, const PaddedTaps& taps, std::size_t count, int shift,
                             std::int16_t* out) {
  const std::int32_t round = shift > 0 ? 1 << (shift - 1) : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Pixel* p = in + taps.start[i];
    std::int32_t sum[4] = {0, 0, 0, 0};
    // Every output sums all taps.width taps, multiplying those past its own count by zero, so the
    // row must be readable for taps.width pixels after each start[i].
    for (std::int32_t t = 0; t < taps.width; ++t)
      for (int c = 0; c < 4; ++c)
        sum[c] += std::int32_t((p[t] >> (8 * c)) & 0xFFu) * PaddedWeight(taps, i, t);
    for (int c = 0; c < 4; ++c) out[4 * i + std::size_t(c)] = std::int16_t((sum[c] + round) >> shift);
  }
}

void ReduceRowPaddedPortable(const std::int16_t* in, const PaddedTaps& taps, std::size_t count,
                             const Divider& divide, Pixel* out) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::int16_t* p = in + 4 * std::size_t(taps.start[i]);
    std::int32_t sum[3] = {0, 0, 0};
    // Reads 4 * taps.width lanes from each start, with the same zero-weight padding.
    for (std::int32_t t = 0; t < taps.width; ++t)
      for (int c = 0; c < 3; ++c) sum[c] += std::int32_t(p[4 * t + c]) * PaddedWeight(taps, i, t);
    out[i] = (divide(std::uint32_t(sum[2])) << 16) | (divide(std::uint32_t(sum[1])) << 8) |
             divide(std::uint32_t(sum[0]));
  }
}

// Each pixel's B, G and R lanes are divided straight into bytes; lane 3 is ignored.
void LanesToPixelsPortable(const std::int16_t* in, std::size_t count, const Divider& divide, Pixel* out) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::int16_t* p = in + 4 * i;
    out[i] = (divide(std::uint32_t(p[2])) << 16) | (divide(std::uint32_t(p[1])) << 8) |
             divide(std::uint32_t(p[0]));
  }
}

// ---- SSE2 ---------------------------------------------------------------------------------

#ifdef ZEMRA_GFX_SSE2

void FilterRowSimd(const Pixel* in, const Taps& taps, std::size_t count, int shift, std::int16_t* out) {
  // The shift count sits in the low 64 bits of bits, where _mm_sra_epi32 takes it for every lane.
  const __m128i round = _mm_set1_epi32(shift > 0 ? 1 << (shift - 1) : 0);
  const __m128i bits = _mm_cvtsi32_si128(shift);
  auto one = [&](std::size_t i) {
    const __m128i sum =
        FilterOne(in + taps.start[i], taps.weights + taps.offset[i], taps.offset[i + 1] - taps.offset[i]);
    return _mm_sra_epi32(_mm_add_epi32(sum, round), bits);
  };
  std::size_t i = 0;
  for (; i + 1 < count; i += 2) {
    const __m128i a = one(i);
    const __m128i b = one(i + 1);
    // _mm_packs_epi32 narrows the sums of two outputs to eight int16 lanes with signed saturation.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packs_epi32(a, b));
  }
  // An odd last output is packed with itself and only the low 8 bytes, its four lanes, are stored,
  // so nothing past out + 4 * count is written.
  if (i < count) _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packs_epi32(one(i), one(i)));
}

void ComposeRowSimd(const std::int16_t* const* rows, const std::uint16_t* weights, int taps,
                    std::size_t count, const Divider& divide, Pixel* out) {
  // pairs has room for kMaxPairs vectors, so more than 2 * kMaxPairs taps take the portable loop.
  if (taps > 2 * kMaxPairs) {
    ComposeRowPortable(rows, weights, taps, count, divide, out);
    return;
  }
  __m128i pairs[kMaxPairs];
  PairWeights(weights, taps, pairs);

  const __m128i zero = _mm_setzero_si128();
  const DivideLanes lanes(divide);
  std::size_t x = 0;
  if (taps <= 2 && divide.powerOfTwo) {
    // Growing or keeping the height, a row mixes at most two rows: four pixels at a time
    // without a loop over the rows.
    const std::int16_t* r0 = rows[0];
    const std::int16_t* r1 = taps == 2 ? rows[1] : nullptr;
    for (; x + 4 <= count; x += 4) {
      const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 4 * x));
      const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 4 * x + 8));
      const __m128i b0 = r1 != nullptr ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 4 * x)) : zero;
      const __m128i b1 =
          r1 != nullptr ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 4 * x + 8)) : zero;
      // Unpacking interleaves the lanes of row 0 and row 1, so madd with pairs[0] gives one 32-bit
      // sum per lane; a0 and a1 each cover two pixels, so s0 to s3 belong to pixels x to x + 3.
      // With one tap b0 and b1 are zero.
      __m128i s0 = _mm_madd_epi16(_mm_unpacklo_epi16(a0, b0), pairs[0]);
      __m128i s1 = _mm_madd_epi16(_mm_unpackhi_epi16(a0, b0), pairs[0]);
      __m128i s2 = _mm_madd_epi16(_mm_unpacklo_epi16(a1, b1), pairs[0]);
      __m128i s3 = _mm_madd_epi16(_mm_unpackhi_epi16(a1, b1), pairs[0]);
      // A rounding add and a logical shift stand in for the division, which is why this path
      // requires divide.powerOfTwo; the two packs then narrow each channel to a byte, saturating
      // at 0 and 255.
      s0 = _mm_srl_epi32(_mm_add_epi32(s0, lanes.half), lanes.bits);
      s1 = _mm_srl_epi32(_mm_add_epi32(s1, lanes.half), lanes.bits);
      s2 = _mm_srl_epi32(_mm_add_epi32(s2, lanes.half), lanes.bits);
      s3 = _mm_srl_epi32(_mm_add_epi32(s3, lanes.half), lanes.bits);
      const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_and_si128(bytes, lanes.rgb));
    }
  }
  // Two pixels (eight lanes) per step, with rows taken in pairs and an odd last row paired with
  // zeros; pixels left over by the fast path also end up here.
  for (; x < count; x += 2) {
    __m128i acc0 = zero, acc1 = zero;  // the pixels x and x + 1
    for (int t = 0; t < taps; t += 2) {
      const __m128i h0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + 4 * x));
      const __m128i h1 =
          t + 1 < taps ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1] + 4 * x)) : zero;
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(h0, h1), pairs[t / 2]));
      acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(h0, h1), pairs[t / 2]));
    }
    // The flag tells StoreDivided whether pixel x + 1 exists, which it does not on an odd final
    // pixel.
    StoreDivided(lanes, acc0, acc1, x + 1 < count, out + x);
  }
}

void BlendRowsSimd(const Pixel* const* rows, const std::uint16_t* weights, int taps, std::size_t count,
                   int shift, std::int16_t* out) {
  if (taps > 2 * kMaxPairs) {
    BlendRowsPortable(rows, weights, taps, count, shift, out);
    return;
  }
  __m128i pairs[kMaxPairs];
  PairWeights(weights, taps, pairs);
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(shift > 0 ? 1 << (shift - 1) : 0);
  const __m128i bits = _mm_cvtsi32_si128(shift);
  std::size_t x = 0;
  // Four pixels at a time; the last few go through the portable loop so that no row is
  // read past its end.
  for (; x + 4 <= count; x += 4) {
    // acc[k] collects pixel x + k: lo holds pixels x and x + 1 of both rows, hi pixels x + 2 and x
    // + 3.
    __m128i acc[4] = {zero, zero, zero, zero};
    for (int t = 0; t < taps; t += 2) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + x));
      const __m128i b =
          t + 1 < taps ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1] + x)) : zero;
      // The two rows' bytes side by side, then widened: each madd pair is one channel of
      // one pixel in both rows.
      const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
      const __m128i pair = pairs[t / 2];
      acc[0] = _mm_add_epi32(acc[0], _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), pair));
      acc[1] = _mm_add_epi32(acc[1], _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), pair));
      acc[2] = _mm_add_epi32(acc[2], _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), pair));
      acc[3] = _mm_add_epi32(acc[3], _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), pair));
    }
    // Rounding and an arithmetic shift as in BlendRowsPortable, then two pixels per saturating
    // pack.
    for (__m128i& v : acc) v = _mm_sra_epi32(_mm_add_epi32(v, round), bits);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packs_epi32(acc[0], acc[1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 8), _mm_packs_epi32(acc[2], acc[3]));
  }
  if (x < count) {
    const Pixel* rest[2 * kMaxPairs];
    // rest holds at most 2 * kMaxPairs pointers, which the taps check above guarantees is enough;
    // each one is moved to pixel x so the portable loop starts there.
    for (int t = 0; t < taps; ++t) rest[t] = rows[t] + x;
    BlendRowsPortable(rest, weights, taps, count - x, shift, out + 4 * x);
  }
}

void ReduceRowSimd(const std::int16_t* in, const Taps& taps, std::size_t count, const Divider& divide,
                   Pixel* out) {
  const DivideLanes lanes(divide);
  auto one = [&](std::size_t i) {
    return ReduceOne(in + 4 * std::size_t(taps.start[i]), taps.weights + taps.offset[i],
                     taps.offset[i + 1] - taps.offset[i]);
  };
  // Outputs go in pairs; with an odd count the last one is passed twice and the flag marks the
  // second copy as absent.
  for (std::size_t i = 0; i < count; i += 2) {
    const __m128i a = one(i);
    const __m128i b = i + 1 < count ? one(i + 1) : a;
    StoreDivided(lanes, a, b, i + 1 < count, out + i);
  }
}

void LanesToPixelsSimd(const std::int16_t* in, std::size_t count, const Divider& divide, Pixel* out) {
  // SmallPowerOfTwo gates the 16-bit path; every other divisor goes through the portable Divider.
  if (!divide.SmallPowerOfTwo()) {
    LanesToPixelsPortable(in, count, divide, out);
    return;
  }
  // A lane is at most 255 times the divisor, so adding half of it stays inside 16 bits.
  const __m128i half = _mm_set1_epi16(std::int16_t(divide.half));
  const __m128i bits = _mm_cvtsi32_si128(divide.shift);
  const __m128i rgb = _mm_set1_epi32(std::int32_t(kRgbMask));
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i + 8));
    // A 16-bit add and a logical shift per lane, then packus narrows eight lanes (two pixels) to
    // bytes, and kRgbMask clears each X byte.
    a = _mm_srl_epi16(_mm_add_epi16(a, half), bits);
    b = _mm_srl_epi16(_mm_add_epi16(b, half), bits);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_and_si128(_mm_packus_epi16(a, b), rgb));
  }
  // The remaining fewer than four pixels, possibly none.
  LanesToPixelsPortable(in + 4 * i, count - i, divide, out + i);
}

#elif defined(ZEMRA_GFX_NEON)

// The same sums as the portable loops, four channels to a vector; the divisions at the end
// of the column passes are the portable ones, lane by lane.

namespace {

// One pixel's four bytes as 16-bit lanes B, G, R, X.
inline uint16x4_t Widen(Pixel p) { return vget_low_u16(vmovl_u8(vreinterpret_u8_u32(vdup_n_u32(p)))); }

// Stores the four 32-bit sums and divides B, G and R with the portable Divider, giving the same
// bytes as the portable Compose and Reduce loops.
inline Pixel Divided(int32x4_t sums, const Divider& divide) {
  std::int32_t s[4];
  vst1q_s32(s, sums);
  return (divide(std::uint32_t(s[2])) << 16) | (divide(std::uint32_t(s[1])) << 8) |
         divide(std::uint32_t(s[0]));
}

inline void StoreShifted(uint32x4_t sum, uint32x4_t round, int32x4_t bits, std::int16_t* out) {
  // vshlq_u32 with a negative count is a logical right shift, and vmovn_u32 keeps the low 16 bits
  // of each lane.
  vst1_s16(out, vreinterpret_s16_u16(vmovn_u32(vshlq_u32(vaddq_u32(sum, round), bits))));
}

}  // namespace

void FilterRowSimd(const Pixel* in, const Taps& taps, std::size_t count, int shift, std::int16_t* out) {
  const uint32x4_t round = vdupq_n_u32(shift > 0 ? 1u << (shift - 1) : 0u);
  const int32x4_t bits = vdupq_n_s32(-shift);
  for (std::size_t i = 0; i < count; ++i) {
    const Pixel* p = in + taps.start[i];
    const std::uint16_t* w = taps.weights + taps.offset[i];
    const std::int32_t n = taps.offset[i + 1] - taps.offset[i];
    uint32x4_t sum = vdupq_n_u32(0);
    // vmlal_n_u16 adds weight times channel for all four channels at once, widening each product
    // to 32 bits.
    for (std::int32_t t = 0; t < n; ++t) sum = vmlal_n_u16(sum, Widen(p[t]), w[t]);
    StoreShifted(sum, round, bits, out + 4 * i);
  }
}

void ComposeRowSimd(const std::int16_t* const* rows, const std::uint16_t* weights, int taps,
                    std::size_t count, const Divider& divide, Pixel* out) {
  for (std::size_t x = 0; x < count; ++x) {
    int32x4_t sum = vdupq_n_s32(0);
    for (int t = 0; t < taps; ++t)
      sum = vmlal_n_s16(sum, vld1_s16(rows[t] + 4 * x), std::int16_t(weights[t]));
    out[x] = Divided(sum, divide);
  }
}

void BlendRowsSimd(const Pixel* const* rows, const std::uint16_t* weights, int taps, std::size_t count,
                   int shift, std::int16_t* out) {
  const uint32x4_t round = vdupq_n_u32(shift > 0 ? 1u << (shift - 1) : 0u);
  const int32x4_t bits = vdupq_n_s32(-shift);
  std::size_t x = 0;
  for (; x + 2 <= count; x += 2) {
    uint32x4_t lo = vdupq_n_u32(0), hi = vdupq_n_u32(0);
    for (int t = 0; t < taps; ++t) {
      // vld1_u8 reads eight bytes, pixels x and x + 1; the low half of the widened vector is pixel
      // x and the high half pixel x + 1.
      const uint16x8_t px = vmovl_u8(vld1_u8(reinterpret_cast<const std::uint8_t*>(rows[t] + x)));
      lo = vmlal_n_u16(lo, vget_low_u16(px), weights[t]);
      hi = vmlal_n_u16(hi, vget_high_u16(px), weights[t]);
    }
    StoreShifted(lo, round, bits, out + 4 * x);
    StoreShifted(hi, round, bits, out + 4 * x + 4);
  }
  // An odd last pixel is read alone as one Pixel, so no row is read past its end.
  if (x < count) {
    uint32x4_t sum = vdupq_n_u32(0);
    for (int t = 0; t < taps; ++t) sum = vmlal_n_u16(sum, Widen(rows[t][x]), weights[t]);
    StoreShifted(sum, round, bits, out + 4 * x);
  }
}

void ReduceRowSimd(const std::int16_t* in, const Taps& taps, std::size_t count, const Divider& divide,
                   Pixel* out) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::int16_t* p = in + 4 * std::size_t(taps.start[i]);
    const std::uint16_t* w = taps.weights + taps.offset[i];
    const std::int32_t n = taps.offset[i + 1] - taps.offset[i];
    int32x4_t sum = vdupq_n_s32(0);
    for (std::int32_t t = 0; t < n; ++t) sum = vmlal_n_s16(sum, vld1_s16(p + 4 * t), std::int16_t(w[t]));
    out[i] = Divided(sum, divide);
  }
}

void LanesToPixelsSimd(const std::int16_t* in, std::size_t count, const Divider& divide, Pixel* out) {
  if (!divide.SmallPowerOfTwo()) {
    LanesToPixelsPortable(in, count, divide, out);
    return;
  }
  // A lane is at most 255 times the divisor, so adding half of it stays inside 16 bits.
  const uint16x8_t half = vdupq_n_u16(std::uint16_t(divide.half));
  const int16x8_t bits = vdupq_n_s16(std::int16_t(-divide.shift));
  const uint32x2_t rgb = vdup_n_u32(kRgbMask);
  std::size_t i = 0;
  // Two pixels per step: eight lanes are added, shifted and narrowed to bytes, and kRgbMask clears
  // both X bytes.
  for (; i + 2 <= count; i += 2) {
    const uint16x8_t lanes = vld1q_u16(reinterpret_cast<const std::uint16_t*>(in + 4 * i));
    const uint8x8_t bytes = vmovn_u16(vshlq_u16(vaddq_u16(lanes, half), bits));
    vst1_u32(out + i, vand_u32(vreinterpret_u32_u8(bytes), rgb));
  }
  LanesToPixelsPortable(in + 4 * i, count - i, divide, out + i);
}

#endif

// ---- choice ---------------------------------------------------------------------------------

namespace {

// The entries follow the field order of Kernels, and the last three are nullptr here as in
// kVector.
constexpr Kernels kPortable{"portable",        FilterRowPortable, ComposeRowPortable,
                            BlendRowsPortable, ReduceRowPortable, LanesToPixelsPortable,
                            nullptr,           nullptr,           nullptr};
#if defined(ZEMRA_GFX_SSE2) || defined(ZEMRA_GFX_NEON)
#ifdef ZEMRA_GFX_SSE2
constexpr const char* kVectorName = "SSE2";
#else
constexpr const char* kVectorName = "NEON";
#endif
constexpr Kernels kVector{kVectorName,       FilterRowSimd, ComposeRowSimd, BlendRowsSimd, ReduceRowSimd,
                          LanesToPixelsSimd, nullptr,       nullptr,        nullptr};
#endif

// The compiled-in vector set comes first and the set from Avx2Kernels, when it returns one, comes
// last; ActiveKernels depends on this order because it takes back().
std::vector<const Kernels*> FindVectorKernels() {
  std::vector<const Kernels*> sets;
#if defined(ZEMRA_GFX_SSE2) || defined(ZEMRA_GFX_NEON)
  sets.push_back(&kVector);
#endif
  if (const Kernels* wide = Avx2Kernels()) sets.push_back(wide);
  return sets;
}

// Written only by UseKernels; null means no override.
std::atomic<const Kernels*> chosen{nullptr};

}  // namespace

const Kernels& PortableKernels() { return kPortable; }

const std::vector<const Kernels*>& VectorKernels() {
  // As a function-local static, FindVectorKernels runs once, on the first call, even when several
  // threads call at the same time.
  static const std::vector<const Kernels*> sets = FindVectorKernels();
  return sets;
}

const Kernels& ActiveKernels() {
  // The relaxed load orders no other memory; any override stored by UseKernels takes precedence
  // over the default.
  if (const Kernels* kernels = chosen.load(std::memory_order_relaxed)) return *kernels;
  // Fixed on the first call without an override: the last vector set, or kPortable when no vector
  // set was compiled in or found.
  static const Kernels& widest = VectorKernels().empty() ? kPortable : *VectorKernels().back();
  return widest;
}

// nullptr returns to the default choice; a non-null pointer must stay valid for as long as
// ActiveKernels may hand it out.
void UseKernels(const Kernels* kernels) { chosen.store(kernels, std::memory_order_relaxed); }

}  // namespace gfx::halftone
