#pragma once

#include "gfx/Color.h"
#include "gfx/Point.h"
#include "gfx/Rect.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gfx {

class Bitmap;

// Enumerators are spelt in our own style rather than GDI's WINDING or RGN_AND: those are
// preprocessor macros in the Windows headers a later backend includes next to ours.
enum class FillMode : std::uint8_t {
    Alternate, // even-odd: inside where a ray crosses the outline an odd number of times
    Winding,   // non-zero: inside where the outline winds round the point at all
};

enum class RegionOp : std::uint8_t { And, Or, Xor, Diff, Copy };

// A set of pixels stored as y-x banded rectangles; Region.cpp explains the representation.
// A region is a plain value: copy, compare and move it freely.
class Region {
public:
    Region() = default;
    // Corners are put in order first, so a rectangle given "backwards" still counts.
    explicit Region(const Rect& rect);

    // Pixel (x, y) belongs to the polygon when its centre (x + 0.5, y + 0.5) is inside;
    // a centre exactly on the outline counts for a left edge and not for a right edge, so a
    // rectangular polygon gives the same pixels as the rectangle (right, bottom exclusive).
    // The outline closes by itself; fewer than three points give an empty region.
    static Region FromPolygon(std::span<const Point> points, FillMode mode);
    // The ellipse inscribed in `bounds`: the pixels whose centres lie inside it or on it.
    static Region FromEllipse(const Rect& bounds);
    // The union of any number of rectangles, in any order, overlapping or not.
    static Region FromRects(std::span<const Rect> rects);

    static Region Combine(const Region& a, const Region& b, RegionOp op);

    void Offset(std::int32_t dx, std::int32_t dy);

    bool IsEmpty() const { return rects_.empty(); }
    bool IsRect() const { return rects_.size() == 1; }
    // (0, 0, 0, 0) for an empty region.
    const Rect& BoundingBox() const { return bounds_; }
    bool Contains(std::int32_t x, std::int32_t y) const;
    bool Contains(Point p) const { return Contains(p.x, p.y); }
    std::int64_t Area() const;

    std::span<const Rect> Rects() const { return rects_; }
    std::vector<Rect>::const_iterator begin() const { return rects_.begin(); }
    std::vector<Rect>::const_iterator end() const { return rects_.end(); }

    // The representation is canonical, so equal pixel sets compare equal.
    bool operator==(const Region& other) const { return rects_ == other.rects_; }

    // Calls fn(rect) for each non-empty piece of `area` that the region covers, top to
    // bottom; bands above and below `area` are skipped without being visited.
    template <typename Fn>
    void ForEachRectIn(const Rect& area, Fn&& fn) const;

private:
    friend class RegionBuilder;
    std::vector<Rect> rects_;
    Rect bounds_;
};

// The drawing primitives' clip step: the pieces of `area` inside `clip`, or `area` itself
// when there is no clip.
template <typename Fn>
void ForEachClippedRect(const Rect& area, const Region* clip, Fn&& fn)
{
    if (area.IsEmpty()) return;
    if (clip == nullptr) {
        fn(area);
        return;
    }
    clip->ForEachRectIn(area, fn);
}

template <typename Fn>
void Region::ForEachRectIn(const Rect& area, Fn&& fn) const
{
    if (!bounds_.Intersects(area)) return;
    if (rects_.size() == 1) {
        fn(bounds_.Intersected(area));
        return;
    }
    // Bottoms never decrease along the list, so the first band reaching below area.top is
    // found by binary search.
    auto it = std::lower_bound(rects_.begin(), rects_.end(), area.top,
                               [](const Rect& r, std::int32_t y) { return r.bottom <= y; });
    for (; it != rects_.end() && it->top < area.bottom; ++it) {
        const Rect piece = it->Intersected(area);
        if (!piece.IsEmpty()) fn(piece);
    }
}

// Copies `src`, placed with its top-left corner at (dx, dy) of `dst`, into `dst` wherever
// the region (in `dst` coordinates) covers it: one row copy per rectangle row.
void CopyThroughRegion(Bitmap& dst, const Bitmap& src, const Region& region, std::int32_t dx = 0,
                       std::int32_t dy = 0);

// Paints every pixel of the region that lies inside `dst`.
void FillRegion(Bitmap& dst, const Region& region, Pixel pixel);

} // namespace gfx
