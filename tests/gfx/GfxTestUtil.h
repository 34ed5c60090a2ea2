#pragma once

// Small helpers shared by the raster tests: per-pixel reference masks, random inputs and a
// check of the region representation's invariants.

#include "gfx/Bitmap.h"
#include "gfx/Region.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace gfxtest {

// A boolean picture over a fixed window of the plane; pixels outside the window are false.
struct Mask {
    gfx::Rect window;
    std::vector<char> bits;

    explicit Mask(const gfx::Rect& w)
        : window(w), bits(std::size_t(w.Width()) * std::size_t(w.Height()), 0)
    {
    }
    bool Get(int x, int y) const
    {
        return window.Contains(x, y) &&
               bits[std::size_t(y - window.top) * std::size_t(window.Width()) + std::size_t(x - window.left)];
    }
    void Set(int x, int y, bool v)
    {
        bits[std::size_t(y - window.top) * std::size_t(window.Width()) + std::size_t(x - window.left)] = v;
    }
    std::int64_t Count() const
    {
        std::int64_t n = 0;
        for (char b : bits) n += b;
        return n;
    }
    static Mask From(const gfx::Rect& w, const std::function<bool(int, int)>& inside)
    {
        Mask m(w);
        for (int y = w.top; y < w.bottom; ++y)
            for (int x = w.left; x < w.right; ++x) m.Set(x, y, inside(x, y));
        return m;
    }
    // Paints the region's rectangles; the region must lie inside the window.
    static Mask Of(const gfx::Region& region, const gfx::Rect& w)
    {
        Mask m(w);
        for (const gfx::Rect& r : region) {
            EXPECT_TRUE(w.Contains(r)) << "region reaches outside the test window";
            const gfx::Rect c = r.Intersected(w);
            for (int y = c.top; y < c.bottom; ++y)
                for (int x = c.left; x < c.right; ++x) m.Set(x, y, true);
        }
        return m;
    }
};

// The first differing pixel, or "" when the masks agree over the window.
inline std::string FirstDifference(const Mask& actual, const Mask& expected)
{
    const gfx::Rect& w = expected.window;
    for (int y = w.top; y < w.bottom; ++y)
        for (int x = w.left; x < w.right; ++x)
            if (actual.Get(x, y) != expected.Get(x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       (actual.Get(x, y) ? "in" : "out") + ", expected " +
                       (expected.Get(x, y) ? "in" : "out");
    return {};
}

// The invariants of the banded form; "" when they hold.
inline std::string CheckCanonical(const gfx::Region& region)
{
    const auto rects = region.Rects();
    gfx::Rect box;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const gfx::Rect& r = rects[i];
        const std::string at = " at rectangle " + std::to_string(i);
        if (r.IsEmpty()) return "empty rectangle" + at;
        box = box.United(r);
        if (i == 0) continue;
        const gfx::Rect& p = rects[i - 1];
        if (r.top == p.top) {
            if (r.bottom != p.bottom) return "band with two bottoms" + at;
            if (r.left <= p.right) return "spans overlap or touch" + at;
        } else if (r.top < p.bottom) {
            return "bands overlap or are out of order" + at;
        }
    }
    // Neighbouring bands that touch must differ.
    std::size_t prevStart = 0;
    for (std::size_t i = 1; i <= rects.size(); ++i) {
        if (i < rects.size() && rects[i].top == rects[prevStart].top) continue;
        if (i == rects.size()) break;
        std::size_t j = i;
        while (j < rects.size() && rects[j].top == rects[i].top) ++j;
        if (rects[i].top == rects[prevStart].bottom && j - i == i - prevStart) {
            bool same = true;
            for (std::size_t k = 0; k < j - i; ++k)
                same = same && rects[i + k].left == rects[prevStart + k].left &&
                       rects[i + k].right == rects[prevStart + k].right;
            if (same) return "equal bands not merged at rectangle " + std::to_string(i);
        }
        prevStart = i;
    }
    if (!(box == region.BoundingBox())) return "bounding box does not match the rectangles";
    return {};
}

inline gfx::Rect RandomRect(std::mt19937& rng, int lo, int hi, int maxSize)
{
    std::uniform_int_distribution<int> pos(lo, hi - 1), size(1, maxSize);
    const int x = pos(rng), y = pos(rng);
    return {x, y, std::min(hi, x + size(rng)), std::min(hi, y + size(rng))};
}

// A colourful picture whose every pixel differs from its neighbours.
inline gfx::Bitmap Pattern(int w, int h, std::uint32_t seed)
{
    gfx::Bitmap b(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, rng() & 0x00FFFFFFu);
    return b;
}

} // namespace gfxtest
