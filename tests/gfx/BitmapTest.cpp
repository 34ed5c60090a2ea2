// Pictures, colours and the BMP writer.

#include "gfx/Bitmap.h"

#include "gfx/Bmp.h"
#include "gfx/Color.h"
#include "gfx/GfxTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using gfx::Bitmap;
using gfx::Pixel;
using gfx::Rect;

TEST(GfxColor, ColorRefAndPixelSwapRedAndBlue)
{
    // 0x00BBGGRR in, bytes B, G, R, X in memory.
    const Pixel p = gfx::ColorRefToPixel(0x00332211);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&p);
    EXPECT_EQ(bytes[0], 0x33); // blue
    EXPECT_EQ(bytes[1], 0x22); // green
    EXPECT_EQ(bytes[2], 0x11); // red
    EXPECT_EQ(gfx::PixelToColorRef(p), 0x00332211u);
    EXPECT_EQ(gfx::ColorRefToPixel(0xFF332211), p); // the top byte is dropped
    // Only red, green and blue count. The top byte is ignored.
    EXPECT_TRUE(gfx::SameRgb(0xFF112233, 0x00112233));
}

TEST(GfxRect, IntersectionsAndEmptiness)
{
    const Rect a{0, 0, 10, 10};
    // Rects are left, top, right, bottom with right and bottom exclusive. Clipping {5,-5,20,5} to
    // {0,0,10,10} keeps {5,0,10,5}.
    EXPECT_EQ(a.Intersected({5, -5, 20, 5}), (Rect{5, 0, 10, 5}));
    EXPECT_EQ(a.Intersected({10, 0, 20, 10}), Rect{}); // touching edges share no pixel
    // A rect is empty when it has no width: here the right edge equals the left edge, and in the
    // next case it lies left of it.
    EXPECT_TRUE((Rect{3, 3, 3, 9}).IsEmpty());
    EXPECT_TRUE((Rect{5, 5, 2, 9}).IsEmpty());
    EXPECT_EQ(a.Translated(-3, 4), (Rect{-3, 4, 7, 14}));
    EXPECT_TRUE(a.Contains(9, 9));
    EXPECT_FALSE(a.Contains(10, 9));
    EXPECT_EQ(a.United(Rect{}), a);
    // Normalized swaps the edges so that left <= right and top <= bottom.
    EXPECT_EQ((Rect{8, 9, 1, 2}).Normalized(), (Rect{1, 2, 8, 9}));
}

TEST(GfxBitmap, NewBitmapsAreFilledAndSized)
{
    const Bitmap b(7, 3, 0x00102030);
    EXPECT_EQ(b.Width(), 7);
    EXPECT_EQ(b.Height(), 3);
    // Pitch is in bytes, 7 * 4 = 28, with no padding at the end of a row.
    EXPECT_EQ(b.Pitch(), 28);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(b.GetPixel(x, y), 0x00102030u);
    // A zero or negative size gives an empty bitmap rather than an error.
    EXPECT_TRUE(Bitmap(0, 5).IsEmpty());
    EXPECT_TRUE(Bitmap(5, -1).IsEmpty());
    // 2^31 pixels is too large, and the constructor throws std::length_error.
    EXPECT_THROW(Bitmap(1 << 30, 2), std::length_error);
}

TEST(GfxBitmap, FillClipsToTheBitmap)
{
    Bitmap b(6, 5, gfx::kBlack);
    // The rect {-2,3,3,9} is clipped to columns 0 to 2 and rows 3 to 4 of the 6 x 5 bitmap.
    b.Fill({-2, 3, 3, 9}, gfx::kWhite);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(b.GetPixel(x, y), x < 3 && y >= 3 ? gfx::kWhite : gfx::kBlack);
}

TEST(GfxBitmap, CloneIsIndependentAndMoveEmptiesTheSource)
{
    Bitmap a = gfxtest::Pattern(5, 4, 1);
    Bitmap copy = a.Clone();
    // XOR with 0x00FFFFFF guarantees the new pixel differs from the clone's.
    a.SetPixel(2, 2, 0x00FFFFFF ^ copy.GetPixel(2, 2));
    EXPECT_NE(a.GetPixel(2, 2), copy.GetPixel(2, 2));
    Bitmap moved = std::move(copy);
    EXPECT_TRUE(copy.IsEmpty()); // NOLINT(bugprone-use-after-move): the state after a move is part of the contract
    EXPECT_EQ(moved.Width(), 5);
}

TEST(GfxBitmap, ResizeKeepsTheOverlapAndFillsTheRest)
{
    const Bitmap original = gfxtest::Pattern(4, 3, 2);
    Bitmap b = original.Clone();
    // Going from 4 x 3 to 6 x 2 drops row 2, keeps columns 0 to 3 and fills the new columns 4 and
    // 5.
    b.Resize(6, 2, 0x00ABCDEF);
    ASSERT_EQ(b.Width(), 6);
    ASSERT_EQ(b.Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(b.GetPixel(x, y), x < 4 ? original.GetPixel(x, y) : 0x00ABCDEFu);
}

TEST(GfxBitmap, ViewsShareForeignMemory)
{
    std::vector<Pixel> memory(4 * 3, 0);
    // A pitch of 16 bytes is 4 pixels, so pixel (1, 2) is element 2 * 4 + 1 = 9.
    Bitmap view = Bitmap::Wrap(memory.data(), 4, 3, 16);
    EXPECT_FALSE(view.OwnsPixels());
    view.SetPixel(1, 2, 0x00445566);
    EXPECT_EQ(memory[9], 0x00445566u);
    Bitmap owned = view.Clone();
    EXPECT_TRUE(owned.OwnsPixels());
    EXPECT_FALSE(owned.SharesMemoryWith(view));
    // A one-row view starting 8 pixels in lies on row 2 of the same memory.
    EXPECT_TRUE(view.SharesMemoryWith(Bitmap::Wrap(memory.data() + 8, 4, 1, 16)));
    view.Resize(2, 2);
    EXPECT_TRUE(view.OwnsPixels()); // resizing never writes past foreign memory
}

namespace {

// BMP fields are little-endian, so byte at is the lowest byte.
std::uint32_t Read32(const std::vector<std::uint8_t>& f, std::size_t at)
{
    return std::uint32_t(f[at]) | std::uint32_t(f[at + 1]) << 8 | std::uint32_t(f[at + 2]) << 16 |
           std::uint32_t(f[at + 3]) << 24;
}
std::uint16_t Read16(const std::vector<std::uint8_t>& f, std::size_t at)
{
    return std::uint16_t(f[at] | f[at + 1] << 8);
}

} // namespace

TEST(GfxBmp, WritesHeaderAndBottomUpPaddedRows)
{
    // 5 pixels of 3 bytes make 15 bytes, and each row is rounded up to a multiple of 4, which is
    // 16.
    const Bitmap b = gfxtest::Pattern(5, 3, 3); // 15 bytes a row, padded to 16
    const std::vector<std::uint8_t> f = gfx::EncodeBmp(b);
    // A 14-byte file header, a 40-byte info header, then 3 rows of 16 bytes.
    ASSERT_EQ(f.size(), 14u + 40u + 16u * 3u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(Read32(f, 2), f.size());
    EXPECT_EQ(Read32(f, 10), 54u);     // pixel data offset
    EXPECT_EQ(Read32(f, 14), 40u);     // info header size
    EXPECT_EQ(Read32(f, 18), 5u);      // width
    EXPECT_EQ(Read32(f, 22), 3u);      // positive height: bottom-up
    EXPECT_EQ(Read16(f, 26), 1u);      // planes
    EXPECT_EQ(Read16(f, 28), 24u);     // bits per pixel
    EXPECT_EQ(Read32(f, 30), 0u);      // uncompressed
    EXPECT_EQ(Read32(f, 34), 16u * 3); // image size
    for (int fileRow = 0; fileRow < 3; ++fileRow) {
        // The rows are bottom-up, so file row 0 holds bitmap row 2.
        const int y = 2 - fileRow;
        const std::size_t row = 54 + std::size_t(fileRow) * 16;
        for (int x = 0; x < 5; ++x) {
            const Pixel p = b.GetPixel(x, y);
            EXPECT_EQ(f[row + 3 * x], gfx::PixelBlue(p));
            EXPECT_EQ(f[row + 3 * x + 1], gfx::PixelGreen(p));
            EXPECT_EQ(f[row + 3 * x + 2], gfx::PixelRed(p));
        }
        EXPECT_EQ(f[row + 15], 0); // padding
    }
    // An empty bitmap encodes to no bytes at all, not to a header.
    EXPECT_TRUE(gfx::EncodeBmp(Bitmap()).empty());
}
