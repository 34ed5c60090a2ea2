// Block transfers: clipping at every edge, through regions, each raster operation, blocks
// within one picture and the transparent (key colour) paths.

#include "gfx/BitBlt.h"

#include "gfx/GfxTestUtil.h"
#include "gfx/Region.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using gfx::Bitmap;
using gfx::Pixel;
using gfx::Rect;
using gfx::Region;
using gfx::Rop;

namespace {

// The five raster operations that the clipping tests below run every block through; ApplyRop gives
// the expected result of each one.
constexpr Rop kAllRops[] = {Rop::SrcCopy, Rop::SrcAnd, Rop::SrcInvert, Rop::SrcPaint, Rop::DstInvert};

// The expected value of one destination pixel d after an operation with source pixel s. The whole
// 32-bit word goes through it, top byte included, so DstInvert of 0x00F0F0F0 gives 0xFF0F0F0F, as
// the single-pixel test expects.
Pixel ApplyRop(Rop rop, Pixel d, Pixel s)
{
    switch (rop) {
    case Rop::SrcCopy: return s;
    case Rop::SrcAnd: return d & s;
    case Rop::SrcInvert: return d ^ s;
    case Rop::SrcPaint: return d | s;
    case Rop::DstInvert: return ~d;
    }
    // Reached only for a Rop value that no case names; it gives black.
    return 0;
}

// Pixel by pixel over the destination, in 64 bits, with every check spelled out; `source`
// is read before anything is written.
Bitmap ReferenceBlit(const Bitmap& dst, int dx, int dy, int w, int h, const Bitmap& source, int sx, int sy,
                     Rop rop, const Region* clip)
{
    // The result is written to a copy, while every read comes from dst and source. Pixels outside
    // the block or the clip keep their old value, and a write never changes a later read.
    Bitmap out = dst.Clone();
    for (int y = 0; y < dst.Height(); ++y)
        for (int x = 0; x < dst.Width(); ++x) {
            // These are offsets inside the block, in 64 bits so extreme blocks cannot overflow.
            // With dx = INT32_MIN + 1 and x = 0, i is 2147483647, which equals w = INT32_MAX, so
            // that block paints nothing.
            const std::int64_t i = std::int64_t(x) - dx, j = std::int64_t(y) - dy;
            // A zero or negative w or h leaves no offset that passes, so such blocks change
            // nothing.
            if (i < 0 || j < 0 || i >= w || j >= h) continue;
            if (clip && !clip->Contains(x, y)) continue;
            // DstInvert reads no source, so its pixels are inverted even where the source point
            // lies off the source bitmap. The other operations skip those pixels.
            const bool reads = rop != Rop::DstInvert;
            // The source point is also summed in 64 bits, for the negative and far-off source
            // points in kBlocks.
            const std::int64_t u = sx + i, v = sy + j;
            if (reads && (u < 0 || v < 0 || u >= source.Width() || v >= source.Height())) continue;
            const Pixel s = reads ? source.GetPixel(int(u), int(v)) : 0;
            out.SetPixel(x, y, ApplyRop(rop, dst.GetPixel(x, y), s));
        }
    return out;
}

::testing::AssertionResult SamePixels(const Bitmap& actual, const Bitmap& expected)
{
    // Returns the first differing pixel with its coordinates and both values in hex, so an
    // EXPECT_TRUE failure shows where the blit went wrong.
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < expected.Height(); ++y)
        for (int x = 0; x < expected.Width(); ++x)
            if (actual.GetPixel(x, y) != expected.GetPixel(x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                     << actual.GetPixel(x, y) << ", expected "
                                                     << expected.GetPixel(x, y);
    return ::testing::AssertionSuccess();
}

// One call's geometry in BitBlt's argument order: destination point, size, source point.
struct Block {
    int dx, dy, w, h, sx, sy;
};

// Destination 9 x 7, source 6 x 5: blocks inside, across each edge and corner, wholly
// outside, from negative source points and with zero or negative sizes.
const Block kBlocks[] = {
    {0, 0, 6, 5, 0, 0},      {2, 1, 4, 3, 1, 1},    {-3, 0, 6, 5, 0, 0},   {0, -2, 6, 5, 0, 0},
    {6, 0, 6, 5, 0, 0},      {0, 5, 6, 5, 0, 0},    {-4, -3, 6, 5, 0, 0},  {7, 5, 6, 5, 0, 0},
    {2, 2, 6, 5, -2, -3},    {1, 1, 9, 9, 3, 2},    {0, 0, 20, 20, -5, -5}, {-20, -20, 60, 60, -10, -10},
    {9, 0, 3, 3, 0, 0},      {0, 7, 3, 3, 0, 0},    {-3, 0, 3, 3, 0, 0},   {3, 3, 4, 4, 6, 0},
    {3, 3, 4, 4, 0, 5},      {3, 3, 4, 4, -4, 0},   {2, 2, 0, 3, 0, 0},    {2, 2, 3, -1, 0, 0},
    {INT32_MAX - 2, 0, 5, 5, 0, 0}, {INT32_MIN + 1, 0, INT32_MAX, 5, 0, 0},
};

} // namespace

TEST(GfxBitBlt, RopsOnSinglePixels)
{
    struct Case {
        Rop rop;
        Pixel d, s, want;
    };
    // Worked values: SrcAnd gives 0xF0F0F0 & 0xFF00FF = 0xF000F0, and SrcInvert gives 0xF0F0F0 ^
    // 0xFF00FF = 0x0FF00F.
    const Case cases[] = {
        {Rop::SrcCopy, 0x00F0F0F0, 0x00FF00FF, 0x00FF00FF},
        {Rop::SrcAnd, 0x00F0F0F0, 0x00FF00FF, 0x00F000F0},
        {Rop::SrcInvert, 0x00F0F0F0, 0x00FF00FF, 0x000FF00F},
        {Rop::SrcPaint, 0x00F0F0F0, 0x000F000F, 0x00FFF0FF},
        {Rop::DstInvert, 0x00F0F0F0, 0x00123456, 0xFF0F0F0F},
    };
    for (const Case& c : cases) {
        Bitmap d(1, 1, c.d);
        const Bitmap s(1, 1, c.s);
        gfx::BitBlt(d, 0, 0, 1, 1, s, 0, 0, c.rop);
        EXPECT_EQ(d.GetPixel(0, 0), c.want) << "rop " << int(c.rop);
        // Each operation must survive the round trip through its numeric code.
        EXPECT_EQ(gfx::RopFromCode(gfx::RopCode(c.rop)), c.rop);
    }
    // The code for SrcCopy is pinned to this value.
    EXPECT_EQ(gfx::RopCode(Rop::SrcCopy), 0x00CC0020u);
    // A code that matches no operation gives nullopt.
    EXPECT_EQ(gfx::RopFromCode(0x12345678), std::nullopt);
}

TEST(GfxBitBlt, ClipsToBothBitmapsAtEveryEdge)
{
    const Bitmap src = gfxtest::Pattern(6, 5, 1);
    for (Rop rop : kAllRops) {
        for (const Block& b : kBlocks) {
            SCOPED_TRACE(testing::Message() << "rop " << int(rop) << " block " << b.dx << "," << b.dy << " " << b.w
                                            << "x" << b.h << " from " << b.sx << "," << b.sy);
            // The destination is rebuilt for each block and operation, so earlier blits cannot
            // hide an error in a later one.
            Bitmap dst = gfxtest::Pattern(9, 7, 2);
            const Bitmap want = ReferenceBlit(dst, b.dx, b.dy, b.w, b.h, src, b.sx, b.sy, rop, nullptr);
            gfx::BitBlt(dst, b.dx, b.dy, b.w, b.h, src, b.sx, b.sy, rop);
            EXPECT_TRUE(SamePixels(dst, want));
        }
    }
}

TEST(GfxBitBlt, ClipsThroughRegion)
{
    // A fixed seed makes each failing round reproducible from the round number in the trace.
    std::mt19937 rng(21);
    const Bitmap src = gfxtest::Pattern(30, 24, 3);
    for (int round = 0; round < 40; ++round) {
        std::vector<Rect> rects;
        // round % 6 gives between one and six rectangles per region.
        for (int k = 0; k < 1 + round % 6; ++k) rects.push_back(gfxtest::RandomRect(rng, -8, 40, 20));
        // Every fifth round (round % 5 == 4) clips through an ellipse instead, which gives a
        // region with many uneven rows.
        const Region clip = round % 5 == 4 ? Region::FromEllipse(gfxtest::RandomRect(rng, -8, 40, 40))
                                           : Region::FromRects(rects);
        // Points from -10 to 30 put blocks off every edge of the 32 x 28 destination and the 30 x
        // 24 source.
        std::uniform_int_distribution<int> pos(-10, 30), size(1, 40);
        const Block b{pos(rng), pos(rng), size(rng), size(rng), pos(rng), pos(rng)};
        for (Rop rop : kAllRops) {
            SCOPED_TRACE(testing::Message() << "round " << round << " rop " << int(rop));
            Bitmap dst = gfxtest::Pattern(32, 28, 4);
            const Bitmap want = ReferenceBlit(dst, b.dx, b.dy, b.w, b.h, src, b.sx, b.sy, rop, &clip);
            gfx::BitBlt(dst, b.dx, b.dy, b.w, b.h, src, b.sx, b.sy, rop, &clip);
            EXPECT_TRUE(SamePixels(dst, want));
        }
    }
}

TEST(GfxBitBlt, BlocksWithinOnePictureReadTheSourceFirst)
{
    // Rects are left, top, right, bottom. The band has a gap row 4 to 6 and another row 14 to 15,
    // so one blit is clipped into separate pieces.
    const Region band = Region::FromRects(std::vector<Rect>{{0, 0, 20, 4}, {3, 6, 12, 14}, {0, 15, 20, 16}});
    const Region single(Rect{2, 2, 15, 13});
    // The same shifts run with no clip, with one rectangle and with the split band.
    for (const Region* clip : {static_cast<const Region*>(nullptr), &single, &band}) {
        // Shifts from -3 to 3 and from -2 to 3 make the destination overlap its source from every
        // side. The expected result needs each source pixel read before the blit overwrites it.
        for (int dx : {-3, 0, 2}) {
            for (int dy : {-2, 0, 3}) {
                for (Rop rop : {Rop::SrcCopy, Rop::SrcInvert}) {
                    SCOPED_TRACE(testing::Message() << "shift " << dx << "," << dy << " rop " << int(rop));
                    Bitmap picture = gfxtest::Pattern(20, 16, 5);
                    const Bitmap before = picture.Clone();
                    // The reference reads from the untouched copy before, so it gives what a copy
                    // from the original picture would give.
                    const Bitmap want = ReferenceBlit(picture, 4 + dx, 3 + dy, 12, 10, before, 4, 3, rop, clip);
                    gfx::BitBlt(picture, 4 + dx, 3 + dy, 12, 10, picture, 4, 3, rop, clip);
                    EXPECT_TRUE(SamePixels(picture, want));
                }
            }
        }
    }
}

TEST(GfxBitBlt, DrawsIntoViewsWithTheirOwnPitch)
{
    // Two spare pixels per row, and a bottom-up view of the same memory.
    std::vector<Pixel> memory(8 * 5, 0xDEAD);
    // The pitch is in bytes: 8 * 4 = 32 bytes, which is 8 pixels per row, while the view is only 6
    // pixels wide.
    Bitmap view = Bitmap::Wrap(memory.data(), 6, 5, 8 * 4);
    const Bitmap src = gfxtest::Pattern(6, 5, 6);
    // With dx = -1, source column x + 1 lands on view column x. View columns 0 to 4 and rows 1 to
    // 4 are drawn, and source row 4 falls off the bottom.
    gfx::BitBlt(view, -1, 1, 6, 5, src, 0, 0, Rop::SrcCopy);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool drawn = x < 5 && y >= 1;
            // Columns 6 and 7 lie outside the view and must still hold 0xDEAD, which shows rows
            // are stepped by the pitch, not by the width.
            const Pixel want = drawn ? src.GetPixel(x + 1, y - 1) : (x < 6 ? 0 : 0xDEAD);
            if (x < 6 && !drawn) continue; // untouched view pixels keep what was there
            ASSERT_EQ(memory[std::size_t(y) * 8 + std::size_t(x)], want) << x << "," << y;
        }

    // A negative pitch starting at memory row 4 makes view row 0 the last memory row, so the view
    // runs bottom-up.
    Bitmap upside = Bitmap::Wrap(memory.data() + 4 * 8, 8, 5, -8 * 4);
    gfx::BitBlt(upside, 0, 0, 8, 1, Bitmap(8, 1, 0x00ABCDEF), 0, 0, Rop::SrcCopy);
    // Writing view row 0 must land in memory row 4.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(memory[4 * 8 + std::size_t(x)], 0x00ABCDEFu);
    EXPECT_TRUE(upside.SharesMemoryWith(view));
}

TEST(GfxTransparent, TargetShowsThroughEveryKeyColourPixel)
{
    const Pixel key = 0x00FFFFFF;
    Bitmap picture = gfxtest::Pattern(12, 9, 7);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            if ((x * 7 + y * 3) % 4 == 0) picture.SetPixel(x, y, key);
    // This pixel has the key's colour with its top byte set, and it must still count as the key.
    picture.SetPixel(5, 5, 0xFF000000 | key); // the X byte does not count
    const Bitmap target = gfxtest::Pattern(20, 14, 8);
    const int atX = 5, atY = 3;

    // The classic three-operation way, step by step as a caller would write it.
    Bitmap imageCopy = picture.Clone();
    Bitmap back(12, 9);
    // back takes the patch of the target that the picture will cover.
    gfx::BitBlt(back, 0, 0, 12, 9, target, atX, atY, Rop::SrcCopy);
    // For the steps below to work, the mask must have all bits set where the picture has the key
    // colour and none elsewhere.
    Bitmap mask = gfx::MakeMask(imageCopy, key);
    gfx::BitBlt(back, 0, 0, 12, 9, mask, 0, 0, Rop::SrcAnd);
    // A mask used as both source and destination with DstInvert turns the mask over in place.
    gfx::BitBlt(mask, 0, 0, 12, 9, mask, 0, 0, Rop::DstInvert);
    // The picture is zeroed at key pixels and kept elsewhere.
    gfx::BitBlt(imageCopy, 0, 0, 12, 9, mask, 0, 0, Rop::SrcAnd);
    // The XOR gives 0 ^ target at key pixels and picture ^ 0 elsewhere, which is the composite.
    gfx::BitBlt(imageCopy, 0, 0, 12, 9, back, 0, 0, Rop::SrcInvert);
    Bitmap classic = target.Clone();
    gfx::BitBlt(classic, atX, atY, 12, 9, imageCopy, 0, 0, Rop::SrcCopy);

    Bitmap masked = target.Clone();
    gfx::MaskedCopy(masked, atX, atY, 12, 9, picture, 0, 0, gfx::MakeMask(picture, key));
    Bitmap direct = target.Clone();
    gfx::TransparentCopy(direct, atX, atY, 12, 9, picture, 0, 0, key);

    // The three-step method, the mask path and the direct path must all give the same picture.
    for (const Bitmap* result : {&classic, &masked, &direct}) {
        for (int y = 0; y < target.Height(); ++y)
            for (int x = 0; x < target.Width(); ++x) {
                const bool inside = x >= atX && x < atX + 12 && y >= atY && y < atY + 9;
                const bool isKey = inside && gfx::SameRgb(picture.GetPixel(x - atX, y - atY), key);
                const Pixel want = inside && !isKey ? picture.GetPixel(x - atX, y - atY) : target.GetPixel(x, y);
                // SameRgb ignores the top byte, which the mask and inversion steps may leave set.
                ASSERT_TRUE(gfx::SameRgb(result->GetPixel(x, y), want))
                    << "pixel " << x << "," << y << " of result " << (result - &classic);
            }
    }
}

TEST(GfxTransparent, ClipsLikeBitBlt)
{
    const Bitmap picture = gfxtest::Pattern(6, 5, 9);
    // The key is a colour the pattern really contains, so some copied pixels must be dropped.
    const Pixel key = picture.GetPixel(1, 1);
    // The ellipse extends past the top and left edges, so the clip itself also crosses the
    // bitmap's edges.
    const Region clip = Region::FromEllipse({-2, -2, 8, 7});
    for (const Block& b : kBlocks) {
        Bitmap want = gfxtest::Pattern(9, 7, 10);
        Bitmap direct = want.Clone(), masked = want.Clone();
        // Whatever TransparentCopy keeps from the target is what SrcCopy of the picture would
        // overwrite, less the key-colour pixels.
        const Bitmap copied = ReferenceBlit(want, b.dx, b.dy, b.w, b.h, picture, b.sx, b.sy, Rop::SrcCopy, &clip);
        for (int y = 0; y < want.Height(); ++y)
            for (int x = 0; x < want.Width(); ++x)
                if (copied.GetPixel(x, y) != want.GetPixel(x, y) && !gfx::SameRgb(copied.GetPixel(x, y), key))
                    want.SetPixel(x, y, copied.GetPixel(x, y));
        gfx::TransparentCopy(direct, b.dx, b.dy, b.w, b.h, picture, b.sx, b.sy, key, &clip);
        gfx::MaskedCopy(masked, b.dx, b.dy, b.w, b.h, picture, b.sx, b.sy, gfx::MakeMask(picture, key), &clip);
        EXPECT_TRUE(SamePixels(direct, want)) << b.dx << "," << b.dy;
        EXPECT_TRUE(SamePixels(masked, want)) << b.dx << "," << b.dy;
    }
}
