// Regions against brute-force per-pixel references.

#include "gfx/Region.h"

#include "gfx/Bitmap.h"
#include "gfx/GfxTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using gfx::FillMode;
using gfx::Point;
using gfx::Rect;
using gfx::Region;
using gfx::RegionOp;
using gfxtest::CheckCanonical;
using gfxtest::FirstDifference;
using gfxtest::Mask;

namespace {

// An 84 x 84 window with margins around every random shape below (coordinates from -10 to 68 at
// most), so each reference mask holds the whole shape, including its parts at negative
// coordinates.
const Rect kWindow{-12, -12, 72, 72};

// Pixel centre (x + 0.5, y + 0.5) against the polygon by casting a ray to the left and
// summing the directions of the edges it meets, in doubled integer coordinates. A centre on
// an edge counts as right of that edge: in for a left edge, out for a right edge.
bool InsidePolygon(const std::vector<Point>& pts, FillMode mode, int x, int y)
{
    // Doubling puts the centre at odd coordinates and every vertex at even ones, so a centre row
    // can never pass through a vertex and no crossing is counted twice.
    const std::int64_t px = 2 * x + 1, py = 2 * y + 1;
    int winding = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Point a = pts[i], b = pts[(i + 1) % pts.size()];
        const std::int64_t x0 = 2 * a.x, y0 = 2 * a.y, x1 = 2 * b.x, y1 = 2 * b.y;
        // Horizontal edges never cross the ray; the inclusive range test is safe because py is odd
        // and y0, y1 are even.
        if (y0 == y1 || py < std::min(y0, y1) || py > std::max(y0, y1)) continue;
        // crossing x = x0 + (py - y0) (x1 - x0) / (y1 - y0) <= px
        const std::int64_t lhs = x0 * (y1 - y0) + (py - y0) * (x1 - x0);
        const std::int64_t rhs = px * (y1 - y0);
        // Multiplying by a negative y1 - y0 flips the inequality, hence the two comparisons.
        const bool leftOfCentre = y1 > y0 ? lhs <= rhs : lhs >= rhs;
        // Downward edges (y increasing) add 1 and upward edges subtract 1.
        if (leftOfCentre) winding += y1 > y0 ? 1 : -1;
    }
    // A negative odd count stays nonzero under %, because -1 % 2 is -1 in C++.
    return mode == FillMode::Winding ? winding != 0 : (winding % 2) != 0;
}

bool InsideEllipse(const Rect& b, int x, int y)
{
    const std::int64_t w = b.Width(), h = b.Height();
    // u and v are twice the centre's offset from the ellipse's centre, so the test (u / w)^2 + (v
    // / h)^2 <= 1 needs no fractions. Example: box {0, 0, 1, 1} and pixel (0, 0) give u = v = 0,
    // which is inside.
    const std::int64_t u = 2 * x + 1 - (b.left + b.right), v = 2 * y + 1 - (b.top + b.bottom);
    return u * u * h * h + v * v * w * w <= w * w * h * h;
}

std::vector<Point> RandomPolygon(std::mt19937& rng)
{
    // 3 to 9 vertices in [-4, 62], inside kWindow; repeated vertices and crossing edges can occur.
    std::uniform_int_distribution<int> count(3, 9), coord(-4, 62);
    std::vector<Point> pts(std::size_t(count(rng)));
    for (Point& p : pts) p = {coord(rng), coord(rng)};
    return pts;
}

// A star with `n` points drawn as one self-crossing outline, visiting every `step`-th point
// of a circle (5/2 is the pentagram).
std::vector<Point> StarPolygon(int n, int step, Point centre, double radius, double turn)
{
    std::vector<Point> pts;
    for (int i = 0; i < n; ++i) {
        // Vertex i lies at position (i * step) mod n round the circle; for 5/2 that is 0, 2, 4, 1,
        // 3. Coordinates are rounded to the nearest integer.
        const double a = turn + 2 * std::numbers::pi * double((i * step) % n) / n;
        pts.push_back({int(std::lround(centre.x + radius * std::cos(a))),
                       int(std::lround(centre.y + radius * std::sin(a)))});
    }
    return pts;
}

void ExpectMatches(const Region& region, const Mask& expected)
{
    // Three checks: the banded invariants, pixel equality over the window (Mask::Of also fails on
    // any rectangle outside it), and an area count that would catch pixels beyond the window.
    EXPECT_EQ(CheckCanonical(region), "");
    EXPECT_EQ(FirstDifference(Mask::Of(region, expected.window), expected), "");
    EXPECT_EQ(region.Area(), expected.Count());
}

// Random operands of every kind the effects build.
std::vector<Region> Operands(std::mt19937& rng)
{
    // Nine operands: unions of 1, 4, 7 and 10 rectangles, one polygon per fill mode, an ellipse, a
    // single rectangle and an empty region.
    std::vector<Region> out;
    for (int i = 0; i < 4; ++i) {
        std::vector<Rect> rects;
        for (int k = 0; k < 1 + i * 3; ++k) rects.push_back(gfxtest::RandomRect(rng, -6, 64, 30));
        out.push_back(Region::FromRects(rects));
    }
    out.push_back(Region::FromPolygon(RandomPolygon(rng), FillMode::Alternate));
    out.push_back(Region::FromPolygon(RandomPolygon(rng), FillMode::Winding));
    out.push_back(Region::FromEllipse(gfxtest::RandomRect(rng, -6, 64, 50)));
    out.push_back(Region(gfxtest::RandomRect(rng, -6, 64, 40)));
    out.push_back(Region());
    return out;
}

// The reference for each operation on one pixel's two memberships; Copy ignores b.
bool Apply(RegionOp op, bool a, bool b)
{
    switch (op) {
    case RegionOp::And: return a && b;
    case RegionOp::Or: return a || b;
    case RegionOp::Xor: return a != b;
    case RegionOp::Diff: return a && !b;
    case RegionOp::Copy: return a;
    }
    return false;
}

} // namespace

TEST(GfxRegion, RectangleConstructorOrdersCornersAndDropsEmpty)
{
    // Swapped corners are put in order, and a zero-width rectangle gives an empty region whose
    // bounding box is the default Rect.
    EXPECT_EQ(Region(Rect{10, 20, 2, 5}).BoundingBox(), (Rect{2, 5, 10, 20}));
    EXPECT_TRUE(Region(Rect{3, 3, 3, 9}).IsEmpty());
    EXPECT_EQ(Region().BoundingBox(), Rect{});
    const Region r(Rect{0, 0, 4, 3});
    EXPECT_TRUE(r.Contains(3, 2));
    EXPECT_FALSE(r.Contains(4, 2)); // right edge exclusive
    EXPECT_FALSE(r.Contains(3, 3)); // bottom edge exclusive
}

TEST(GfxRegion, RectangularPolygonEqualsRectangle)
{
    const std::vector<Point> square{{2, 3}, {12, 3}, {12, 9}, {2, 9}};
    for (FillMode mode : {FillMode::Alternate, FillMode::Winding}) {
        // Reversing the vertices flips every edge, so the winding count inside becomes -1; it is
        // still nonzero and still odd.
        EXPECT_EQ(Region::FromPolygon(square, mode), Region(Rect{2, 3, 12, 9}));
        const std::vector<Point> reversed(square.rbegin(), square.rend());
        EXPECT_EQ(Region::FromPolygon(reversed, mode), Region(Rect{2, 3, 12, 9}));
    }
}

TEST(GfxRegion, DegeneratePolygonsAreEmpty)
{
    const std::vector<Point> two{{0, 0}, {10, 10}};
    const std::vector<Point> line{{0, 0}, {5, 5}, {10, 10}};
    // Two points or collinear points enclose no area, and with all y equal every edge is
    // horizontal.
    const std::vector<Point> flat{{0, 4}, {20, 4}, {9, 4}};
    EXPECT_TRUE(Region::FromPolygon(two, FillMode::Winding).IsEmpty());
    EXPECT_TRUE(Region::FromPolygon(line, FillMode::Winding).IsEmpty());
    EXPECT_TRUE(Region::FromPolygon(flat, FillMode::Alternate).IsEmpty());
}

TEST(GfxRegion, RandomPolygonsMatchPixelCentreReference)
{
    std::mt19937 rng(1234);
    for (int i = 0; i < 300; ++i) {
        const std::vector<Point> pts = RandomPolygon(rng);
        for (FillMode mode : {FillMode::Alternate, FillMode::Winding}) {
            SCOPED_TRACE(testing::Message() << "polygon " << i << " mode " << int(mode));
            // Each polygon is checked under both fill rules against InsidePolygon over the whole
            // window.
            ExpectMatches(Region::FromPolygon(pts, mode),
                          Mask::From(kWindow, [&](int x, int y) { return InsidePolygon(pts, mode, x, y); }));
        }
    }
}

TEST(GfxRegion, SelfCrossingStarsFollowTheFillRule)
{
    struct Star {
        int n, step;
    };
    for (Star s : {Star{5, 2}, Star{7, 3}, Star{7, 2}, Star{9, 4}, Star{12, 5}}) {
        const std::vector<Point> pts = StarPolygon(s.n, s.step, {30, 30}, 38.0, 0.3);
        SCOPED_TRACE(testing::Message() << "star " << s.n << "/" << s.step);
        const Region alternate = Region::FromPolygon(pts, FillMode::Alternate);
        const Region winding = Region::FromPolygon(pts, FillMode::Winding);
        ExpectMatches(alternate, Mask::From(kWindow, [&](int x, int y) {
                          return InsidePolygon(pts, FillMode::Alternate, x, y);
                      }));
        ExpectMatches(winding, Mask::From(kWindow, [&](int x, int y) {
                          return InsidePolygon(pts, FillMode::Winding, x, y);
                      }));
        // The outline winds `step` times round the centre: winding fills it, the even-odd
        // rule only when that count is odd (the pentagram's inner pentagon stays open).
        EXPECT_TRUE(winding.Contains(30, 30));
        EXPECT_EQ(alternate.Contains(30, 30), s.step % 2 == 1);
        // Every pixel the even-odd rule fills has an odd and so nonzero count, which puts the
        // alternate region inside the winding one.
        EXPECT_TRUE(Region::Combine(alternate, winding, RegionOp::Diff).IsEmpty());
    }
}

TEST(GfxRegion, EllipsesMatchReference)
{
    std::mt19937 rng(99);
    // Fixed boxes of 1 x 1, 2 x 2 and one pixel wide, plus ones reaching negative coordinates,
    // before the random ones.
    std::vector<Rect> boxes{{0, 0, 1, 1}, {0, 0, 2, 2}, {0, 0, 1, 9}, {5, 5, 6, 40}, {-10, -3, 50, 8}};
    for (int i = 0; i < 200; ++i) boxes.push_back(gfxtest::RandomRect(rng, -10, 66, 60));
    for (const Rect& b : boxes) {
        SCOPED_TRACE(testing::Message() << "ellipse " << b.left << "," << b.top << "," << b.right << "," << b.bottom);
        const Region e = Region::FromEllipse(b);
        ExpectMatches(e, Mask::From(kWindow, [&](int x, int y) { return InsideEllipse(b, x, y); }));
        // The ellipse never leaves the box it is fitted into.
        EXPECT_TRUE(b.Contains(e.BoundingBox()));
    }
    EXPECT_EQ(Region::FromEllipse({0, 0, 1, 1}), Region(Rect{0, 0, 1, 1}));
    // A box with swapped corners gives the same ellipse as the ordered box.
    EXPECT_EQ(Region::FromEllipse({8, 8, 0, 0}), Region::FromEllipse({0, 0, 8, 8}));
}

TEST(GfxRegion, EveryCombineMatchesPerPixelOperation)
{
    std::mt19937 rng(42);
    for (int round = 0; round < 12; ++round) {
        const std::vector<Region> ops = Operands(rng);
        for (std::size_t i = 0; i < ops.size(); ++i) {
            for (std::size_t j = 0; j < ops.size(); ++j) {
                // Masks of both operands are built once per pair; the pairs include each operand
                // with itself and with the empty region.
                const Mask a = Mask::Of(ops[i], kWindow), b = Mask::Of(ops[j], kWindow);
                for (RegionOp op : {RegionOp::And, RegionOp::Or, RegionOp::Xor, RegionOp::Diff, RegionOp::Copy}) {
                    SCOPED_TRACE(testing::Message() << "round " << round << " operands " << i << "," << j
                                                    << " op " << int(op));
                    ExpectMatches(Region::Combine(ops[i], ops[j], op), Mask::From(kWindow, [&](int x, int y) {
                                      return Apply(op, a.Get(x, y), b.Get(x, y));
                                  }));
                }
            }
        }
    }
}

TEST(GfxRegion, CombinePropertiesHold)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 10; ++round) {
        const std::vector<Region> ops = Operands(rng);
        for (const Region& a : ops) {
            for (const Region& b : ops) {
                const Region both = Region::Combine(a, b, RegionOp::And);
                const Region either = Region::Combine(a, b, RegionOp::Or);
                // Inclusion and exclusion: each pixel in both regions is counted twice on each
                // side.
                EXPECT_EQ(a.Area() + b.Area(), either.Area() + both.Area());
                EXPECT_EQ(Region::Combine(both, a, RegionOp::Diff), Region());
                EXPECT_EQ(Region::Combine(both, b, RegionOp::Diff), Region());
                // The canonical form makes pixel-equal results equal, however they were built.
                EXPECT_EQ(Region::Combine(Region::Combine(a, b, RegionOp::Diff), both, RegionOp::Or), a);
                // Xor is checked as union minus intersection, which compares equal only because
                // both results are in canonical form.
                EXPECT_EQ(Region::Combine(a, b, RegionOp::Xor),
                          Region::Combine(either, both, RegionOp::Diff));
                EXPECT_EQ(Region::Combine(a, b, RegionOp::Or), Region::Combine(b, a, RegionOp::Or));
            }
        }
    }
}

TEST(GfxRegion, TiledRectanglesMergeIntoOneRectangle)
{
    std::vector<Rect> tiles;
    for (int y = 0; y < 40; y += 8)
        for (int x = 0; x < 60; x += 12) tiles.push_back(Rect::FromSize(x, y, 12, 8));
    // The 25 tiles cover the 60 x 40 area exactly; shuffling keeps the result from depending on
    // input order.
    std::shuffle(tiles.begin(), tiles.end(), std::mt19937(3));
    const Region all = Region::FromRects(tiles);
    // A single rectangle requires touching spans within a band to be joined and equal bands to be
    // merged.
    EXPECT_TRUE(all.IsRect());
    EXPECT_EQ(all, Region(Rect{0, 0, 60, 40}));
}

// Any list of rectangles, backwards, empty, overlapping and touching ones among them, gives
// the canonical region of the pixels that any of them covers.
TEST(GfxRegion, RectangleListsGiveThePixelsTheyCover)
{
    std::mt19937 rng(5);
    // count may be 0, giving an empty list; kind 0 to 2 alter the rectangle as marked, and 3 to 5
    // keep it.
    std::uniform_int_distribution<int> count(0, 40), kind(0, 5);
    for (int round = 0; round < 300; ++round) {
        std::vector<Rect> rects;
        for (int k = count(rng); k > 0; --k) {
            // Even rounds use small rectangles (at most 12) and odd rounds large ones (at most
            // 60).
            Rect r = gfxtest::RandomRect(rng, -6, 64, round % 2 == 0 ? 12 : 60);
            switch (kind(rng)) {
            case 0: r = {r.right, r.bottom, r.left, r.top}; break; // backwards
            case 1: r.right = r.left; break;                       // empty
            // Many rectangles on the columns 0 to 3 overlap or touch one another.
            case 2: r = {0, r.top, 4, r.bottom}; break;            // a shared column
            default: break;
            }
            rects.push_back(r);
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        ExpectMatches(Region::FromRects(rects), Mask::From(kWindow, [&](int x, int y) {
                          return std::any_of(rects.begin(), rects.end(),
                                             [&](const Rect& r) { return r.Normalized().Contains(x, y); });
                      }));
    }
}

// Lists that come band by band take a one-pass path; it must give the canonical union just as
// the general one does, and lists that only nearly come in bands must still be unions.
TEST(GfxRegion, BandedRectangleListsGiveTheCanonicalUnion)
{
    std::mt19937 rng(11);
    auto unionOf = [](const std::vector<Rect>& rects) {
        Region all;
        // Building the union one Or at a time gives a reference by a path other than FromRects.
        for (const Rect& r : rects) all = Region::Combine(all, Region(r), RegionOp::Or);
        return all;
    };
    auto byBand = [](const Rect& a, const Rect& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    };
    for (int round = 0; round < 20; ++round) {
        for (const Region& region : Operands(rng)) {
            const std::vector<Rect> canonical(region.begin(), region.end());
            // Every rectangle cut in two halves that touch, and every row of it on its own.
            std::vector<Rect> halves, rows;
            for (const Rect& r : canonical) {
                // For width 1, middle equals left and the empty left half is skipped. Example: {0,
                // 0, 5, 1} splits into [0, 2) and [2, 5), which touch.
                const std::int32_t middle = r.left + r.Width() / 2;
                if (middle > r.left) halves.push_back({r.left, r.top, middle, r.bottom});
                halves.push_back({middle, r.top, r.right, r.bottom});
                for (std::int32_t y = r.top; y < r.bottom; ++y) rows.push_back({r.left, y, r.right, y + 1});
            }
            // Rows from different rectangles end up interleaved by top, then left.
            std::sort(rows.begin(), rows.end(), byBand);
            // Out of band order: the last band first, a rectangle overlapping its neighbour, an
            // empty one.
            std::vector<Rect> disordered(canonical.rbegin(), canonical.rend());
            std::vector<Rect> overlapping = canonical;
            // A copy of the last rectangle shifted one pixel left overlaps it.
            if (!overlapping.empty()) overlapping.push_back(overlapping.back().Translated(-1, 0));
            std::vector<Rect> withEmpty = canonical;
            // A zero-width rectangle at the front.
            withEmpty.insert(withEmpty.begin(), Rect{5, 5, 5, 9});
            using Lists = std::initializer_list<const std::vector<Rect>*>;
            for (const std::vector<Rect>* list :
                 Lists{&canonical, &halves, &rows, &disordered, &overlapping, &withEmpty}) {
                const Region built = Region::FromRects(*list);
                EXPECT_EQ(CheckCanonical(built), "");
                EXPECT_EQ(built, unionOf(*list));
            }
            // The canonical rectangles in order must rebuild the very same region.
            EXPECT_EQ(Region::FromRects(canonical), region);
        }
    }
}

TEST(GfxRegion, OffsetMovesEveryPixel)
{
    std::mt19937 rng(5);
    for (const Region& r : Operands(rng)) {
        for (Point d : {Point{0, 0}, Point{7, -3}, Point{-9, 11}}) {
            Region moved = r;
            moved.Offset(d.x, d.y);
            const Mask before = Mask::Of(r, kWindow);
            const Rect movedWindow = kWindow.Translated(d.x, d.y);
            // The expected mask is taken over the moved window and reads the original mask one
            // offset back, so moved pixels stay inside the window.
            ExpectMatches(moved, Mask::From(movedWindow, [&](int x, int y) { return before.Get(x - d.x, y - d.y); }));
            // An empty region keeps the default bounding box instead of a moved one.
            EXPECT_EQ(moved.BoundingBox(), r.IsEmpty() ? Rect{} : r.BoundingBox().Translated(d.x, d.y));
        }
    }
}

TEST(GfxRegion, ContainsAndBoundingBoxAgreeWithPixels)
{
    std::mt19937 rng(11);
    for (const Region& r : Operands(rng)) {
        const Mask m = Mask::Of(r, kWindow);
        Rect box;
        for (int y = kWindow.top; y < kWindow.bottom; ++y)
            for (int x = kWindow.left; x < kWindow.right; ++x) {
                ASSERT_EQ(r.Contains(x, y), m.Get(x, y)) << x << "," << y;
                // The box is grown one pixel at a time from a default Rect, as CheckCanonical
                // does; an empty region leaves it at Rect{}, matching the empty bounding box.
                if (m.Get(x, y)) box = box.United({x, y, x + 1, y + 1});
            }
        EXPECT_EQ(r.BoundingBox(), box);
    }
}

TEST(GfxRegion, ForEachRectInCoversExactlyTheOverlap)
{
    std::mt19937 rng(13);
    for (const Region& r : Operands(rng)) {
        for (int k = 0; k < 10; ++k) {
            // The area can reach past the region and the window.
            const Rect area = gfxtest::RandomRect(rng, -10, 70, 50);
            Region pieces;
            std::int64_t areaSum = 0;
            // Every piece must lie inside the area; the pieces are both unioned and summed.
            r.ForEachRectIn(area, [&](const Rect& piece) {
                EXPECT_TRUE(area.Contains(piece));
                areaSum += piece.Area();
                pieces = Region::Combine(pieces, Region(piece), RegionOp::Or);
            });
            // Together the pieces must be exactly the region cut to the area.
            EXPECT_EQ(pieces, Region::Combine(r, Region(area), RegionOp::And));
            EXPECT_EQ(areaSum, pieces.Area()); // pieces do not overlap
        }
    }
}

TEST(GfxRegion, LargeStarAtFrameSizeStaysCanonical)
{
    // The vertices reach up to 900 pixels from (960, 540), past the top and bottom of the frame,
    // so the And has to cut them.
    const std::vector<Point> star = StarPolygon(12, 5, {960, 540}, 900.0, 0.1);
    const Region frame(Rect{0, 0, 1920, 1080});
    const Region clipped = Region::Combine(Region::FromPolygon(star, FillMode::Winding), frame, RegionOp::And);
    EXPECT_EQ(CheckCanonical(clipped), "");
    EXPECT_TRUE(frame.BoundingBox().Contains(clipped.BoundingBox()));
    EXPECT_GT(clipped.Area(), 0);
    // Spot checks against the reference rule on a coarse grid.
    for (int y = 0; y < 1080; y += 37)
        for (int x = 0; x < 1920; x += 41)
            ASSERT_EQ(clipped.Contains(x, y), InsidePolygon(star, FillMode::Winding, x, y)) << x << "," << y;
}

TEST(GfxRegion, CopyThroughRegionTouchesOnlyCoveredPixels)
{
    std::mt19937 rng(17);
    const gfx::Bitmap src = gfxtest::Pattern(23, 17, 1);
    for (const Region& region : Operands(rng)) {
        for (Point at : {Point{0, 0}, Point{-5, 4}, Point{20, -6}, Point{30, 30}}) {
            // The fill colour marks every pixel that must stay untouched.
            gfx::Bitmap dst(40, 36, 0x00123456);
            gfx::CopyThroughRegion(dst, src, region, at.x, at.y);
            for (int y = 0; y < dst.Height(); ++y)
                for (int x = 0; x < dst.Width(); ++x) {
                    // A pixel comes from the source only where the region covers it and the
                    // source, shifted by at, also covers it; regions and offsets may reach past
                    // either bitmap.
                    const bool fromSrc = region.Contains(x, y) && src.Bounds().Contains(x - at.x, y - at.y);
                    const gfx::Pixel want = fromSrc ? src.GetPixel(x - at.x, y - at.y) : 0x00123456u;
                    ASSERT_EQ(dst.GetPixel(x, y), want) << x << "," << y;
                }
        }
    }
}

TEST(GfxRegion, FillRegionPaintsTheRegionInsideTheBitmap)
{
    // The outer ellipse extends past the 16 x 16 bitmap on every side, so FillRegion has to clip
    // the ring to the bitmap.
    const Region ring = Region::Combine(Region::FromEllipse({-4, -4, 20, 20}), Region::FromEllipse({4, 4, 12, 12}),
                                        RegionOp::Diff);
    gfx::Bitmap b(16, 16, gfx::kBlack);
    gfx::FillRegion(b, ring, gfx::kWhite);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(b.GetPixel(x, y), ring.Contains(x, y) ? gfx::kWhite : gfx::kBlack);
}
