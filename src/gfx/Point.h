#pragma once

#include <cstdint>

namespace gfx {

// A pixel position; x grows to the right, y grows downwards.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr bool operator==(const Point&) const = default;
};

} // namespace gfx
