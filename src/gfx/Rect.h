#pragma once

#include <algorithm>
#include <cstdint>

#include "gfx/Point.h"

namespace gfx {

// A rectangle the way GDI has it: right and bottom are exclusive, so (0, 0, 10, 10) holds
// 10 x 10 pixels. A rectangle whose right <= left or bottom <= top is empty; empty results of
// our own operations are normalised to (0, 0, 0, 0) so that equal means equal.
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  static constexpr Rect FromSize(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return {x, y, x + w, y + h};
  }

  constexpr std::int32_t Width() const { return right - left; }
  constexpr std::int32_t Height() const { return bottom - top; }
  constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
  constexpr std::int64_t Area() const {
    return IsEmpty() ? 0 : std::int64_t(Width()) * std::int64_t(Height());
  }

  constexpr bool Contains(std::int32_t x, std::int32_t y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
  constexpr bool Contains(Point p) const { return Contains(p.x, p.y); }
  constexpr bool Contains(const Rect& r) const {
    return r.IsEmpty() || (r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom);
  }

  constexpr void Offset(std::int32_t dx, std::int32_t dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  [[nodiscard]] constexpr Rect Translated(std::int32_t dx, std::int32_t dy) const {
    return {left + dx, top + dy, right + dx, bottom + dy};
  }

  [[nodiscard]] constexpr Rect Intersected(const Rect& other) const {
    Rect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
           std::min(bottom, other.bottom)};
    return r.IsEmpty() ? Rect{} : r;
  }
  constexpr bool Intersects(const Rect& other) const { return !Intersected(other).IsEmpty(); }

  // The smallest rectangle holding both; an empty operand adds nothing.
  [[nodiscard]] constexpr Rect United(const Rect& other) const {
    if (IsEmpty()) return other.IsEmpty() ? Rect{} : other;
    if (other.IsEmpty()) return *this;
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
  }

  // Corners put in order (left <= right, top <= bottom), as GDI does for regions built
  // from two corner points given either way round.
  [[nodiscard]] constexpr Rect Normalized() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  }

  constexpr bool operator==(const Rect&) const = default;
};

}  // namespace gfx
