#pragma once

#include "gfx/Bitmap.h"
#include "gfx/Color.h"

#include <cstdint>
#include <optional>

namespace gfx {

class Region;

// Raster operations, named in our style because GDI's SRCCOPY and friends are macros in the
// Windows headers. Each is a bitwise rule on all 32 bits of a pixel.
enum class Rop : std::uint8_t {
    SrcCopy,   // d = s
    SrcAnd,    // d = d AND s
    SrcInvert, // d = d XOR s
    SrcPaint,  // d = d OR s
    DstInvert, // d = NOT d; the source is not read and may be any bitmap
};

// The GDI codes, for callers that carry raster operations as numbers.
std::uint32_t RopCode(Rop rop);
std::optional<Rop> RopFromCode(std::uint32_t code);

// Combines the w x h block of `src` at (sx, sy) into `dst` at (dx, dy). The block is cut to
// both bitmaps (any coordinates, negative or past the far edges, are fine) and, when `clip`
// is given, to that region in `dst` coordinates. A block that ends up empty draws nothing.
// `src` and `dst` may be the same picture; overlapping blocks come out as if the source had
// been read before anything was written.
void BitBlt(Bitmap& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
            const Bitmap& src, std::int32_t sx, std::int32_t sy, Rop rop,
            const Region* clip = nullptr);

// The two-colour mask of a picture with a key colour, as a colour bitmap of the same size:
// white (kWhite) where the pixel's colour is `key`, black elsewhere. Only the RGB bytes are
// compared. With Rop::SrcAnd, Rop::DstInvert and Rop::SrcInvert it gives the classic
// transparent drawing: (target AND mask) XOR (picture AND NOT mask).
Bitmap MakeMask(const Bitmap& src, Pixel key);

// The same result in one pass: every pixel of the block is taken from `src` where `mask`
// (in source coordinates) is black and kept from `dst` where it is white; for other mask
// values the bits are mixed, bit by bit. Clipped like BitBlt, and to the mask.
void MaskedCopy(Bitmap& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                const Bitmap& src, std::int32_t sx, std::int32_t sy, const Bitmap& mask,
                const Region* clip = nullptr);

// Without a mask bitmap: copies every pixel of the block whose RGB is not `key`.
void TransparentCopy(Bitmap& dst, std::int32_t dx, std::int32_t dy, std::int32_t w,
                     std::int32_t h, const Bitmap& src, std::int32_t sx, std::int32_t sy,
                     Pixel key, const Region* clip = nullptr);

} // namespace gfx
