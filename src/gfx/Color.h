#pragma once

#include <cstdint>

namespace gfx {

// Colours as the project data stores them: 0x00BBGGRR.
using ColorRef = std::uint32_t;

// A pixel as it lies in memory: the bytes B, G, R, X, which a little-endian machine reads as
// the 32-bit value 0xXXRRGGBB (the layout of a 32-bit DIB and of a Qt RGB32 image). The X byte
// carries no meaning: copies pass it through, computed pixels write 0, and every comparison
// of colours looks at the low 24 bits only (kRgbMask).
using Pixel = std::uint32_t;

inline constexpr Pixel kRgbMask = 0x00FFFFFFu;
inline constexpr Pixel kBlack = 0x00000000u;
inline constexpr Pixel kWhite = 0x00FFFFFFu;

constexpr Pixel MakePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return (Pixel(r) << 16) | (Pixel(g) << 8) | Pixel(b);
}
constexpr std::uint8_t PixelRed(Pixel p) { return std::uint8_t(p >> 16); }
constexpr std::uint8_t PixelGreen(Pixel p) { return std::uint8_t(p >> 8); }
constexpr std::uint8_t PixelBlue(Pixel p) { return std::uint8_t(p); }

// One byte swap each way; the top byte is dropped, as pens, brushes and new pictures use
// colours masked to their low 24 bits.
constexpr Pixel ColorRefToPixel(ColorRef c)
{
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr ColorRef PixelToColorRef(Pixel p)
{
    return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

constexpr bool SameRgb(Pixel a, Pixel b) { return ((a ^ b) & kRgbMask) == 0; }

} // namespace gfx
