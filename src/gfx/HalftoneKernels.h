#pragma once

// Internal to the raster: the two inner loops of halftone stretching (StretchBlt.cpp), in a
// portable version and, where the processor has it, an SSE2 version with the same integer
// arithmetic and therefore the same results, bit for bit.

#include "gfx/Color.h"

#include <cstddef>
#include <cstdint>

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
    std::uint32_t operator()(std::uint32_t value) const
    {
        return std::uint32_t(((value + half) * multiplier) >> shift);
    }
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
void BlendRowsPortable(const Pixel* const* rows, const std::uint16_t* weights, int taps,
                       std::size_t count, int shift, std::int16_t* out);
void BlendRowsSimd(const Pixel* const* rows, const std::uint16_t* weights, int taps,
                   std::size_t count, int shift, std::int16_t* out);
void ReduceRowPortable(const std::int16_t* in, const Taps& taps, std::size_t count,
                       const Divider& divide, Pixel* out);
void ReduceRowSimd(const std::int16_t* in, const Taps& taps, std::size_t count,
                   const Divider& divide, Pixel* out);

// True when the Simd versions are real SSE2 code rather than the portable loops.
bool HasSimd();

} // namespace gfx::halftone
