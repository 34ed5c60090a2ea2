/*
 * Checks the tile-style transition members (the block spiral, checkerboards, zig-zag snakes,
 * mosaic, and the composed centre, random-spot and multi-box effects) by playing each one on a
 * TransitionStage and comparing the result with an expectation built here. Members that reveal
 * cells in an order are compared as cumulative pixel masks, which GridSteps builds from per-step
 * cell lists on a grid whose cell size follows the frame size. The composed members are compared
 * frame by frame against LiteralComposed, which redraws every step whole with BitBlt. Further
 * tests pin step counts, delays, the speed seen during a run, and what an early stop leaves shown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/BitBlt.h"
#include "gfx/Bitmap.h"
#include "gfx/Point.h"
#include "transitions/EffectCatalogue.h"
#include "transitions/TransitionStage.h"

namespace {

using zt::All;
using zt::Describe;
using zt::Mask;
using zt::Pixels;
using zt::Size;
using zt::TransitionStage;

// Which pixels of a w x h frame the given cells of a grid of cw x ch cells cover.
Mask CellMask(Size size, int cw, int ch, const std::vector<gfx::Point>& cells) {
  // One flag per pixel, in row-major order at y * w + x, and every pixel starts hidden.
  Mask mask(std::size_t(size.w * size.h), false);
  // Cells are clamped to the frame with std::min, so a cell lying wholly past the right or bottom
  // edge marks nothing, and a partial last cell marks only its visible pixels.
  for (gfx::Point cell : cells)
    for (int y = cell.y * ch; y < std::min(size.h, (cell.y + 1) * ch); ++y)
      for (int x = cell.x * cw; x < std::min(size.w, (cell.x + 1) * cw); ++x)
        mask[std::size_t(y * size.w + x)] = true;
  return mask;
}

// The masks after each step when step k reveals steps[k], on the grid of `cells` per side.
std::vector<Mask> GridSteps(Size size, int cells, const std::vector<std::vector<gfx::Point>>& steps) {
  // Cell sizes always round up by one: on 45 x 33 with 8 cells, cw = 45 / 8 + 1 = 6 and ch = 33 /
  // 8 + 1 = 5, so the grid spans 48 x 40 and overhangs the frame. An exact multiple overhangs too:
  // 40 wide with 20 cells gives cw 3.
  const int cw = size.w / cells + 1, ch = size.h / cells + 1;
  std::vector<Mask> out;
  std::vector<gfx::Point> shown;
  for (const auto& step : steps) {
    // Cells accumulate, so each mask holds everything revealed up to and including that step, not
    // just that step's own cells.
    shown.insert(shown.end(), step.begin(), step.end());
    out.push_back(CellMask(size, cw, ch, shown));
  }
  return out;
}

// The numbering of Block from center: row by row, column by column.
constexpr int kSpiral[8][8] = {
    {43, 42, 41, 40, 39, 38, 37, 64}, {44, 21, 20, 19, 18, 17, 36, 63}, {45, 22, 7, 6, 5, 16, 35, 62},
    {46, 23, 8, 1, 4, 15, 34, 61},    {47, 24, 9, 2, 3, 14, 33, 60},    {48, 25, 10, 11, 12, 13, 32, 59},
    {49, 26, 27, 28, 29, 30, 31, 58}, {50, 51, 52, 53, 54, 55, 56, 57},
};

// The 8 x 1 and 7 x 30 frames leave many cells partly or wholly off the frame; 8 x 1 gives cw 2
// and ch 1, so only row 0 and four columns are visible.
TEST(TileEffectsTest, BlockFollowsTheSpiralAndItsReverse) {
  for (Size size : {Size{41, 19}, Size{8, 1}, Size{7, 30}}) {
    for (int index : {20, 21}) {
      SCOPED_TRACE(Describe(index, size));
      // One slot per spiral number, filled from kSpiral, so each step holds exactly one cell.
      std::vector<std::vector<gfx::Point>> steps(64);
      for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
          const int number = kSpiral[row][column];
          // For 20, number n goes to step n - 1; for 21, it goes to step 64 - n, so cell 64 comes
          // first and the centre cell numbered 1 comes last.
          steps[std::size_t(index == 20 ? number - 1 : 64 - number)].push_back({column, row});
        }
      TransitionStage st(size.w, size.h, size.w, size.h);
      const std::vector<Mask> played = st.Play(index).revealed;
      // All 64 steps are paced at 30, including steps whose cell lies off the frame and so reveals
      // no pixel.
      EXPECT_EQ(st.delays, std::vector<std::uint32_t>(64, 30));
      EXPECT_EQ(played, GridSteps(size, 8, steps));
      ASSERT_FALSE(played.empty());
      // Because the grid overhangs every frame, the last mask must cover the whole frame.
      EXPECT_TRUE(All(played.back()));
    }
  }
}

// One checkerboard member: each of its two passes walks 20 rows or columns and reveals alternate
// cells in each one.
struct CheckerMember {
  int index;
  bool columns;     // a step takes a column rather than a row
  bool firstBack;   // pass 1 runs bottom to top or right to left
  bool secondBack;  // pass 2 likewise
};

// The eight members cover both orientations and all four combinations of pass directions.
constexpr CheckerMember kCheckerboards[] = {
    {24, false, false, false}, {25, false, false, true}, {26, true, false, false}, {27, true, false, true},
    {28, true, true, true},    {29, true, true, false},  {30, false, true, true},  {31, false, true, false},
};

TEST(TileEffectsTest, CheckerboardPassesPerMember) {
  for (Size size : {Size{43, 27}, Size{61, 5}}) {
    for (const CheckerMember& m : kCheckerboards) {
      SCOPED_TRACE(Describe(m.index, size));
      std::vector<std::vector<gfx::Point>> steps;
      for (int pass = 0; pass < 2; ++pass) {
        // A backward pass visits unit 19 first and unit 0 last.
        const bool back = pass == 0 ? m.firstBack : m.secondBack;
        for (int n = 0; n < 20; ++n) {
          const int unit = back ? 19 - n : n;
          std::vector<gfx::Point> cells;
          for (int other = 0; other < 20; ++other) {
            const bool sameParity = other % 2 == unit % 2;
            // Pass one takes the cells whose index has the same parity as the unit, and pass two
            // takes the rest, so the two passes together cover all 400 cells once. For example,
            // unit 3 reveals 1, 3, ..., 19 in pass one and 0, 2, ..., 18 in pass two.
            if (sameParity != (pass == 0)) continue;
            // Points are (column, row), so a column step keeps x fixed at the unit and varies the
            // row.
            cells.push_back(m.columns ? gfx::Point{unit, other} : gfx::Point{other, unit});
          }
          steps.push_back(cells);
        }
      }
      TransitionStage st(size.w, size.h, size.w, size.h);
      EXPECT_EQ(st.Play(m.index).revealed, GridSteps(size, 20, steps));
      EXPECT_EQ(st.delays, std::vector<std::uint32_t>(40, 20));
    }
  }
}

TEST(TileEffectsTest, CheckerboardStoppedAfterPassOneLeavesACheckerPattern) {
  const Size size{43, 27};
  std::vector<gfx::Point> black;
  for (int row = 0; row < 20; ++row)
    for (int column = 0; column < 20; ++column)
      if ((row + column) % 2 == 0) black.push_back({column, row});
  // On 43 x 27 the cells are 3 x 2 (43 / 20 + 1 and 27 / 20 + 1). The expected mask is the cells
  // whose row + column is even, which is the set pass one reveals for every member, whatever its
  // direction.
  const Mask checker = CellMask(size, 3, 2, black);
  for (const CheckerMember& m : kCheckerboards) {
    SCOPED_TRACE(EffectName(m.index));
    TransitionStage st(size.w, size.h, size.w, size.h);
    // With the stop after 19 pauses, only 19 delays are recorded, yet the revealed pixels must
    // equal the full pass-one pattern.
    st.stopAfter = 19;
    st.request.EffectIndex = m.index;
    st.Engine()->Play();
    EXPECT_EQ(st.delays.size(), 19u);
    EXPECT_EQ(st.Revealed(), checker);
  }
}

// The cell each step revealed, on a frame where every cell of the 20 x 20 grid is visible.
std::vector<gfx::Point> CellOrder(int index) {
  // 39 / 20 + 1 = 2 and 59 / 20 + 1 = 3, so the grid reaches 40 x 60, one pixel past each edge,
  // and every cell keeps at least one pixel.
  const Size size{39, 59};  // cells of 2 x 3 pixels, the last ones 1 and 2 pixels
  TransitionStage st(size.w, size.h, size.w, size.h);
  const std::vector<Mask> masks = st.Play(index).revealed;
  std::vector<gfx::Point> order;
  Mask before(std::size_t(size.w * size.h), false);
  for (const Mask& mask : masks) {
    std::vector<gfx::Point> fresh;
    for (int y = 0; y < size.h; ++y)
      for (int x = 0; x < size.w; ++x)
        if (mask[std::size_t(y * size.w + x)] && !before[std::size_t(y * size.w + x)]) {
          // Pixel (x, y) belongs to cell (x / 2, y / 3); fresh collects the distinct cells newly
          // shown in this mask.
          const gfx::Point cell{x / 2, y / 3};
          if (std::find(fresh.begin(), fresh.end(), cell) == fresh.end()) fresh.push_back(cell);
        }
    // A step that reveals no new cell adds nothing to order, so the 400-entry check in
    // ZigZagSnakeOrder then fails as well.
    EXPECT_EQ(fresh.size(), 1u) << order.size();
    if (!fresh.empty()) order.push_back(fresh.front());
    // Each mask is compared with the one before, which relies on the masks being cumulative.
    before = mask;
  }
  return order;
}

TEST(TileEffectsTest, ZigZagSnakeOrder) {
  struct Member {
    int index;
    bool columns;
    bool back;               // rows bottom to top, or columns right to left
    gfx::Point first, last;  // (column, row)
  };
  const Member members[] = {
      {157, false, false, {0, 0}, {0, 19}},
      {158, true, true, {19, 0}, {0, 0}},
      {159, true, false, {0, 0}, {19, 0}},
      {160, false, true, {0, 19}, {0, 0}},
  };
  for (const Member& m : members) {
    SCOPED_TRACE(EffectName(m.index));
    std::vector<gfx::Point> expected;
    for (int n = 0; n < 20; ++n) {
      const int unit = m.back ? 19 - n : n;
      for (int k = 0; k < 20; ++k) {
        // Even units run forwards and odd units run backwards, so consecutive units join at the
        // same end: row 0 ends at column 19, and row 1 starts there.
        const int along = n % 2 == 0 ? k : 19 - k;  // the first unit runs forwards
        expected.push_back(m.columns ? gfx::Point{unit, along} : gfx::Point{along, unit});
      }
    }
    const std::vector<gfx::Point> order = CellOrder(m.index);
    ASSERT_EQ(order.size(), 400u);
    EXPECT_EQ(order, expected);
    // For 157, twenty rows end on row 19, which is odd and runs backwards, so the last cell is (0,
    // 19).
    EXPECT_EQ(order.front(), m.first);
    EXPECT_EQ(order.back(), m.last);
  }
}

TEST(TileEffectsTest, MosaicTakes400StepsOnATinyFrame) {
  const Size size{10, 10};
  TransitionStage st(size.w, size.h, size.w, size.h);
  const std::vector<Mask> played = st.Play(58).revealed;
  // On 10 x 10, cw = ch = 10 / 20 + 1 = 1, so only the 100 cells in the top-left corner are on the
  // frame, yet all 400 steps run at 8 each.
  EXPECT_EQ(st.delays, std::vector<std::uint32_t>(400, 8));

  // 1 x 1 cells: the list is column by column, and each step removes a random entry.
  std::srand(1234);
  std::vector<int> cells(400);
  for (int n = 0; n < 400; ++n) cells[std::size_t(n)] = n;
  std::vector<std::vector<gfx::Point>> steps;
  while (!cells.empty()) {
    // The masks match only if the effect makes the same std::rand calls after the same seed, one
    // pick per step against the shrinking list.
    const std::size_t k = std::size_t(std::rand()) % cells.size();
    // Entry n is column n / 20 and row n % 20, so the starting list runs down each column before
    // moving right.
    steps.push_back({{cells[k] / 20, cells[k] % 20}});
    cells.erase(cells.begin() + std::ptrdiff_t(k));
  }
  EXPECT_EQ(played, GridSteps(size, 20, steps));
  ASSERT_EQ(played.size(), 400u);
  EXPECT_TRUE(All(played.back()));
}

// The composed effects in their plainest form: every step builds the whole
// temporary picture, or the whole window part, and copies it whole. Gives the frame's pixels
// after each step.
class LiteralComposed {
 public:
  // Keeps its own screen and temporary pictures, separate from the stage's, so the expectation
  // never reads what the engine drew.
  explicit LiteralComposed(const TransitionStage& st)
      : w(st.next.Width()),
        h(st.next.Height()),
        left(st.request.Left),
        top(st.request.Top),
        start(st.start.Bitmap->Pixels),
        next(st.next.Bitmap->Pixels),
        screen(w, h),
        temp(w, h) {
    // The screen starts as the start picture read at the request's offset, so member 22, which
    // only adds to the screen, draws over the start picture.
    gfx::BitBlt(screen, 0, 0, w, h, start, left, top, gfx::Rop::SrcCopy);
  }

  std::vector<Pixels> Run(int index) {
    // Reseeded on each Run, so member 47 draws its offsets from the same sequence every time; the
    // call order, dx then dy for each block, is part of the expectation.
    std::srand(1234);
    // Half the shorter side: 45 x 33 gives 16 steps for 22 and 23, 27 x 80 gives 13, and a 1-pixel
    // side gives none.
    const int half = w < h ? w / 2 : h / 2;
    // The multi-box grid is 10 x 10 boxes centred at odd multiples of c and ch. c is also the step
    // count: 3 on 45 x 33 and 2 on 27 x 80.
    const int c = w / 20 + 1, ch = h / 20 + 1;
    switch (index) {
      case 22:
        for (int i = 0; i < half; ++i) {
          // Each centred rectangle contains the previous one, so drawing straight onto the screen
          // keeps what earlier steps showed.
          Copy(screen, next, Centred(i));
          Step();
        }
        break;
      case 23:
        for (int i = half; i >= 1; --i) {
          // Each step rebuilds the whole temporary picture: first the new frame, then the start
          // picture in a centred rectangle that shrinks from half down to 1.
          Copy(temp, next, {0, 0, w, h});
          CopyStart(Centred(i));
          Show();
        }
        break;
      case 47:
        gfx::BitBlt(temp, 0, 0, w, h, start, left, top, gfx::Rop::SrcCopy);
        for (int pass = 0; pass < 100; ++pass) {
          for (int x0 = 0; x0 < w; x0 += 10)
            for (int y0 = 0; y0 < h; y0 += 10) {
              // Each 10 x 10 block gets one 3 x 3 patch per pass at an offset from 0 to 9, so a
              // patch can spill into the next block or past the frame.
              const int dx = std::rand() % 10;
              const int dy = std::rand() % 10;
              Copy(temp, next, gfx::Rect::FromSize(x0 + dx, y0 + dy, 3, 3));
            }
          Show();
        }
        break;
      case 89:
        gfx::BitBlt(temp, 0, 0, w, h, start, left, top, gfx::Rop::SrcCopy);
        for (int i = 0; i < c; ++i) {
          // On 45 x 33 at i = 2, v = 2 * 33 / 45 = 1, so the first box is 4 x 2 at (1, 1) with ch
          // = 2. At i = 0 the boxes are empty, and that step shows no change.
          const int v = i * h / w;
          for (int j = 0; j < 10; ++j)
            for (int k = 0; k < 10; ++k)
              Copy(temp, next, gfx::Rect::FromSize(c * (2 * j + 1) - i, ch * (2 * k + 1) - v, 2 * i, 2 * v));
          Show();
        }
        break;
      case 90:
        // Each step starts from the whole new frame and puts the start picture back into boxes
        // that shrink from c down to 1.
        for (int i = c; i >= 1; --i) {
          Copy(temp, next, {0, 0, w, h});
          const int v = i * h / w;
          for (int j = 0; j < 10; ++j)
            for (int k = 0; k < 10; ++k)
              CopyStart(gfx::Rect::FromSize(c * (2 * j + 1) - i, ch * (2 * k + 1) - v, 2 * i, 2 * v));
          Show();
        }
        break;
    }
    return steps;
  }

 private:
  // The centred rectangle of Center(Diffuse) and Center(Envelop) with half-size i.
  gfx::Rect Centred(int i) const {
    // On 37 x 23 at i = 3, hw = 37 * 3 / 23 = 4 and hh = 3, giving the rectangle from (14, 8) to
    // (22, 14).
    const int hw = w < h ? i : w * i / h;
    const int hh = w < h ? h * i / w : i;
    return {w / 2 - hw, h / 2 - hh, w / 2 + hw, h / 2 + hh};
  }
  static void Copy(gfx::Bitmap& to, const gfx::Bitmap& from, const gfx::Rect& r) {
    gfx::BitBlt(to, r.left, r.top, r.Width(), r.Height(), from, r.left, r.top, gfx::Rop::SrcCopy);
  }
  // The start picture's content under frame rectangle r, into the temporary picture.
  void CopyStart(const gfx::Rect& r) {
    // The source is read at the request's offset, as in the constructor, while the destination
    // stays in frame coordinates.
    gfx::BitBlt(temp, r.left, r.top, r.Width(), r.Height(), start, left + r.left, top + r.top,
                gfx::Rop::SrcCopy);
  }
  void Show() {
    // Copying the whole temporary picture makes the recorded frame exactly what that step
    // composed.
    Copy(screen, temp, {0, 0, w, h});
    Step();
  }
  void Step() { steps.push_back(zt::PixelsOf(screen)); }

  int w, h, left, top;
  const gfx::Bitmap& start;
  const gfx::Bitmap& next;
  gfx::Bitmap screen, temp;
  std::vector<Pixels> steps;
};

TEST(TileEffectsTest, ComposedStepsMatchTheLiteralAlgorithm) {
  const Size sizes[] = {{37, 23}, {23, 37}, {64, 48}, {31, 1}, {1, 9}, {45, 300}};
  for (Size size : sizes) {
    TransitionStage st(size, TransitionStage::Start::Pattern);
    for (int index : {22, 23, 47, 89, 90}) {
      SCOPED_TRACE(Describe(index, size));
      const std::vector<Pixels> played = st.Play(index).frames;
      const std::vector<Pixels> expected = LiteralComposed(st).Run(index);
      ASSERT_EQ(played.size(), expected.size());
      for (std::size_t step = 0; step < played.size(); ++step)
        ASSERT_EQ(played[step], expected[step]) << step;
      // Even when no step ran, as for 22 and 23 on 31 x 1, the run must end with the whole frame
      // revealed.
      EXPECT_TRUE(All(st.Revealed()));
    }
  }
}

TEST(TileEffectsTest, StepCountsAndDelays) {
  struct Case {
    int index;
    std::size_t steps4533, steps2780;  // on 45 x 33 and on 27 x 80
    std::uint32_t delay;
  };
  const Case cases[] = {
      {20, 64, 64, 30}, {21, 64, 64, 30}, {22, 16, 13, 5},     {23, 16, 13, 5},
      {24, 40, 40, 20}, {31, 40, 40, 20}, {47, 100, 100, 10},  {58, 400, 400, 8},
      {89, 3, 2, 2},    {90, 3, 2, 2},    {157, 400, 400, 25}, {160, 400, 400, 25},
  };
  for (const Case& c : cases) {
    for (Size size : {Size{45, 33}, Size{27, 80}}) {
      SCOPED_TRACE(Describe(c.index, size));
      TransitionStage st(size.w, size.h, size.w, size.h);
      st.request.EffectIndex = c.index;
      st.Engine()->Play();
      // Every step of a member has the same delay; only the step count depends on the frame.
      EXPECT_EQ(st.delays, std::vector<std::uint32_t>(size.w == 45 ? c.steps4533 : c.steps2780, c.delay));
    }
  }
}

TEST(TileEffectsTest, MultiBoxFromCenterAndZigZagRunAtSpeedTwo) {
  const int indices[] = {20, 21, 22, 23, 24, 29, 47, 58, 89, 90, 157, 158, 159, 160};
  for (int index : indices) {
    SCOPED_TRACE(EffectName(index));
    // Members 89 and 157 to 160 must report speed 2 whatever speed was requested, the others
    // report 37, and 37 must be back after the run.
    const bool two = index == 89 || index >= 157;
    TransitionStage st(45, 33, 45, 33);
    st.request.Speed = 37;
    const zt::Played run = st.Play(index);
    ASSERT_FALSE(run.speeds.empty());
    EXPECT_EQ(run.speeds, std::vector<std::int32_t>(run.speeds.size(), two ? 2 : 37));
    EXPECT_EQ(run.speedAfter, 37);
  }
}

// Stopped during the second pause: the rows marked for a closing copy still show the whole
// frame, the others keep their three steps. Speed is back also on this way out.
TEST(TileEffectsTest, EarlyStopKeepsOnlyTheClosingCopiesOfTheirRows) {
  const int indices[] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 47, 58, 89, 90, 157, 158, 159, 160};
  for (int index : indices) {
    SCOPED_TRACE(EffectName(index));
    // The expectation pins exactly which members carry EffectClose::Always.
    const bool closes = FindEffect(index)->close == EffectClose::Always;
    EXPECT_EQ(closes,
              index == 22 || index == 23 || index == 47 || index == 89 || index == 90 || index >= 157);
    TransitionStage st(45, 33, 45, 33);
    st.stopAfter = 2;
    const zt::Played run = st.Play(index);
    EXPECT_EQ(run.delays.size(), 2u);
    // The whole frame counts as revealed exactly when the member closes; the other members must
    // show less.
    EXPECT_EQ(All(run.revealedAtEnd), closes);
    EXPECT_EQ(run.speedAfter, CTransitionEffects::kDefaultSpeed);
  }
}

}  // namespace
