#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/Region.h"
#include "transitions/EffectCatalogue.h"
#include "transitions/TransitionStage.h"

namespace {

using gfx::Point;
using gfx::Region;
using zt::All;
using zt::Describe;
using zt::Mask;
using zt::Minus;
using zt::None;
using zt::Or;
using zt::Poly;
using zt::Size;
using zt::TransitionStage;

// A random coordinate strictly inside 0..n; the middle when there is none.
int Inside(int n) {
  const int r = std::rand();
  return n >= 2 ? r % (n - 1) + 1 : n / 2;
}

// The fifteen shape effects as the plain geometry they stand for: every step draws the frame
// through its whole region. Gives the revealed pixels after each step.
class LiteralShapes : zt::MaskSteps {
 public:
  LiteralShapes(int w, int h) : MaskSteps(w, h), frame(gfx::Rect{0, 0, w, h}) {}

  std::vector<Mask> Run(int index, unsigned seed) {
    std::srand(seed);
    if (index <= 37) Circle(index);
    if (index == 38 || index == 39) Cross(index == 38);
    if (index == 40 || index == 41) Diamond(index == 40);
    if (index == 42) EllipseFromCenter();
    if (index == 43) EllipseToCenter();
    if (index == 44) EllipseRandom();
    if (index >= 45) Fan(index == 46);
    return steps;
  }

 private:
  void Circle(int index) {
    Point p{w / 2, h / 2};
    if (index == 32) p = {0, h};
    if (index == 33) p = {0, 0};
    if (index == 34) p = {w, h};
    if (index == 35) p = {w, 0};
    if (index == 37) {
      const int y = Inside(h);
      p = {Inside(w), y};
    }
    const int end[] = {2, 4, 3, 4, 4, 4};
    int phase = index == 35 ? 1 : 0, m = h;
    for (;;) {
      Region r;
      const int was = phase;
      if (phase == 0) {
        r = Poly({p, {w, h}, {w, m}});
        m -= 2;
        if (m < 0) phase = 1, m = w;
      } else if (phase == 1) {
        r = Poly({p, {w, h}, {w, 0}, {m, 0}});
        m -= 2;
        if (m < 0) phase = 2, m = 0;
      } else if (phase == 2) {
        r = Poly({p, {w, h}, {w, 0}, {0, 0}, {0, m}});
        m += 2;
        if (m > h) phase = 3, m = 0;
      } else {
        r = Poly({p, {w, h}, {w, 0}, {0, 0}, {0, h}, {m, h}});
        m += 2;
        if (m > w) phase = 4;
      }
      if ((phase != was && phase == end[index - 32]) || phase == 4) return;
      Step(r);
    }
  }

  Region CrossAt(int i) const {
    const int cx = w / 2 + 1, cy = h / 2 + 1, v = int(std::int64_t(i) * h / w);
    return Or(Region(gfx::Rect{cx - i, 0, cx + i, h}), Region(gfx::Rect{0, cy - v, w, cy + v}));
  }
  void Cross(bool grow) {
    const int cx = w / 2 + 1;
    if (grow)
      for (int i = 0; i <= cx - 1; ++i) Step(CrossAt(i));
    else
      for (int i = cx; i >= 0; --i) Step(Minus(frame, CrossAt(i)));
  }

  Region DiamondAt(int i) const {
    const int cx = w / 2 + 1, cy = h / 2 + 1, v = int(std::int64_t(i) * h / w);
    return Poly({{cx - i, cy}, {cx, cy + v}, {cx + i, cy}, {cx, cy - v}});
  }
  void Diamond(bool grow) {
    if (grow)
      for (int i = 0; i <= w - 1; ++i) Step(DiamondAt(i));
    else
      for (int i = w; i >= 0; --i) Step(Minus(frame, DiamondAt(i)));
  }

  Region EllipseAt(int i) const {
    const int a = w / 2, b = h / 2;
    if (w < h) {
      const int v = h * i / w;
      return Region::FromEllipse({a - i, b - v, a + i, b + v});
    }
    const int v = w * i / h;
    return Region::FromEllipse({a - v, b - i, a + v, b + i});
  }
  void EllipseFromCenter() {
    const int a = w / 2, b = h / 2, n = int(std::sqrt(double(a * a + b * b)));
    for (int i = 1; i <= n + 1; ++i) Step(EllipseAt(i));
  }
  void EllipseToCenter() {
    for (int i = w < h ? w / 2 : h / 2; i >= 0; --i) Step(Minus(frame, EllipseAt(i)));
  }
  void EllipseRandom() {
    const int y0 = Inside(h), x0 = Inside(w), n = int(std::sqrt(double(w * w + h * h)));
    for (int i = 1; i <= n - 1; ++i) Step(Region::FromEllipse({x0 - i, y0 - i, x0 + i, y0 + i}));
  }

  // Each blade is its own polygon here; the union is taken blade by blade.
  void Fan(bool anticlockwise) {
    const int cx = w / 2 + 1, cy = h / 2 + 1;
    const Point c{cx, cy};
    int t = 1;
    bool b = false;
    for (;;) {
      const int v = t * h / w + 1;
      std::vector<std::vector<Point>> blades;
      if (!b && !anticlockwise)
        blades = {{c, {cx, 0}, {cx + t, 0}},
                  {c, {0, cy}, {0, cy - v}},
                  {c, {cx, h}, {cx - t, h}},
                  {c, {w, cy}, {w, cy + v}}};
      if (b && !anticlockwise)
        blades = {{c, {cx, 0}, {w, 0}, {w, v}},
                  {c, {0, cy}, {0, 0}, {t, 0}},
                  {c, {cx, h}, {0, h}, {0, h - v}},
                  {c, {w, cy}, {w, h}, {w - t, h}}};
      if (!b && anticlockwise)
        blades = {{c, {w, cy}, {w, cy - v}},
                  {c, {cx, 0}, {cx - t, 0}},
                  {c, {0, cy}, {0, cy + v}},
                  {c, {cx, h}, {cx + t, h}}};
      if (b && anticlockwise)
        blades = {{c, {w, cy}, {w, 0}, {w - t, 0}},
                  {c, {cx, 0}, {0, 0}, {0, v}},
                  {c, {0, cy}, {0, h}, {t, h}},
                  {c, {cx, h}, {w, h}, {w, h - v}}};
      Region r;
      for (const auto& blade : blades) r = Or(r, Poly(blade));
      const int used = t;
      t += 2;
      if (!b && t > cx) {
        t = 0;
        b = true;
      } else if (b && used > cx) {
        return;
      }
      Step(r);
    }
  }

  Region frame;
};

TEST(ShapeEffectsTest, EveryStepShowsWhatItsWholeShapeShows) {
  const Size sizes[] = {{37, 23}, {23, 37}, {40, 3}, {3, 40}, {1, 9}, {9, 1}, {2, 2}, {1, 1}, {64, 48}};
  for (Size size : sizes) {
    // Every run starts from the start picture, so one stage serves many runs.
    TransitionStage st(size);
    for (int index = 32; index <= 46; ++index) {
      SCOPED_TRACE(Describe(index, size));
      const std::vector<Mask> played = st.Play(index).revealed;
      const std::vector<Mask> expected = LiteralShapes(size.w, size.h).Run(index, 1234);
      ASSERT_EQ(played.size(), expected.size());
      for (std::size_t step = 0; step < played.size(); ++step)
        ASSERT_EQ(played[step], expected[step]) << step;
      EXPECT_TRUE(All(st.Revealed()));
      EXPECT_TRUE(st.OutsideFrameUntouched());
    }
  }
}

// The sweeps and fans run with Speed 2 and put the request's speed back, also when stopped;
// the closing copy of a "last" effect is skipped by an early stop, the others still make it.
TEST(ShapeEffectsTest, DelaysSpeedAndClosingCopies) {
  struct Case {
    int index;
    std::uint32_t delay;
    bool speedTwo;
    bool closesWhenStopped;
  } cases[] = {
      {32, 1, true, false}, {33, 1, true, false}, {34, 1, true, false}, {35, 1, true, false},
      {36, 1, true, false}, {37, 1, true, false}, {38, 2, false, true}, {39, 2, false, true},
      {40, 2, false, true}, {41, 2, false, true}, {42, 2, false, true}, {43, 2, false, true},
      {44, 2, false, true}, {45, 2, true, false}, {46, 2, true, false},
  };
  for (const Case& c : cases) {
    for (int stopAfter : {-1, 3}) {
      SCOPED_TRACE(std::string(EffectName(c.index)) + " stop after " + std::to_string(stopAfter));
      TransitionStage st(30, 20, 30, 20);
      st.request.Speed = 7;
      st.stopAfter = stopAfter;
      const zt::Played run = st.Play(c.index);
      ASSERT_FALSE(run.delays.empty());
      EXPECT_EQ(run.delays, std::vector<std::uint32_t>(run.delays.size(), c.delay));
      EXPECT_EQ(run.speeds, std::vector<std::int32_t>(run.speeds.size(), c.speedTwo ? 2 : 7));
      EXPECT_EQ(run.speedAfter, 7);
      if (stopAfter < 0) {
        EXPECT_TRUE(All(run.revealedAtEnd));
      } else {
        EXPECT_EQ(run.delays.size(), 3u);
        EXPECT_EQ(All(run.revealedAtEnd), c.closesWhenStopped);
      }
    }
  }
}

// On 30 x 20: each phase along a side of 20 takes 11 steps, along a side of 30 16 steps; the
// step that reaches the end phase is not drawn, and the closing copy fills in what the last
// region left out next to the point where the sweep ends.
TEST(ShapeEffectsTest, CircleSweepsEndWithTheWholeFrameWhereTheirSweepEnds) {
  struct Case {
    int index;
    std::size_t steps;
    int missingX, missingY;  // hidden until the closing copy; -1: the pivot is random
  } cases[] = {
      {32, 11 + 15, 0, 0},              // ends at the top-left corner
      {33, 11 + 16 + 11 + 15, 28, 19},  // ends back at the bottom-right corner
      {34, 11 + 16 + 10, 0, 19},        // ends at the bottom-left corner
      {35, 11 + 11 + 15, 29, 19},       // starts on the top edge, with m at the height
      {36, 11 + 16 + 11 + 15, 28, 19},
      {37, 11 + 16 + 11 + 15, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EffectName(c.index));
    TransitionStage st(30, 20, 30, 20);
    const std::vector<Mask> steps = st.Play(c.index).revealed;
    ASSERT_EQ(steps.size(), c.steps);
    if (c.missingX >= 0) {
      EXPECT_FALSE(steps.back()[std::size_t(c.missingY * 30 + c.missingX)]);
    }
    EXPECT_FALSE(All(steps.back()));
    EXPECT_LT(std::count(steps.back().begin(), steps.back().end(), false), 30);
    EXPECT_TRUE(All(st.Revealed()));
  }
}

// Circle right-top sweeps first along the top edge, through its own pivot: 11 steps of phase 1
// and the first of phase 2 (a polygon with no area) change nothing.
TEST(ShapeEffectsTest, CircleRightTopBeginsWithStepsThatChangeNothing) {
  TransitionStage st(30, 20, 30, 20);
  const std::vector<Mask> steps = st.Play(35).revealed;
  ASSERT_GT(steps.size(), 13u);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_TRUE(None(steps[i])) << i;
  EXPECT_FALSE(None(steps[12]));
}

// The random centre is a point of the frame: the first circle, 2 pixels across, lies around
// it, moved with the frame to where the frame is in the window.
TEST(ShapeEffectsTest, EllipseRandomGrowsAboutAPointInsideAFrameAwayFromTheCorner) {
  struct Case {
    Size size;
    int left, top;
  } cases[] = {{{31, 21}, 40, 30}, {{1, 9}, 5, 4}, {{9, 1}, 2, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(44, c.size));
    TransitionStage st(80, 60, c.size.w, c.size.h, c.left, c.top);
    std::srand(1234);
    const int y0 = Inside(c.size.h);
    const int x0 = Inside(c.size.w);
    ASSERT_TRUE(x0 >= 0 && x0 <= c.size.w - 1 && y0 >= 0 && y0 <= c.size.h - 1);
    const std::vector<Mask> steps = st.Play(44).revealed;
    ASSERT_FALSE(steps.empty());
    Mask expected(std::size_t(c.size.w * c.size.h));
    const Region first = Region::FromEllipse({x0 - 1, y0 - 1, x0 + 1, y0 + 1});
    for (int y = 0; y < c.size.h; ++y)
      for (int x = 0; x < c.size.w; ++x) expected[std::size_t(y * c.size.w + x)] = first.Contains(x, y);
    EXPECT_FALSE(None(expected));
    EXPECT_EQ(steps.front(), expected);
  }
}

}  // namespace
