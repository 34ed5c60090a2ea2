// Regions: sets of pixels as y-x banded rectangles.
//
// A region is a list of rectangles sorted by top, then by left. Rectangles that share their
// top also share their bottom and form a band: one horizontal stripe of the plane in which
// every row holds the same spans. The picture below is a region of five rectangles in three
// bands:
//
//        x: 0    4    8   12   16
//   y=0   . . AAAAAAAA. . . . .      band 0..2: one rectangle  (2, 0, 10, 2)
//   y=2   BBBB. . . . CCCCCCCC.      band 2..5: two rectangles (0, 2, 4, 5) (9, 2, 17, 5)
//   y=5   . . DDDD. . EEEE. . .      band 5..7: two rectangles (2, 5, 6, 7) (9, 5, 13, 7)
//
// Invariants, which together make the form canonical (one pixel set, one list):
//   1. no rectangle is empty;
//   2. bands do not overlap and come in order of y (a band's top >= the previous bottom);
//   3. inside a band the rectangles are sorted by left and neither overlap nor touch: two
//      spans that meet are one span;
//   4. a band that begins where the previous band ends has different spans from it; equal
//      neighbours are one band.
// Because of 4 the list is the same however the region was built, which is what lets equality
// compare lists and lets tests compare a result with a region made another way.
//
// The bounding box is kept next to the list. It is the fast path of every operation: most
// clipping in the effects asks about one rectangle, and operands that do not meet need no
// walk at all.
//
// All boolean operations are one walk (Combine). It cuts the plane at every band edge of
// either operand, so that within each stripe both operands have constant spans; there the
// spans are merged from left to right while the walk tracks "inside A" and "inside B", and
// the operation is a truth table over those two bits. A new band goes to RegionBuilder,
// which merges it into the previous band when invariant 4 asks for it. Polygons and ellipses
// (RegionShapes.cpp) are scanned row by row into the same builder, and lists of rectangles
// (FromRects) are swept stripe by stripe into it.

#include "gfx/Region.h"

#include "gfx/BitBlt.h"
#include "gfx/Bitmap.h"
#include "gfx/RegionBuilder.h"

#include <algorithm>
#include <cassert>
#include <climits>

namespace gfx {

// ---- building ---------------------------------------------------------------------------

void RegionBuilder::AddBand(std::int32_t top, std::int32_t bottom, const std::int32_t* spans,
                            std::size_t spanValues)
{
    if (top >= bottom || spanValues == 0) return;
    assert(spanValues % 2 == 0);
    const std::size_t count = spanValues / 2;
    if (!rects_.empty()) {
        const std::size_t lastCount = rects_.size() - lastBand_;
        assert(top >= rects_[lastBand_].bottom);
        if (rects_[lastBand_].bottom == top && lastCount == count) {
            bool same = true;
            for (std::size_t i = 0; i < count && same; ++i) {
                const Rect& r = rects_[lastBand_ + i];
                same = r.left == spans[2 * i] && r.right == spans[2 * i + 1];
            }
            if (same) {
                for (std::size_t i = lastBand_; i < rects_.size(); ++i) rects_[i].bottom = bottom;
                return;
            }
        }
    }
    lastBand_ = rects_.size();
    for (std::size_t i = 0; i < count; ++i)
        rects_.push_back({spans[2 * i], top, spans[2 * i + 1], bottom});
}

Region RegionBuilder::Finish()
{
    Region region;
    if (!rects_.empty()) {
        std::int32_t left = INT32_MAX;
        std::int32_t right = INT32_MIN;
        for (const Rect& r : rects_) {
            left = std::min(left, r.left);
            right = std::max(right, r.right);
        }
        region.bounds_ = {left, rects_.front().top, right, rects_.back().bottom};
    }
    region.rects_ = std::move(rects_);
    rects_.clear();
    lastBand_ = 0;
    return region;
}

Region::Region(const Rect& rect)
{
    const Rect r = rect.Normalized();
    if (r.IsEmpty()) return;
    rects_.push_back(r);
    bounds_ = r;
}

// ---- the band walk ----------------------------------------------------------------------

namespace {

// Truth tables indexed by (inA << 1) | inB.
constexpr unsigned TruthTable(RegionOp op)
{
    switch (op) {
    case RegionOp::And: return 0b1000;
    case RegionOp::Or: return 0b1110;
    case RegionOp::Xor: return 0b0110;
    case RegionOp::Diff: return 0b0100;
    case RegionOp::Copy: return 0b1100;
    }
    return 0;
}

// One band of a rectangle list: [begin, end) share top and bottom.
struct Band {
    const Rect* begin;
    const Rect* end;
};

const Rect* BandEnd(const Rect* first, const Rect* last)
{
    const Rect* p = first;
    while (p != last && p->top == first->top) ++p;
    return p;
}

// Merges the spans of two bands (either may be empty) and appends the x of every place
// where the truth table's answer changes; those come out as [left, right) pairs.
void MergeSpans(Band a, Band b, unsigned table, std::vector<std::int32_t>& out)
{
    bool inA = false;
    bool inB = false;
    bool inside = false;
    for (;;) {
        const std::int32_t nextA = a.begin == a.end ? INT32_MAX : (inA ? a.begin->right : a.begin->left);
        const std::int32_t nextB = b.begin == b.end ? INT32_MAX : (inB ? b.begin->right : b.begin->left);
        const std::int32_t x = std::min(nextA, nextB);
        if (x == INT32_MAX) break;
        if (nextA == x) {
            if (inA) ++a.begin;
            inA = !inA;
        }
        if (nextB == x) {
            if (inB) ++b.begin;
            inB = !inB;
        }
        const bool now = (table >> ((unsigned(inA) << 1) | unsigned(inB))) & 1u;
        if (now != inside) {
            out.push_back(x);
            inside = now;
        }
    }
    assert(!inside);
}

Region Walk(const Region& a, const Region& b, unsigned table)
{
    const Rect* pa = a.Rects().data();
    const Rect* const aEnd = pa + a.Rects().size();
    const Rect* pb = b.Rects().data();
    const Rect* const bEnd = pb + b.Rects().size();
    // Once an operand is used up, only the other one's bands can still produce output, and
    // only when the table keeps pixels that are in it alone.
    const bool keepsAOnly = table & 0b0100;
    const bool keepsBOnly = table & 0b0010;

    RegionBuilder builder;
    builder.Reserve(a.Rects().size() + b.Rects().size());
    std::vector<std::int32_t> spans;
    std::int32_t y = std::min(pa != aEnd ? pa->top : INT32_MAX, pb != bEnd ? pb->top : INT32_MAX);
    while ((pa != aEnd && (keepsAOnly || pb != bEnd)) || (pb != bEnd && (keepsBOnly || pa != aEnd))) {
        const bool activeA = pa != aEnd && pa->top <= y;
        const bool activeB = pb != bEnd && pb->top <= y;
        const std::int32_t nextA = pa == aEnd ? INT32_MAX : (activeA ? pa->bottom : pa->top);
        const std::int32_t nextB = pb == bEnd ? INT32_MAX : (activeB ? pb->bottom : pb->top);
        const std::int32_t yEnd = std::min(nextA, nextB);
        const Band bandA{pa, activeA ? BandEnd(pa, aEnd) : pa};
        const Band bandB{pb, activeB ? BandEnd(pb, bEnd) : pb};
        if (activeA || activeB) {
            spans.clear();
            MergeSpans(bandA, bandB, table, spans);
            builder.AddBand(y, yEnd, spans);
        }
        y = yEnd;
        if (activeA && pa->bottom == y) pa = bandA.end;
        if (activeB && pb->bottom == y) pb = bandB.end;
    }
    return builder.Finish();
}

} // namespace

Region Region::Combine(const Region& a, const Region& b, RegionOp op)
{
    // Bounding-box answers first; the walk below is correct for all of these too.
    const bool meet = a.bounds_.Intersects(b.bounds_);
    switch (op) {
    case RegionOp::Copy:
        return a;
    case RegionOp::And:
        if (!meet) return {};
        if (a.IsRect() && b.IsRect()) return Region(a.bounds_.Intersected(b.bounds_));
        if (a.IsRect() && a.bounds_.Contains(b.bounds_)) return b;
        if (b.IsRect() && b.bounds_.Contains(a.bounds_)) return a;
        break;
    case RegionOp::Or:
        if (a.IsEmpty()) return b;
        if (b.IsEmpty()) return a;
        if (a.IsRect() && a.bounds_.Contains(b.bounds_)) return a;
        if (b.IsRect() && b.bounds_.Contains(a.bounds_)) return b;
        break;
    case RegionOp::Xor:
        if (a.IsEmpty()) return b;
        if (b.IsEmpty()) return a;
        break;
    case RegionOp::Diff:
        if (!meet) return a;
        if (b.IsRect() && b.bounds_.Contains(a.bounds_)) return {};
        break;
    }
    return Walk(a, b, TruthTable(op));
}

namespace {

// Rectangles that already come band by band, as effects that walk a grid produce them: sorted
// by top, those of one top sharing one bottom, sorted by left and not overlapping, and every
// band at or below the one before. Those take one pass, spans that touch joined; any other
// list gives false and is left to the general union.
bool AddBanded(std::span<const Rect> rects, RegionBuilder& builder)
{
    std::vector<std::int32_t> spans;
    std::int32_t lastBottom = INT32_MIN;
    for (std::size_t i = 0; i < rects.size();) {
        const Rect& first = rects[i];
        if (first.top < lastBottom) return false;
        spans.clear();
        for (; i < rects.size() && rects[i].top == first.top; ++i) {
            const Rect& r = rects[i];
            if (r.bottom != first.bottom || r.left >= r.right || r.top >= r.bottom) return false;
            if (!spans.empty() && r.left < spans.back()) return false;
            if (!spans.empty() && r.left == spans.back()) {
                spans.back() = r.right;
            } else {
                spans.push_back(r.left);
                spans.push_back(r.right);
            }
        }
        builder.AddBand(first.top, first.bottom, spans);
        lastBottom = first.bottom;
    }
    return true;
}

// The union of any rectangles in one sweep down the plane: between two successive edges,
// the rectangles that cover the stripe give its spans, kept in order of their left and joined
// where they overlap or touch.
Region SweptUnion(std::span<const Rect> rects)
{
    std::vector<Rect> pieces;
    std::vector<std::int32_t> edges;
    pieces.reserve(rects.size());
    edges.reserve(2 * rects.size());
    for (const Rect& r : rects) {
        const Rect piece = r.Normalized();
        if (piece.IsEmpty()) continue;
        pieces.push_back(piece);
        edges.push_back(piece.top);
        edges.push_back(piece.bottom);
    }
    std::sort(pieces.begin(), pieces.end(), [](const Rect& a, const Rect& b) { return a.top < b.top; });
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    RegionBuilder builder;
    std::vector<Rect> active; // covering the stripe, by left
    std::vector<std::int32_t> spans;
    std::size_t next = 0;
    for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
        const std::int32_t y = edges[e];
        std::erase_if(active, [y](const Rect& r) { return r.bottom <= y; });
        for (; next < pieces.size() && pieces[next].top == y; ++next) {
            const auto at = std::upper_bound(active.begin(), active.end(), pieces[next].left,
                                             [](std::int32_t x, const Rect& r) { return x < r.left; });
            active.insert(at, pieces[next]);
        }
        spans.clear();
        for (const Rect& r : active) {
            if (!spans.empty() && r.left <= spans.back()) {
                spans.back() = std::max(spans.back(), r.right);
            } else {
                spans.push_back(r.left);
                spans.push_back(r.right);
            }
        }
        builder.AddBand(y, edges[e + 1], spans);
    }
    return builder.Finish();
}

} // namespace

Region Region::FromRects(std::span<const Rect> rects)
{
    RegionBuilder banded;
    banded.Reserve(rects.size());
    if (AddBanded(rects, banded)) return banded.Finish();
    return SweptUnion(rects);
}

// ---- queries and moves ------------------------------------------------------------------

void Region::Offset(std::int32_t dx, std::int32_t dy)
{
    if (IsEmpty()) return;
    for (Rect& r : rects_) r.Offset(dx, dy);
    bounds_.Offset(dx, dy);
}

bool Region::Contains(std::int32_t x, std::int32_t y) const
{
    if (!bounds_.Contains(x, y)) return false;
    auto it = std::lower_bound(rects_.begin(), rects_.end(), y,
                               [](const Rect& r, std::int32_t v) { return r.bottom <= v; });
    for (; it != rects_.end() && it->top <= y && it->left <= x; ++it)
        if (x < it->right) return true;
    return false;
}

std::int64_t Region::Area() const
{
    std::int64_t area = 0;
    for (const Rect& r : rects_) area += r.Area();
    return area;
}

// ---- drawing through a region -----------------------------------------------------------

void CopyThroughRegion(Bitmap& dst, const Bitmap& src, const Region& region, std::int32_t dx,
                       std::int32_t dy)
{
    BitBlt(dst, dx, dy, src.Width(), src.Height(), src, 0, 0, Rop::SrcCopy, &region);
}

void FillRegion(Bitmap& dst, const Region& region, Pixel pixel)
{
    region.ForEachRectIn(dst.Bounds(), [&](const Rect& r) { dst.Fill(r, pixel); });
}

} // namespace gfx
