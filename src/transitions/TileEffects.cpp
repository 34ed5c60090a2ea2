// The Tile family. The grid effects reveal whole cells, so a step draws only its own cells.
//
// Center(Envelop), Increase show and Multi-Box, in their plain form, compose every step in a
// picture of the frame's size (the start picture under the frame, or the whole new frame
// with parts of the start picture copied in) and copy that picture whole. Step by step,
// such a picture differs from what the window already shows only where the old content gives
// way to the new frame: the boxes and the rectangle only ever grow or shrink, and a dot only
// ever puts new pixels on the picture. So these routines draw just that part, straight from
// the new frame, and the window ends every step with exactly the pixels of the full compose
// and copy. Increase show and Multi-Box touch the whole frame at every step, so they draw only
// the steps a present shows (and the last), each with all that the steps before it added.

#include "transitions/TileEffects.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "gfx/Bitmap.h"
#include "gfx/Point.h"
#include "gfx/Rect.h"
#include "gfx/Region.h"
#include "picture/ComPicture.h"
#include "transitions/EffectGeometry.h"
#include "transitions/SurfaceSpans.h"
#include "transitions/TransitionEffects.h"

using effects::CentredRect;
using effects::CentredSteps;
using effects::ForEachPieceOutside;

namespace {

constexpr std::int32_t kBlockGrid = 8;
constexpr std::int32_t kGrid = 20;
constexpr std::int32_t kBoxes = 10;
constexpr std::int32_t kDotCell = 10;
constexpr std::int32_t kDotSize = 3;
constexpr int kDotPasses = 100;
// Fresh dots of a row of cells closer than this are shown together: copying a few dozen
// pixels more is cheaper than another copy.
constexpr std::int32_t kDotGap = 32;

gfx::Rect FrameRect(const CTransitionEffects& fx) { return {0, 0, fx.Width, fx.Height}; }

// Cell (column, row) of a grid whose cells are cw x ch pixels.
void RevealCell(CTransitionEffects& fx, std::int32_t column, std::int32_t row, std::int32_t cw,
                std::int32_t ch) {
  fx.RevealRect(column * cw, row * ch, cw, ch);
}

// The 64 cells of the 8 x 8 grid from the centre outwards: a square spiral from (column 3,
// row 3), first downwards, turning anticlockwise on the screen, with runs of 1, 1, 2, 2, ...
std::array<gfx::Point, kBlockGrid * kBlockGrid> SpiralFromCentre() {
  constexpr std::array<gfx::Point, 4> kTurns{{{0, 1}, {1, 0}, {0, -1}, {-1, 0}}};  // down, right, up, left
  std::array<gfx::Point, kBlockGrid * kBlockGrid> order{};
  gfx::Point cell{3, 3};
  std::size_t n = 0;
  order[n++] = cell;
  for (std::int32_t run = 1, turn = 0; n < order.size(); ++run) {
    for (int twice = 0; twice < 2; ++twice, turn = (turn + 1) % 4) {
      for (std::int32_t k = 0; k < run && n < order.size(); ++k) {
        cell = {cell.x + kTurns[turn].x, cell.y + kTurns[turn].y};
        order[n++] = cell;
      }
    }
  }
  return order;
}

// The 10 x 10 boxes of Multi-Box with half-width i: centres (c (2j + 1), ch (2k + 1)). A row
// of boxes shares its top and bottom, so the boxes come band by band, left to right, and the
// region is built in one pass (unless tall boxes of a narrow frame overlap the next row).
gfx::Region Boxes(const CTransitionEffects& fx, std::int32_t i, std::vector<gfx::Rect>& boxes) {
  const std::int32_t w = fx.Width, h = fx.Height;
  const std::int32_t c = w / kGrid + 1, ch = h / kGrid + 1;
  const std::int32_t v = effects::Scaled(i, h, w);
  boxes.clear();
  for (std::int32_t k = 0; k < kBoxes; ++k) {
    for (std::int32_t j = 0; j < kBoxes; ++j) {
      const gfx::Rect box = gfx::Rect::FromSize(c * (2 * j + 1) - i, ch * (2 * k + 1) - v, 2 * i, 2 * v)
                                .Intersected(FrameRect(fx));
      if (!box.IsEmpty()) boxes.push_back(box);
    }
  }
  return gfx::Region::FromRects(boxes);
}

// One bit per frame pixel: has the new frame reached it? Small enough to stay in the cache
// while a pass walks the frame, unlike the pixels themselves.
class ReachedPixels {
 public:
  ReachedPixels(std::int32_t w, std::int32_t h)
      : stride_(std::size_t(w) / 8 + 2), bits_(stride_ * std::size_t(std::max(h, 0)), 0) {}

  // Marks the pixels of `dot` (inside the frame, at most 3 wide) and tells whether any of
  // them had not been reached before.
  bool Mark(const gfx::Rect& dot) {
    const std::uint32_t ones = (1u << dot.Width()) - 1u;
    const unsigned shift = unsigned(dot.left) % 8;
    bool fresh = false;
    for (std::int32_t y = dot.top; y < dot.bottom; ++y) {
      std::uint8_t* at = bits_.data() + std::size_t(y) * stride_ + std::size_t(dot.left) / 8;
      // Two bytes hold any three bits from any offset; the row has a spare byte at its end.
      std::uint16_t pair;
      std::memcpy(&pair, at, sizeof pair);
      fresh |= ((unsigned(pair) >> shift) & ones) != ones;
      pair = std::uint16_t(pair | (ones << shift));
      std::memcpy(at, &pair, sizeof pair);
    }
    return fresh;
  }

 private:
  std::size_t stride_;
  std::vector<std::uint8_t> bits_;
};

// The fresh dots of Increase show's passes that the window does not show yet, by row of
// cells. Drawn when a present shows the pass (and at the last) a row of cells at a time,
// since the dots of several passes in one row share its cache lines. A pass has a dot in
// every cell, so the cells of a row with fresh dots that lie close together are presented
// as one rectangle, reaching as far as a dot of those cells can, which costs the window
// system less than a rectangle per dot; the rectangle's other pixels show what they showed
// before.
class FreshDots {
 public:
  FreshDots(CTransitionEffects& fx, std::int32_t columns, std::int32_t rows)
      : fx_(fx),
        surface_(fx),
        columns_(columns),
        dots_(std::size_t(rows)),
        fresh_(std::size_t(columns) * std::size_t(rows)) {}

  void Add(std::int32_t column, std::int32_t row, const gfx::Rect& dot) {
    dots_[std::size_t(row)].push_back(dot);
    fresh_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)] = 1;
  }

  void Draw() {
    for (std::size_t row = 0; row < dots_.size(); ++row) {
      if (dots_[row].empty()) continue;
      for (const gfx::Rect& dot : dots_[row]) surface_.Copy(dot);
      dots_[row].clear();
      Present(std::int32_t(row));
    }
  }

 private:
  void Present(std::int32_t row) {
    std::uint8_t* fresh = fresh_.data() + std::size_t(row) * std::size_t(columns_);
    gfx::Rect group;
    for (std::int32_t column = 0; column < columns_; ++column) {
      if (fresh[column] == 0) continue;
      fresh[column] = 0;
      const gfx::Rect reach{column * kDotCell, row * kDotCell, (column + 1) * kDotCell + kDotSize - 1,
                            (row + 1) * kDotCell + kDotSize - 1};
      if (!group.IsEmpty() && reach.left - group.right > kDotGap) {
        fx_.Drawn(group);
        group = {};
      }
      group = group.United(reach);
    }
    if (!group.IsEmpty()) fx_.Drawn(group);
  }

  CTransitionEffects& fx_;
  SurfaceSpans surface_;
  std::int32_t columns_;
  std::vector<std::vector<gfx::Rect>> dots_;
  std::vector<std::uint8_t> fresh_;  // per cell, row by row
};

// Multi-Box's boxes, which only grow (the new frame shows inside them) or only shrink (it
// shows outside them). A step that a present shows (and the last) draws the strips between
// the boxes last drawn and its own, some hundred thin strips.
class BoxFrames {
 public:
  BoxFrames(CTransitionEffects& fx, bool inside)
      : fx_(fx), surface_(fx), inside_(inside), drawn_(inside ? gfx::Region() : gfx::Region(FrameRect(fx))) {}

  // Draws the boxes of half-width i.
  void Draw(std::int32_t i) {
    gfx::Region boxes = Boxes(fx_, i, scratch_);
    const gfx::Region strips = inside_ ? gfx::Region::Combine(boxes, drawn_, gfx::RegionOp::Diff)
                                       : gfx::Region::Combine(drawn_, boxes, gfx::RegionOp::Diff);
    drawn_ = std::move(boxes);
    surface_.Copy(strips);
    fx_.Drawn(strips);
  }

 private:
  CTransitionEffects& fx_;
  SurfaceSpans surface_;
  bool inside_;
  gfx::Region drawn_;  // the boxes last drawn
  std::vector<gfx::Rect> scratch_;
};

// Nothing to reveal, and no aspect to follow.
bool EmptyFrame(const CTransitionEffects& fx) { return fx.Width <= 0 || fx.Height <= 0; }

// The boxes grow from nothing to half-width c - 1, or shrink from c to 1.
void MultiBox(CTransitionEffects& fx, bool fromCentre) {
  if (EmptyFrame(fx)) return;
  const std::int32_t c = fx.Width / kGrid + 1;
  BoxFrames boxes(fx, fromCentre);
  for (std::int32_t n = 0; n < c; ++n) {
    if (n + 1 == c || fx.StepShown(2)) boxes.Draw(fromCentre ? n : c - n);
    if (!fx.EndStep(2)) return;
  }
}

}  // namespace

void Block(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t bw = fx.Width / kBlockGrid + 1, bh = fx.Height / kBlockGrid + 1;
  const auto order = SpiralFromCentre();
  for (std::size_t k = 0; k < order.size(); ++k) {
    const gfx::Point cell = args.a == 0 ? order[k] : order[order.size() - 1 - k];
    RevealCell(fx, cell.x, cell.y, bw, bh);
    if (!fx.EndStep(30)) return;
  }
}

void CenterDiffuse(CTransitionEffects& fx, const EffectArgs&) {
  if (EmptyFrame(fx)) return;
  const std::int32_t w = fx.Width, h = fx.Height;
  gfx::Rect shown;
  for (std::int32_t i = 0; i < CentredSteps(w, h); ++i) {
    const gfx::Rect rect = CentredRect(w, h, i);
    ForEachPieceOutside(rect, shown, [&fx](const gfx::Rect& r) { fx.RevealRect(r); });
    shown = rect;
    if (!fx.EndStep(5)) return;
  }
}

void CenterEnvelop(CTransitionEffects& fx, const EffectArgs&) {
  if (EmptyFrame(fx)) return;
  const std::int32_t w = fx.Width, h = fx.Height;
  // Where the start picture still shows.
  gfx::Rect old = FrameRect(fx);
  for (std::int32_t i = CentredSteps(w, h); i >= 1; --i) {
    const gfx::Rect rect = CentredRect(w, h, i).Intersected(FrameRect(fx));
    ForEachPieceOutside(old, rect, [&fx](const gfx::Rect& r) { fx.RevealRect(r); });
    old = rect;
    if (!fx.EndStep(5)) return;
  }
}

void Checkerboard(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t cw = fx.Width / kGrid + 1, ch = fx.Height / kGrid + 1;
  const bool byColumns = args.a != 0;
  for (int pass = 0; pass < 2; ++pass) {
    const bool backwards = (pass == 0 ? args.b : args.c) != 0;
    for (std::int32_t n = 0; n < kGrid; ++n) {
      const std::int32_t unit = backwards ? kGrid - 1 - n : n;
      // Pass 1 takes the cells whose two grid coordinates have the same parity.
      for (std::int32_t other = (unit + pass) % 2; other < kGrid; other += 2) {
        if (byColumns) {
          RevealCell(fx, unit, other, cw, ch);
        } else {
          RevealCell(fx, other, unit, cw, ch);
        }
      }
      if (!fx.EndStep(20)) return;
    }
  }
}

// Every pass puts one 3 x 3 dot of the new frame at a random place in every 10 x 10 cell of
// the composed picture, then shows the picture. The offsets are drawn cell by cell, column
// by column; the dots are then placed row by row, which walks the frame in memory order: a
// dot only ever puts new pixels on the picture, so the order of the dots in a pass does not
// matter.
//
// The window shows the composed picture at the end of every pass, and a pass changes it only
// under its fresh dots, those with a pixel that the new frame has not yet reached. So only
// the fresh dots are drawn, straight from the new frame (FreshDots).
void IncreaseShow(CTransitionEffects& fx, const EffectArgs&) {
  if (EmptyFrame(fx)) return;
  const std::int32_t w = fx.Width, h = fx.Height;
  const std::int32_t columns = (w + kDotCell - 1) / kDotCell, rows = (h + kDotCell - 1) / kDotCell;
  ReachedPixels reached(w, h);
  FreshDots fresh(fx, columns, rows);
  std::vector<gfx::Point> offsets(std::size_t(columns) * std::size_t(rows));
  for (int pass = 0; pass < kDotPasses; ++pass) {
    for (std::int32_t column = 0; column < columns; ++column) {
      for (std::int32_t row = 0; row < rows; ++row) {
        gfx::Point& offset = offsets[std::size_t(column) * std::size_t(rows) + std::size_t(row)];
        offset.x = fx.Random() % kDotCell;
        offset.y = fx.Random() % kDotCell;
      }
    }
    for (std::int32_t row = 0; row < rows; ++row) {
      for (std::int32_t column = 0; column < columns; ++column) {
        const gfx::Point offset = offsets[std::size_t(column) * std::size_t(rows) + std::size_t(row)];
        const gfx::Rect dot =
            gfx::Rect::FromSize(column * kDotCell + offset.x, row * kDotCell + offset.y, kDotSize, kDotSize)
                .Intersected(FrameRect(fx));
        if (reached.Mark(dot)) fresh.Add(column, row, dot);
      }
    }
    if (pass + 1 == kDotPasses || fx.StepShown(10)) fresh.Draw();
    if (!fx.EndStep(10)) return;
  }
}

void Mosaic(CTransitionEffects& fx, const EffectArgs&) {
  const std::int32_t cw = fx.Width / kGrid + 1, ch = fx.Height / kGrid + 1;
  // Column by column: entry n is column n / 20, row n % 20.
  std::vector<std::int32_t> cells(kGrid * kGrid);
  for (std::size_t n = 0; n < cells.size(); ++n) cells[n] = static_cast<std::int32_t>(n);
  while (!cells.empty()) {
    const std::size_t k = static_cast<std::size_t>(fx.Random()) % cells.size();
    RevealCell(fx, cells[k] / kGrid, cells[k] % kGrid, cw, ch);
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(k));
    if (!fx.EndStep(8)) return;
  }
}

void MultiBoxFromCenter(CTransitionEffects& fx, const EffectArgs&) {
  ScopedSpeed speed(fx, 2);
  MultiBox(fx, true);
}

void MultiBoxToCenter(CTransitionEffects& fx, const EffectArgs&) { MultiBox(fx, false); }

void ZigZag(CTransitionEffects& fx, const EffectArgs& args) {
  ScopedSpeed speed(fx, 2);
  const std::int32_t cw = fx.Width / kGrid + 1, ch = fx.Height / kGrid + 1;
  const bool byColumns = args.a != 0;
  for (std::int32_t n = 0; n < kGrid; ++n) {
    const std::int32_t unit = args.b != 0 ? kGrid - 1 - n : n;
    for (std::int32_t m = 0; m < kGrid; ++m) {
      // The first row or column runs forwards, the next one back, and so on.
      const std::int32_t other = n % 2 == 0 ? m : kGrid - 1 - m;
      if (byColumns) {
        RevealCell(fx, unit, other, cw, ch);
      } else {
        RevealCell(fx, other, unit, cw, ch);
      }
      if (!fx.EndStep(25)) return;
    }
  }
}
