#pragma once
// Small arithmetic and region helpers the effect families share.

#include <cstdint>
#include <initializer_list>
#include <span>

#include "gfx/Point.h"
#include "gfx/Rect.h"
#include "gfx/Region.h"

namespace effects {

// The sides and axes of the effects that sweep lines across the frame. A side names where
// the front moves: down and right start at the top and left edges, left and up at the others.
struct LineSides {
  static constexpr std::int32_t kDown = 0;
  static constexpr std::int32_t kLeft = 1;
  static constexpr std::int32_t kRight = 2;
  static constexpr std::int32_t kUp = 3;
  static constexpr std::int32_t kRows = 0;
  static constexpr std::int32_t kColumns = 1;
};

// Whether a front moving to `side` sweeps rows (down, up) rather than columns.
inline bool SweepsRows(std::int32_t side) { return side == LineSides::kDown || side == LineSides::kUp; }
// Whether a front moving to `side` starts at the top or left edge.
inline bool StartsAtTopLeft(std::int32_t side) {
  return side == LineSides::kDown || side == LineSides::kRight;
}
// The pixel lines from..from + count - 1 across the whole of a w x h frame.
inline gfx::Rect Lines(std::int32_t w, std::int32_t h, bool rows, std::int32_t from, std::int32_t count) {
  return rows ? gfx::Rect::FromSize(0, from, w, count) : gfx::Rect::FromSize(from, 0, count, h);
}

// trunc(t * num / den) in 64 bits: an extent that follows the frame's aspect. 0 when den is 0.
inline std::int32_t Scaled(std::int32_t t, std::int32_t num, std::int32_t den) {
  return den != 0 ? static_cast<std::int32_t>(std::int64_t(t) * num / den) : 0;
}

// The rectangle centred on a w x h frame that is i from its centre along the frame's shorter
// side (x when the frame is square) and follows the frame's aspect along the longer one.
inline gfx::Rect CentredRect(std::int32_t w, std::int32_t h, std::int32_t i) {
  const std::int32_t hw = w < h ? i : Scaled(i, w, h);
  const std::int32_t hh = w < h ? Scaled(i, h, w) : i;
  return {w / 2 - hw, h / 2 - hh, w / 2 + hw, h / 2 + hh};
}

// How far CentredRect grows: half the shorter side.
inline std::int32_t CentredSteps(std::int32_t w, std::int32_t h) { return w < h ? w / 2 : h / 2; }

// The rectangle at a corner of a w x h frame that is t long along the frame's shorter side
// (the width when the frame is square) and follows the frame's aspect along the other.
inline gfx::Rect CornerRect(std::int32_t w, std::int32_t h, std::int32_t t, bool right, bool bottom) {
  const bool byHeight = h < w;
  const std::int32_t width = byHeight ? Scaled(t, w, h) : t;
  const std::int32_t height = byHeight ? t : Scaled(t, h, w);
  return gfx::Rect::FromSize(right ? w - width : 0, bottom ? h - height : 0, width, height);
}

// How far CornerRect grows: the shorter side.
inline std::int32_t CornerSteps(std::int32_t w, std::int32_t h) { return h < w ? h : w; }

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
