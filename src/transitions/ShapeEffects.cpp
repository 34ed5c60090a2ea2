// The Shape family. Each step builds its shape as a region (polygons filled with the winding
// rule, rectangles, ellipses) and shows the frame through it. The shapes only grow, or the
// frame minus a shape that shrinks, or a sweep that adds a sliver a step: RegionSteps copies
// only the sliver a step adds, which is what keeps a 1-millisecond step of a full-screen
// sweep cheap.
//
// Centres: the cross, diamond and fan turn about (w / 2 + 1, h / 2 + 1), the ellipses about
// (w / 2, h / 2). A product divided by w or h is truncated; an empty frame divides by nothing.

#include "transitions/ShapeEffects.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "transitions/EffectGeometry.h"
#include "transitions/TransitionEffects.h"

using effects::Minus;
using effects::Or;
using effects::Polygon;
using effects::Scaled;

namespace {

// The sweeps and the fan move their points 2 pixels a step.
constexpr std::int32_t kEdgeStep = 2;

gfx::Point OffCentre(const CTransitionEffects& fx) { return {fx.Width / 2 + 1, fx.Height / 2 + 1}; }

// A random coordinate strictly inside 0..extent for the random pivot and centre: rand modulo
// (extent - 1), plus 1. A frame 1 pixel wide or high has no such point; the coordinate is then
// the middle, extent / 2, and the random value is drawn all the same.
std::int32_t RandomInside(CTransitionEffects& fx, std::int32_t extent) {
  const int value = fx.Random();
  return extent >= 2 ? value % (extent - 1) + 1 : extent / 2;
}

// ---- growing and shrinking shapes

// `shape`(i) for i from `first` up to, not including, `end`.
template <typename Shape>
void Grow(CTransitionEffects& fx, RegionSteps& steps, std::int32_t first, std::int32_t end, Shape&& shape) {
  for (std::int32_t i = first; i < end; ++i) {
    if (steps.Wanted(2, i + 1 == end)) steps.Reveal(shape(i));
    if (!fx.EndStep(2)) return;
  }
}

// The frame minus `shape`(i) for i from `largest` down to 0.
template <typename Shape>
void Shrink(CTransitionEffects& fx, RegionSteps& steps, std::int32_t largest, Shape&& shape) {
  for (std::int32_t i = largest; i >= 0; --i) {
    if (steps.Wanted(2, i == 0)) steps.Reveal(Minus(steps.Frame(), shape(i)));
    if (!fx.EndStep(2)) return;
  }
}

// ---- circle sweep

gfx::Point SweepPivot(CTransitionEffects& fx, std::int32_t pivot) {
  const std::int32_t w = fx.Width, h = fx.Height;
  switch (pivot) {
    case Pivot::kLeftBottom:
      return {0, h};
    case Pivot::kLeftTop:
      return {0, 0};
    case Pivot::kRightBottom:
      return {w, h};
    case Pivot::kRightTop:
      return {w, 0};
    case Pivot::kRandom: {
      const std::int32_t y = RandomInside(fx, h);
      return {RandomInside(fx, w), y};
    }
    default:
      return {w / 2, h / 2};
  }
}

// The polygon of a sweep phase: the pivot, the corners passed so far, the moving point.
struct SweepOutline {
  gfx::Point points[6];
  std::size_t count = 0;
};

SweepOutline SweepPolygon(gfx::Point pivot, std::int32_t phase, std::int32_t m, std::int32_t w,
                          std::int32_t h) {
  switch (phase) {
    case 0:
      return {{pivot, {w, h}, {w, m}}, 3};
    case 1:
      return {{pivot, {w, h}, {w, 0}, {m, 0}}, 4};
    case 2:
      return {{pivot, {w, h}, {w, 0}, {0, 0}, {0, m}}, 5};
    default:
      return {{pivot, {w, h}, {w, 0}, {0, 0}, {0, h}, {m, h}}, 6};
  }
}

// ---- fan

// The four blades as one outline that returns to the centre between them. All four turn the
// same way round, so their windings add up and the outline's region is their union.
gfx::Region FanBlades(bool anticlockwise, bool fromCorners, const CTransitionEffects& fx, std::int32_t t,
                      std::int32_t v) {
  const std::int32_t w = fx.Width, h = fx.Height;
  const gfx::Point centre = OffCentre(fx);
  const std::int32_t cx = centre.x, cy = centre.y;
  std::vector<gfx::Point> outline;
  outline.reserve(16);
  auto blade = [&](std::initializer_list<gfx::Point> edge) {
    outline.push_back({cx, cy});
    outline.insert(outline.end(), edge);
  };
  if (!anticlockwise && !fromCorners) {
    blade({{cx, 0}, {cx + t, 0}});
    blade({{0, cy}, {0, cy - v}});
    blade({{cx, h}, {cx - t, h}});
    blade({{w, cy}, {w, cy + v}});
  } else if (!anticlockwise) {
    blade({{cx, 0}, {w, 0}, {w, v}});
    blade({{0, cy}, {0, 0}, {t, 0}});
    blade({{cx, h}, {0, h}, {0, h - v}});
    blade({{w, cy}, {w, h}, {w - t, h}});
  } else if (!fromCorners) {
    blade({{w, cy}, {w, cy - v}});
    blade({{cx, 0}, {cx - t, 0}});
    blade({{0, cy}, {0, cy + v}});
    blade({{cx, h}, {cx + t, h}});
  } else {
    blade({{w, cy}, {w, 0}, {w - t, 0}});
    blade({{cx, 0}, {0, 0}, {0, v}});
    blade({{0, cy}, {0, h}, {t, h}});
    blade({{cx, h}, {w, h}, {w, h - v}});
  }
  return gfx::Region::FromPolygon(outline, gfx::FillMode::Winding);
}

}  // namespace

RegionSteps::RegionSteps(CTransitionEffects& fx) : fx_(fx), frame_(gfx::Rect{0, 0, fx.Width, fx.Height}) {}

bool RegionSteps::Wanted(std::uint32_t delay, bool last) const {
  return !FrameShown() && (last || fx_.StepShown(delay));
}

void RegionSteps::Reveal(gfx::Region region) {
  if (!frame_.BoundingBox().Contains(region.BoundingBox()))
    region = gfx::Region::Combine(region, frame_, gfx::RegionOp::And);
  // Piece by piece: the engine keeps a list of rectangles, where a region would be united
  // with everything else the step drew.
  const gfx::Region added = Minus(region, previous_);
  for (const gfx::Rect& r : added) fx_.RevealRect(r);
  previous_ = std::move(region);
}

void CircleSweep(CTransitionEffects& fx, const EffectArgs& args) {
  ScopedSpeed speed(fx, kEdgeStep);
  const std::int32_t w = fx.Width, h = fx.Height;
  const gfx::Point pivot = SweepPivot(fx, args.a);
  std::int32_t phase = args.b;
  std::int32_t m = h;
  RegionSteps steps(fx);
  for (;;) {
    const SweepOutline outline = SweepPolygon(pivot, phase, m, w, h);
    const std::int32_t before = phase;
    switch (phase) {
      case 0:
        m -= kEdgeStep;
        if (m < 0) {
          phase = 1;
          m = w;
        }
        break;
      case 1:
        m -= kEdgeStep;
        if (m < 0) {
          phase = 2;
          m = 0;
        }
        break;
      case 2:
        m += kEdgeStep;
        if (m > h) {
          phase = 3;
          m = 0;
        }
        break;
      default:
        m += kEdgeStep;
        if (m > w) phase = ShapeArgs::kSweepDone;
        break;
    }
    // The step that reaches the end shows nothing of its own: the closing copy follows.
    if ((phase != before && phase == args.c) || phase == ShapeArgs::kSweepDone) return;
    // The closing copy shows the frame whole after the last step.
    if (steps.Wanted(1))
      steps.Reveal(
          gfx::Region::FromPolygon(std::span(outline.points, outline.count), gfx::FillMode::Winding));
    if (!fx.EndStep(1)) return;
  }
}

void CrossWipe(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t w = fx.Width, h = fx.Height;
  const gfx::Point c = OffCentre(fx);
  auto cross = [&](std::int32_t i) {
    const std::int32_t v = Scaled(i, h, w);
    return Or(gfx::Region(gfx::Rect{c.x - i, 0, c.x + i, h}), gfx::Region(gfx::Rect{0, c.y - v, w, c.y + v}));
  };
  RegionSteps steps(fx);
  if (args.a == ShapeArgs::kShrink) {
    Shrink(fx, steps, c.x, cross);
  } else {
    Grow(fx, steps, 0, c.x, cross);
  }
}

void DiamondWipe(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t w = fx.Width, h = fx.Height;
  const gfx::Point c = OffCentre(fx);
  auto diamond = [&](std::int32_t i) {
    const std::int32_t v = Scaled(i, h, w);
    return Polygon({{c.x - i, c.y}, {c.x, c.y + v}, {c.x + i, c.y}, {c.x, c.y - v}});
  };
  RegionSteps steps(fx);
  if (args.a == ShapeArgs::kShrink) {
    Shrink(fx, steps, w, diamond);
  } else {
    Grow(fx, steps, 0, w, diamond);
  }
}

void EllipseWipe(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t w = fx.Width, h = fx.Height;
  RegionSteps steps(fx);
  if (args.a == ShapeArgs::kRandomCentre) {
    const std::int32_t y0 = RandomInside(fx, h);
    const std::int32_t x0 = RandomInside(fx, w);
    const auto n = static_cast<std::int32_t>(std::sqrt(double(w) * w + double(h) * h));
    Grow(fx, steps, 1, n, [&](std::int32_t i) {
      return gfx::Region::FromEllipse({x0 - i, y0 - i, x0 + i, y0 + i});
    });
    return;
  }
  // The ellipse keeps the frame's aspect: its longer half-axis grows faster.
  const std::int32_t a = w / 2, b = h / 2;
  auto ellipse = [&](std::int32_t i) {
    if (w < h) {
      const std::int32_t v = Scaled(h, i, w);
      return gfx::Region::FromEllipse({a - i, b - v, a + i, b + v});
    }
    const std::int32_t v = Scaled(w, i, h);
    return gfx::Region::FromEllipse({a - v, b - i, a + v, b + i});
  };
  if (args.a == ShapeArgs::kShrink) {
    Shrink(fx, steps, w < h ? a : b, ellipse);
  } else {
    const auto n = static_cast<std::int32_t>(std::sqrt(double(a) * a + double(b) * b));
    Grow(fx, steps, 1, n + 2, ellipse);
  }
}

void FanWipe(CTransitionEffects& fx, const EffectArgs& args) {
  ScopedSpeed speed(fx, kEdgeStep);
  const bool anticlockwise = args.a == ShapeArgs::kAnticlockwise;
  const std::int32_t cx = OffCentre(fx).x;
  RegionSteps steps(fx);
  // The blades run from the edges' midpoints to the corners, then on to the next midpoints.
  bool fromCorners = false;
  std::int32_t t = 1;
  for (;;) {
    const std::int32_t used = t;
    const bool stepFromCorners = fromCorners;
    const std::int32_t v = Scaled(t, fx.Height, fx.Width) + 1;
    t += kEdgeStep;
    const bool halfwayEnds = !fromCorners && t > cx;
    if (halfwayEnds) {
      fromCorners = true;
      t = 0;
    } else if (fromCorners && used > cx) {
      return;
    }
    // Within each half of the turn the blades only widen, so a step no present shows is left
    // for the next one drawn. The first half's last step is drawn: the second half's blades
    // do not hold all of its pixels. The closing copy follows the last step.
    if (steps.Wanted(2, halfwayEnds)) steps.Reveal(FanBlades(anticlockwise, stepFromCorners, fx, used, v));
    if (!fx.EndStep(2)) return;
  }
}
