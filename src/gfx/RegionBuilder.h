#pragma once

// Internal to the raster: how regions are assembled band by band.

#include "gfx/Region.h"

#include <cstdint>
#include <vector>

namespace gfx {

// Collects bands from top to bottom and keeps the result canonical: a band that continues
// the previous one with the same spans is merged into it instead of being appended.
class RegionBuilder {
public:
    // `spans` holds x pairs [left, right) sorted, disjoint and not touching; bands must come
    // in order (top >= the previous band's bottom). Empty bands are ignored.
    void AddBand(std::int32_t top, std::int32_t bottom, const std::int32_t* spans,
                 std::size_t spanValues);
    void AddBand(std::int32_t top, std::int32_t bottom, const std::vector<std::int32_t>& spans)
    {
        AddBand(top, bottom, spans.data(), spans.size());
    }
    void Reserve(std::size_t rects) { rects_.reserve(rects); }
    Region Finish();

private:
    std::vector<Rect> rects_;
    std::size_t lastBand_ = 0; // index of the last band's first rectangle
};

} // namespace gfx
