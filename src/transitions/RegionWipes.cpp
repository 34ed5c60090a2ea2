// Region wipes. A vertical leg of a triangle is trunc(t * h / w) for a horizontal leg t, taken
// as the exact quotient: a ratio rounded to any finite precision can come out a pixel short
// at t = w (7 x 59 is such a frame), and then the two half-frame triangles of the wipes to the
// corners would leave a line of the new frame showing along the diagonal in their first step.
//
// Every step builds its region and RegionSteps (ShapeEffects.h) copies only what it adds;
// Multi-Wipe builds the triangle of one grid cell and copies what it adds in every cell
// (GridSliver).

#include "transitions/RegionWipes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "gfx/Region.h"
#include "picture/ComPicture.h"
#include "transitions/EffectGeometry.h"
#include "transitions/ShapeEffects.h"
#include "transitions/SurfaceSpans.h"
#include "transitions/TransitionEffects.h"

using effects::Minus;
using effects::Or;
using effects::Polygon;

namespace {

constexpr std::int32_t kStep = 2;

// The right triangle with its right angle at `corner` and legs t (along x) and v (along y),
// both running into the frame from that corner.
gfx::Region CornerTriangle(std::int32_t corner, std::int32_t t, std::int32_t v, std::int32_t w,
                           std::int32_t h) {
  const bool right = (corner & (Corner::kRightTop | Corner::kRightBottom)) != 0;
  const bool bottom = (corner & (Corner::kLeftBottom | Corner::kRightBottom)) != 0;
  const std::int32_t x = right ? w : 0, y = bottom ? h : 0;
  const std::int32_t dx = right ? -t : t, dy = bottom ? -v : v;
  return Polygon({{x, y}, {x + dx, y}, {x, y + dy}});
}

// The union of the triangles at the corners named in `corners`.
gfx::Region CornerTriangles(std::int32_t corners, std::int32_t t, std::int32_t w, std::int32_t h) {
  const std::int32_t v = effects::Scaled(t, h, w);
  gfx::Region all;
  for (std::int32_t corner : {Corner::kLeftTop, Corner::kRightTop, Corner::kLeftBottom, Corner::kRightBottom})
    if ((corners & corner) != 0) all = Or(all, CornerTriangle(corner, t, v, w, h));
  return all;
}

// ---- wedge

// What tells the four wedge wipes apart besides their polygons: the wedge's half-width
// limit, and where the sweeping line of the middle phase starts, ends and which way it runs.
struct WedgeSide {
  bool acrossX;    // the wedge opens on a top or bottom edge: its half-width runs along x
  bool lineForth;  // the middle phase's line runs from 0 up to the far edge
};

WedgeSide SideOf(std::int32_t side) {
  switch (side) {
    case RegionWipeArgs::kFromRight:
      return {false, false};
    case RegionWipeArgs::kFromLeft:
      return {false, true};
    case RegionWipeArgs::kFromBottom:
      return {true, false};
    default:
      return {true, true};
  }
}

// Phase 1: the wedge opening from the edge, half-width (or half-height) c.
gfx::Region OpeningWedge(std::int32_t side, std::int32_t c, gfx::Point p, std::int32_t w, std::int32_t h) {
  switch (side) {
    case RegionWipeArgs::kFromRight:
      return Polygon({{w, p.y + c}, p, {w, p.y - c}});
    case RegionWipeArgs::kFromLeft:
      return Polygon({{0, p.y - c}, {0, p.y + c}, p});
    case RegionWipeArgs::kFromBottom:
      return Polygon({{p.x - c, h}, p, {p.x + c, h}});
    default:
      return Polygon({{p.x + c, 0}, p, {p.x - c, 0}});
  }
}

// Phase 2: everything on the far side of the line at c, plus the triangle from the line to
// the centre.
gfx::Region SweptSide(std::int32_t side, std::int32_t c, gfx::Point p, std::int32_t w, std::int32_t h) {
  switch (side) {
    case RegionWipeArgs::kFromRight:
      return Polygon({{c, 0}, p, {c, h}, {w, h}, {w, 0}});
    case RegionWipeArgs::kFromLeft:
      return Polygon({{c, 0}, {0, 0}, {0, h}, {c, h}, p});
    case RegionWipeArgs::kFromBottom:
      return Polygon({{0, c}, p, {w, c}, {w, h}, {0, h}});
    default:
      return Polygon({{0, c}, p, {w, c}, {w, 0}, {0, 0}});
  }
}

// Phase 3: the wedge still closing at the opposite edge, which the frame shows all but.
gfx::Region ClosingWedge(std::int32_t side, std::int32_t c, gfx::Point p, std::int32_t w, std::int32_t h) {
  switch (side) {
    case RegionWipeArgs::kFromRight:
      return Polygon({{0, p.y - c}, p, {0, p.y + c}});
    case RegionWipeArgs::kFromLeft:
      return Polygon({{w, p.y - c}, p, {w, p.y + c}});
    case RegionWipeArgs::kFromBottom:
      return Polygon({{p.x - c, 0}, p, {p.x + c, 0}});
    default:
      return Polygon({{p.x - c, h}, p, {p.x + c, h}});
  }
}

}  // namespace

void DiagonalWipe(CTransitionEffects& fx, const EffectArgs& args) {
  ScopedSpeed speed(fx, kStep);
  const std::int32_t w = fx.Width, h = fx.Height, corners = args.a;
  RegionSteps steps(fx);
  if (args.b == RegionWipeArgs::kToCorners) {
    for (std::int32_t t = w; t > 0; t -= kStep) {
      if (steps.Wanted(2, t <= kStep)) steps.Reveal(Minus(steps.Frame(), CornerTriangles(corners, t, w, h)));
      if (!fx.EndStep(2)) return;
    }
    return;
  }
  // One triangle runs until its hypotenuse has left the frame; two meet halfway.
  const bool single = std::popcount(static_cast<std::uint32_t>(corners)) == 1;
  const std::int32_t end = single ? 2 * w : w;
  for (std::int32_t t = 0; t < end; t += kStep) {
    if (steps.Wanted(2, t + kStep >= end)) steps.Reveal(CornerTriangles(corners, t, w, h));
    if (!fx.EndStep(2)) return;
  }
}

// Each cell shows its own triangle and nothing else. A triangle reaching past its cell (t
// above cw, or a leg above ch) lies there inside the next cell's triangle, which starts
// further on by a whole cell: a point a/t + b/v <= 1 from its own corner is
// a/t + b/v <= 1 - cw/t from the next one, strictly inside. Cell edges lie between pixel
// centres, so the pixels agree too: the union of the hundred triangles is the one triangle
// cut to its cell, repeated over the grid. A step therefore adds the same sliver to every
// cell: a thin diagonal, a span or two on each of its rows.
//
// GridSliver keeps, per cell row, the span already drawn. A step that a present shows (and
// the last) takes the spans its triangle covers and copies what lies outside the drawn ones
// straight into the window's surface, down the frame row by row, and presents them,
// per cell, as their extent over groups of rows: a few hundred rectangles where the exact
// shape would be ten thousand. Steps of a millisecond that each drew would pull the
// hundred cells' cache lines through memory for pictures nobody sees.
class GridSliver {
 public:
  // `cell` is a cell in its own coordinates; `first` is where the grid's first cell puts them.
  GridSliver(CTransitionEffects& fx, const gfx::Rect& cell, gfx::Point first, std::int32_t cw,
             std::int32_t ch)
      : fx_(fx),
        spans_(fx),
        cell_(cell),
        first_(first),
        cw_(cw),
        ch_(ch),
        shown_(std::size_t(std::max(0, cell.Height()))),
        drawn_(shown_.size()) {}

  // Draws and reports, in every cell, what `shape` covers of the cell and was not drawn yet:
  // a shape in cell coordinates that holds the last one's (a span per row, as a triangle has).
  void Draw(const gfx::Region& shape) {
    std::fill(shown_.begin(), shown_.end(), Span{});
    for (const gfx::Rect& r : shape) {
      const gfx::Rect part = r.Intersected(cell_);
      for (std::int32_t y = part.top; y < part.bottom; ++y)
        shown_[std::size_t(y - cell_.top)] = {part.left, part.right};
    }
    added_.clear();
    for (std::size_t row = 0; row < shown_.size(); ++row) {
      AddOutside(row, shown_[row], drawn_[row]);
      drawn_[row] = shown_[row];
    }
    if (added_.empty() || spans_.Visible().IsEmpty()) return;
    Copy();
    Present();
  }

 private:
  static constexpr std::int32_t kCells = 10;
  static constexpr std::int32_t kRowGroup = 16;

  struct Span {
    std::int32_t from = 0, to = 0;
  };
  // A span of a cell row (cell coordinates) to draw.
  struct Piece {
    std::int32_t y, from, to;
  };

  // The part of `now` outside `before`: up to two pieces, left first.
  void AddOutside(std::size_t row, Span now, Span before) {
    const std::int32_t y = cell_.top + std::int32_t(row);
    if (now.from >= now.to) return;
    if (before.from >= before.to || before.to <= now.from || before.from >= now.to) {
      added_.push_back({y, now.from, now.to});
      return;
    }
    if (now.from < before.from) added_.push_back({y, now.from, before.from});
    if (before.to < now.to) added_.push_back({y, before.to, now.to});
  }

  void Copy() {
    for (std::int32_t k = 0; k < kCells; ++k) {
      for (const Piece& p : added_)
        spans_.CopyRepeated(p.y + first_.y + ch_ * k, p.from + first_.x, p.to + first_.x, cw_, kCells);
    }
  }

  // The added pieces' extent over each group of kRowGroup rows, repeated in every cell.
  void Present() {
    const std::int32_t firstRow = added_.front().y;
    groups_.assign(std::size_t((added_.back().y - firstRow) / kRowGroup + 1), gfx::Rect{});
    for (const Piece& p : added_) {
      gfx::Rect& group = groups_[std::size_t((p.y - firstRow) / kRowGroup)];
      group = group.United({p.from, p.y, p.to, p.y + 1});
    }
    pieces_.clear();
    for (std::int32_t k = 0; k < kCells; ++k)
      for (const gfx::Rect& g : groups_)
        for (std::int32_t i = 0; i < kCells; ++i) {
          const gfx::Rect piece =
              g.Translated(first_.x + cw_ * i, first_.y + ch_ * k).Intersected(spans_.Visible());
          if (!piece.IsEmpty()) pieces_.push_back(piece);
        }
    fx_.Drawn(gfx::Region::FromRects(pieces_));
  }

  CTransitionEffects& fx_;
  SurfaceSpans spans_;
  gfx::Rect cell_;
  gfx::Point first_;
  std::int32_t cw_, ch_;
  std::vector<Span> shown_, drawn_;  // per cell row
  std::vector<Piece> added_;
  std::vector<gfx::Rect> groups_, pieces_;
};

void MultiWipe(CTransitionEffects& fx, const EffectArgs& args) {
  ScopedSpeed speed(fx, kStep);
  const std::int32_t w = fx.Width, h = fx.Height;
  const std::int32_t cw = w / 10 + 1, ch = h / 10 + 1;
  const bool right = (args.a & (Corner::kRightTop | Corner::kRightBottom)) != 0;
  const bool bottom = (args.a & (Corner::kLeftBottom | Corner::kRightBottom)) != 0;
  // The cell of a triangle whose corner is at the origin, and the first grid point: x = cw i
  // for i = 0..9 from the left corners, 1..10 from the right ones; y likewise.
  const gfx::Rect cell{right ? -cw : 0, bottom ? -ch : 0, right ? 0 : cw, bottom ? 0 : ch};
  GridSliver grid(fx, cell, {right ? cw : 0, bottom ? ch : 0}, cw, ch);
  for (std::int32_t t = 0; t < 2 * cw; t += kStep) {
    if (t + kStep >= 2 * cw || fx.StepShown(1))
      grid.Draw(CornerTriangle(args.a, t, effects::Scaled(t, h, w), 0, 0));
    if (!fx.EndStep(1)) return;
  }
}

void WedgeWipe(CTransitionEffects& fx, const EffectArgs& args) {
  ScopedSpeed speed(fx, kStep);
  const std::int32_t w = fx.Width, h = fx.Height, side = args.a;
  const gfx::Point centre{w / 2 + 1, h / 2 + 1};
  const WedgeSide shape = SideOf(side);
  const std::int32_t half = shape.acrossX ? centre.x : centre.y;
  const std::int32_t across = shape.acrossX ? h : w;
  RegionSteps steps(fx);
  auto show = [&](auto region) {
    // The wedge opens, sweeps and closes: a region holds only part of the one before, so
    // every step is drawn.
    if (!steps.FrameShown()) steps.Reveal(region());
    return fx.EndStep(2);
  };
  for (std::int32_t c = 1; c <= half; c += kStep)
    if (!show([&] { return OpeningWedge(side, c, centre, w, h); })) return;
  const std::int32_t lineStep = shape.lineForth ? kStep : -kStep;
  for (std::int32_t c = shape.lineForth ? 0 : across; shape.lineForth ? c <= across : c >= 0; c += lineStep)
    if (!show([&] { return SweptSide(side, c, centre, w, h); })) return;
  for (std::int32_t c = half; c >= 0; c -= kStep)
    if (!show([&] { return Minus(steps.Frame(), ClosingWedge(side, c, centre, w, h)); })) return;
}
