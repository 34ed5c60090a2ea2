#pragma once

// Internal to the raster: the inner loops of halftone stretching (StretchBlt.cpp), in a
// portable version and, where the processor has it, vector versions (SSE2 and AVX2 on x86,
// NEON on ARM) with the same integer arithmetic and therefore the same results, bit for bit.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/Color.h"

namespace gfx::halftone {

// Per output index: the first input index, and where its weights begin in `weights`
// (`offset` has one more entry than there are indices).
struct Taps {
  const std::int32_t* start;
  const std::int32_t* offset;
  const std::uint16_t* weights;
};

// Rounded division by a constant <= 2^22 as a multiply and a shift, exact for every dividend
// up to 256 times the divisor.
struct Divider {
  std::uint64_t half = 0;
  std::uint64_t multiplier = 1;
  int shift = 0;
  bool powerOfTwo = true;

  explicit Divider(std::uint32_t divisor);
  std::uint32_t operator()(std::uint32_t value) const {
    return std::uint32_t(((value + half) * multiplier) >> shift);
  }
  // A power of two up to 2^8: a lane of a pixel's sum, plus half of it, fits 16 bits.
  bool SmallPowerOfTwo() const { return powerOfTwo && shift <= 8; }
};

// Row pass: output index i of `count` gets, per channel, (sum of weight * byte + round) >>
// shift over its taps, as four int16 lanes (B, G, R, X). Weights of one index add up to at
// most 4096, and shift must bring 255 times that sum below 32768.
void FilterRowPortable(const Pixel* in, const Taps& taps, std::size_t count, int shift, std::int16_t* out);
void FilterRowSimd(const Pixel* in, const Taps& taps, std::size_t count, int shift, std::int16_t* out);

// Column pass: `count` pixels, each channel the weighted sum of the rows' lanes divided by
// `divide`; the X byte comes out 0. Rows must be readable for an even number of pixels.
void ComposeRowPortable(const std::int16_t* const* rows, const std::uint16_t* weights, int taps,
                        std::size_t count, const Divider& divide, Pixel* out);
void ComposeRowSimd(const std::int16_t* const* rows, const std::uint16_t* weights, int taps,
                    std::size_t count, const Divider& divide, Pixel* out);

// The same two steps in the other order, for pictures that shrink along y, where filtering
// the few destination rows first is cheaper than filtering every source row:
// BlendRows mixes `taps` source rows into int16 lanes, (sum + round) >> shift, like
// FilterRow; ReduceRow filters such lanes along x and divides, like ComposeRow.
void BlendRowsPortable(const Pixel* const* rows, const std::uint16_t* weights, int taps, std::size_t count,
                       int shift, std::int16_t* out);
void BlendRowsSimd(const Pixel* const* rows, const std::uint16_t* weights, int taps, std::size_t count,
                   int shift, std::int16_t* out);
void ReduceRowPortable(const std::int16_t* in, const Taps& taps, std::size_t count, const Divider& divide,
                       Pixel* out);
void ReduceRowSimd(const std::int16_t* in, const Taps& taps, std::size_t count, const Divider& divide,
                   Pixel* out);

// The taps of an axis laid out for loops that take two indices and four taps at a time. Index
// i reads `width` inputs from start[i] (a multiple of 4; the weights past its own taps are 0),
// which must be readable. For each pair of indices 2k, 2k + 1 and each group of taps t..t+3,
// `weights` holds 16 words: (w[t] | w[t+2] << 16) of index 2k four times, then of index
// 2k + 1 four times, then the same with w[t+1] and w[t+3]. The loop's multiply-add of pairs
// takes them as they are.
struct PaddedTaps {
  const std::int32_t* start;
  const std::uint32_t* weights;
  std::int32_t width;
};

// The weights of indices 0..count-1 of `taps`, at most `width` each, in the padded layout.
std::vector<std::uint32_t> PadWeights(const Taps& taps, std::size_t count, std::int32_t width);

// FilterRow and ReduceRow over padded taps, with the same results. `count` may be odd; the
// weights of a whole pair are read.
void FilterRowPaddedPortable(const Pixel* in, const PaddedTaps& taps, std::size_t count, int shift,
                             std::int16_t* out);
void ReduceRowPaddedPortable(const std::int16_t* in, const PaddedTaps& taps, std::size_t count,
                             const Divider& divide, Pixel* out);

// An axis that keeps its size: lanes as FilterRow or BlendRows left them, each channel divided
// by `divide`, which must be a power of two of at most 2^8; the X byte comes out 0. The same
// as ComposeRow over one row, or ReduceRow with one tap per pixel, of weight 1.
void LanesToPixelsPortable(const std::int16_t* in, std::size_t count, const Divider& divide, Pixel* out);
void LanesToPixelsSimd(const std::int16_t* in, std::size_t count, const Divider& divide, Pixel* out);

// One set of the loops above: the portable set, the SSE2 or NEON set, or AVX2 loops where
// the processor has them (chosen at run time).
struct Kernels {
  const char* name;  // "portable", "SSE2", "NEON" or "AVX2"
  decltype(&FilterRowPortable) filterRow;
  decltype(&ComposeRowPortable) composeRow;
  decltype(&BlendRowsPortable) blendRows;
  decltype(&ReduceRowPortable) reduceRow;
  decltype(&LanesToPixelsPortable) lanesToPixels;
  // Where a set has them (null otherwise): FilterRow and ReduceRow over padded taps, faster
  // than the plain ones for a few taps per index.
  decltype(&FilterRowPaddedPortable) filterRowPadded;
  decltype(&ReduceRowPaddedPortable) reduceRowPadded;
  // Where a set has it (null otherwise): BlendRows and then LanesToPixels, which needs a
  // divisor that is a power of two of at most 2^8, without the lanes going through memory.
  void (*blendRowsToPixels)(const Pixel* const* rows, const std::uint16_t* weights, int taps,
                            std::size_t count, int shift, const Divider& divide, Pixel* out);
};

const Kernels& PortableKernels();
// The vector sets this build and this processor can run, narrowest first; empty without any.
const std::vector<const Kernels*>& VectorKernels();

// The set StretchBlt draws with: the widest vector set, unless another was chosen (tests and
// benchmarks compare the sets through whole pictures). nullptr chooses the widest again.
const Kernels& ActiveKernels();
void UseKernels(const Kernels* kernels);

}  // namespace gfx::halftone
