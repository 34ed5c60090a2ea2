#pragma once
// Small arithmetic and region helpers the effect families share.

#include <cstdint>
#include <initializer_list>
#include <span>

#include "gfx/Point.h"
#include "gfx/Rect.h"
#include "gfx/Region.h"

namespace effects {

// trunc(t * num / den) in 64 bits: an extent that follows the frame's aspect. 0 when den is 0.
inline std::int32_t Scaled(std::int32_t t, std::int32_t num, std::int32_t den) {
  return den != 0 ? static_cast<std::int32_t>(std::int64_t(t) * num / den) : 0;
}

// A polygon filled with the winding rule.
inline gfx::Region Polygon(std::initializer_list<gfx::Point> points) {
  return gfx::Region::FromPolygon(std::span(points.begin(), points.size()), gfx::FillMode::Winding);
}

inline gfx::Region Or(const gfx::Region& a, const gfx::Region& b) {
  return gfx::Region::Combine(a, b, gfx::RegionOp::Or);
}

inline gfx::Region Minus(const gfx::Region& a, const gfx::Region& b) {
  return gfx::Region::Combine(a, b, gfx::RegionOp::Diff);
}

// Calls `fn` with each of the up to four rectangles that make up `outer` without `inner`:
// the bands above and below the overlap, then the pieces left and right of it.
template <typename Fn>
void ForEachPieceOutside(const gfx::Rect& outer, const gfx::Rect& inner, Fn&& fn) {
  if (outer.IsEmpty()) return;
  const gfx::Rect hole = outer.Intersected(inner);
  if (hole.IsEmpty()) {
    fn(outer);
    return;
  }
  const gfx::Rect pieces[] = {{outer.left, outer.top, outer.right, hole.top},
                              {outer.left, hole.bottom, outer.right, outer.bottom},
                              {outer.left, hole.top, hole.left, hole.bottom},
                              {hole.right, hole.top, outer.right, hole.bottom}};
  for (const gfx::Rect& piece : pieces)
    if (!piece.IsEmpty()) fn(piece);
}

}  // namespace effects
