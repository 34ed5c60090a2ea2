// Polygons and ellipses become regions here, one pixel row at a time.
//
// Both shapes are sampled at pixel centres: row y is looked at along the line y + 0.5, pixel
// x at x + 0.5. With integer vertices a centre line never passes through a vertex, so every
// non-horizontal edge either crosses it once or not at all and horizontal edges never count.
// All arithmetic is on integers (coordinates doubled where a half appears), so the result
// does not depend on floating-point rounding; equal rows are merged into bands by the
// builder.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gfx/FloorDiv.h"
#include "gfx/Region.h"
#include "gfx/RegionBuilder.h"

namespace gfx {

namespace {

// Coordinates are kept to 27 bits, as GDI keeps them, which leaves room in 64-bit products.
constexpr std::int64_t kCoordLimit = 1 << 26;

std::int64_t ClampCoord(std::int64_t v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }

std::int64_t CeilDiv(std::int64_t n, std::int64_t d) { return -FloorDiv(-n, d); }

struct Edge {
  std::int64_t x0, y0;  // upper end point
  std::int64_t dx, dy;  // dy > 0
  std::int32_t yBottom;
  int winding;  // +1 when the outline runs downwards here, -1 upwards
};

struct Crossing {
  std::int64_t pixel;  // first pixel whose centre lies on or right of the crossing
  int winding;
};

// The crossing of `e` with the centre line of row y is at X; pixels x with x + 0.5 >= X are
// right of it, that is x >= ceil(X - 0.5). This is the left-edge-in, right-edge-out rule.
std::int64_t FirstPixelRightOf(const Edge& e, std::int64_t y) {
  const std::int64_t n = (2 * e.x0 - 1) * e.dy + (2 * (y - e.y0) + 1) * e.dx;
  return CeilDiv(n, 2 * e.dy);
}

}  // namespace

Region Region::FromPolygon(std::span<const Point> points, FillMode mode) {
  if (points.size() < 3) return {};
  std::vector<Edge> edges;
  edges.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point& a = points[i];
    const Point& b = points[(i + 1) % points.size()];
    const std::int64_t ax = ClampCoord(a.x), ay = ClampCoord(a.y);
    const std::int64_t bx = ClampCoord(b.x), by = ClampCoord(b.y);
    if (ay == by) continue;
    if (ay < by)
      edges.push_back({ax, ay, bx - ax, by - ay, std::int32_t(by), +1});
    else
      edges.push_back({bx, by, ax - bx, ay - by, std::int32_t(ay), -1});
  }
  if (edges.empty()) return {};
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });

  std::int32_t yEnd = INT32_MIN;
  for (const Edge& e : edges) yEnd = std::max(yEnd, e.yBottom);

  RegionBuilder builder;
  std::vector<const Edge*> active;
  std::vector<Crossing> crossings;
  std::vector<std::int32_t> spans;
  std::size_t next = 0;
  for (std::int32_t y = std::int32_t(edges.front().y0); y < yEnd; ++y) {
    while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
    std::erase_if(active, [y](const Edge* e) { return e->yBottom <= y; });
    if (active.empty()) {
      if (next < edges.size()) y = std::int32_t(edges[next].y0) - 1;
      continue;
    }
    crossings.clear();
    for (const Edge* e : active) crossings.push_back({FirstPixelRightOf(*e, y), e->winding});
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& l, const Crossing& r) { return l.pixel < r.pixel; });

    // The pixel state changes only where crossings land; all crossings on one pixel
    // boundary count together, so zero-width pieces vanish.
    spans.clear();
    int winding = 0;
    bool inside = false;
    for (std::size_t i = 0; i < crossings.size();) {
      const std::int64_t x = crossings[i].pixel;
      for (; i < crossings.size() && crossings[i].pixel == x; ++i) winding += crossings[i].winding;
      const bool now = mode == FillMode::Winding ? winding != 0 : (winding & 1) != 0;
      if (now != inside) {
        spans.push_back(std::int32_t(x));
        inside = now;
      }
    }
    builder.AddBand(y, y + 1, spans);
  }
  return builder.Finish();
}

namespace {

// Is the centre offset (u, v), in half pixels from the ellipse's centre, inside the ellipse
// with axes w and h (in pixels)? The test is u^2 h^2 + v^2 w^2 <= w^2 h^2.
bool InsideEllipse(std::int64_t u, std::int64_t v, std::int64_t w, std::int64_t h) {
  if (w * h <= (std::int64_t(1) << 31)) return u * u * h * h + v * v * w * w <= w * w * h * h;
  const double du = double(u) / double(w), dv = double(v) / double(h);
  return du * du + dv * dv <= 1.0;
}

}  // namespace

Region Region::FromEllipse(const Rect& bounds) {
  const Rect r = bounds.Normalized();
  if (r.IsEmpty()) return {};
  const std::int64_t left = ClampCoord(r.left), right = ClampCoord(r.right);
  const std::int64_t top = ClampCoord(r.top), bottom = ClampCoord(r.bottom);
  const std::int64_t w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return {};

  RegionBuilder builder;
  std::int32_t span[2];
  for (std::int64_t y = top; y < bottom; ++y) {
    // u = 2x + 1 - (left + right) and v = 2y + 1 - (top + bottom): twice the offset of the
    // pixel centre from the ellipse's centre.
    const std::int64_t v = 2 * y + 1 - (top + bottom);
    std::int64_t u = std::int64_t(
        double(w) * std::sqrt(std::max(0.0, 1.0 - double(v) * double(v) / (double(h) * double(h)))));
    while (u > 0 && !InsideEllipse(u, v, w, h)) --u;
    while (InsideEllipse(u + 1, v, w, h)) ++u;
    if (!InsideEllipse(u, v, w, h)) continue;
    // Pixels with |2x + 1 - (left + right)| <= u.
    const std::int64_t first = CeilDiv(left + right - 1 - u, 2);
    const std::int64_t last = FloorDiv(left + right - 1 + u, 2);
    if (first > last) continue;
    span[0] = std::int32_t(first);
    span[1] = std::int32_t(last + 1);
    builder.AddBand(std::int32_t(y), std::int32_t(y + 1), span, 2);
  }
  return builder.Finish();
}

}  // namespace gfx
