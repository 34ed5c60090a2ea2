/*
 * Serialises a bitmap into an in-memory 24-bit BMP file: a 14-byte file header, a 40-byte info
 * header, then the rows from bottom to top at three bytes per pixel. Put16 and Put32 write
 * little-endian values and advance the cursor p that the whole function shares.
 */
#include "gfx/Bmp.h"

#include <stdexcept>

namespace gfx {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::int32_t kPixelsPerMetre = 3780; // 96 dots per inch

void Put16(std::uint8_t*& p, std::uint16_t v)
{
    *p++ = std::uint8_t(v);
    *p++ = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t*& p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) *p++ = std::uint8_t(v >> (8 * i));
}

} // namespace

std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap)
{
    if (bitmap.IsEmpty()) return {};
    // Rows are rounded up to a multiple of four bytes: width 5 needs 15 bytes and takes 16.
    const std::uint64_t rowBytes = (std::uint64_t(bitmap.Width()) * 3 + 3) & ~std::uint64_t(3);
    const std::uint64_t imageBytes = rowBytes * std::uint64_t(bitmap.Height());
    const std::uint64_t fileBytes = kFileHeaderSize + kInfoHeaderSize + imageBytes;
    // The size field of the file header is 32 bits, so the whole file must fit in it.
    if (fileBytes > UINT32_MAX) throw std::length_error("picture too large for a BMP file");

    std::vector<std::uint8_t> file(fileBytes, 0);
    std::uint8_t* p = file.data();
    // BITMAPFILEHEADER
    *p++ = 'B';
    *p++ = 'M';
    Put32(p, std::uint32_t(fileBytes));
    Put32(p, 0); // two reserved words
    Put32(p, kFileHeaderSize + kInfoHeaderSize);
    // BITMAPINFOHEADER; a positive height means bottom-up rows.
    Put32(p, kInfoHeaderSize);
    Put32(p, std::uint32_t(bitmap.Width()));
    Put32(p, std::uint32_t(bitmap.Height()));
    Put16(p, 1);  // planes
    Put16(p, 24); // bits per pixel
    Put32(p, 0);  // BI_RGB
    Put32(p, std::uint32_t(imageBytes));
    Put32(p, std::uint32_t(kPixelsPerMetre));
    Put32(p, std::uint32_t(kPixelsPerMetre));
    Put32(p, 0); // colours used
    Put32(p, 0); // colours important

    // Bottom row first, because the height field is positive; only B, G and R are written, and the
    // X byte of each pixel is dropped.
    for (std::int32_t y = bitmap.Height() - 1; y >= 0; --y) {
        const Pixel* row = bitmap.Row(y);
        std::uint8_t* out = p;
        for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
            const Pixel v = row[x];
            *out++ = PixelBlue(v);
            *out++ = PixelGreen(v);
            *out++ = PixelRed(v);
        }
        p += rowBytes; // padding bytes stay zero
    }
    return file;
}

} // namespace gfx
