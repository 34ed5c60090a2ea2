#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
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

// The sixteen region wipes as the plain geometry they stand for: every step draws the frame
// through the whole union of its polygons, Multi-Wipe's hundred triangles one by one. Gives
// the revealed pixels after each step.
class LiteralWipes : zt::MaskSteps {
 public:
  LiteralWipes(int w, int h) : MaskSteps(w, h), frame(gfx::Rect{0, 0, w, h}) {}

  std::vector<Mask> Run(int index) {
    if (index >= 91 && index <= 94) Multi(index);
    if (index >= 141 && index <= 144) Wedge(index);
    if (index >= 149) Diagonal(index);
    return steps;
  }

 private:
  int V(int t) const { return int(std::int64_t(t) * h / w); }
  Region LeftTop(int t) const { return Poly({{0, 0}, {t, 0}, {0, V(t)}}); }
  Region RightTop(int t) const { return Poly({{w, 0}, {w - t, 0}, {w, V(t)}}); }
  Region LeftBottom(int t) const { return Poly({{0, h}, {t, h}, {0, h - V(t)}}); }
  Region RightBottom(int t) const { return Poly({{w, h}, {w - t, h}, {w, h - V(t)}}); }

  void Diagonal(int index) {
    const std::function<Region(int)> one[] = {
        [&](int t) { return LeftBottom(t); }, [&](int t) { return LeftTop(t); },
        [&](int t) { return RightBottom(t); }, [&](int t) { return RightTop(t); }};
    if (index == 149 || index == 150) {
      for (int t = 0; t < 2 * w; t += 2) Step(one[index - 149](t));
    } else if (index == 152 || index == 153) {
      for (int t = 0; t < 2 * w; t += 2) Step(one[index - 150](t));
    } else if (index == 151) {
      for (int t = 0; t < w; t += 2) Step(Or(LeftTop(t), RightBottom(t)));
    } else if (index == 154) {
      for (int t = 0; t < w; t += 2) Step(Or(RightTop(t), LeftBottom(t)));
    } else if (index == 155) {
      for (int t = w; t > 0; t -= 2) Step(Minus(frame, Or(LeftTop(t), RightBottom(t))));
    } else {
      for (int t = w; t > 0; t -= 2) Step(Minus(frame, Or(RightTop(t), LeftBottom(t))));
    }
  }

  void Multi(int index) {
    const int cw = w / 10 + 1, ch = h / 10 + 1;
    const bool right = index == 92 || index == 94, bottom = index == 91 || index == 92;
    for (int t = 0; t < 2 * cw; t += 2) {
      const int v = V(t);
      Region r;
      for (int i = right ? 1 : 0; i <= (right ? 10 : 9); ++i)
        for (int k = bottom ? 1 : 0; k <= (bottom ? 10 : 9); ++k) {
          const int x = cw * i, y = ch * k;
          r = Or(r, Poly({{x, y}, {right ? x - t : x + t, y}, {x, bottom ? y - v : y + v}}));
        }
      Step(r);
    }
  }

  void Wedge(int index) {
    const int cx = w / 2 + 1, cy = h / 2 + 1;
    const Point c{cx, cy};
    if (index == 141) {
      for (int i = 1; i <= cx; i += 2) Step(Poly({{cx + i, 0}, c, {cx - i, 0}}));
      for (int i = 0; i <= h; i += 2) Step(Poly({{0, i}, c, {w, i}, {w, 0}, {0, 0}}));
      for (int i = cx; i >= 0; i -= 2)
        Step(Poly({{cx - i, h}, c, {cx + i, h}, {w, h}, {w, 0}, {0, 0}, {0, h}}));
    } else if (index == 142) {
      for (int i = 1; i <= cy; i += 2) Step(Poly({{w, cy + i}, c, {w, cy - i}}));
      for (int i = w; i >= 0; i -= 2) Step(Poly({{i, 0}, c, {i, h}, {w, h}, {w, 0}}));
      for (int i = cy; i >= 0; i -= 2) Step(Minus(frame, Poly({{0, cy - i}, c, {0, cy + i}})));
    } else if (index == 143) {
      for (int i = 1; i <= cy; i += 2) Step(Poly({{0, cy - i}, {0, cy + i}, c}));
      for (int i = 0; i <= w; i += 2) Step(Poly({{i, 0}, {0, 0}, {0, h}, {i, h}, c}));
      for (int i = cy; i >= 0; i -= 2) Step(Minus(frame, Poly({{w, cy - i}, c, {w, cy + i}})));
    } else {
      for (int i = 1; i <= cx; i += 2) Step(Poly({{cx - i, h}, c, {cx + i, h}}));
      for (int i = h; i >= 0; i -= 2) Step(Poly({{0, i}, c, {w, i}, {w, h}, {0, h}}));
      for (int i = cx; i >= 0; i -= 2) Step(Minus(frame, Poly({{cx - i, 0}, c, {cx + i, 0}})));
    }
  }

  Region frame;
};

const int kIndices[] = {91, 92, 93, 94, 141, 142, 143, 144, 149, 150, 151, 152, 153, 154, 155, 156};

TEST(RegionWipesTest, EveryStepShowsWhatItsWholeRegionShows) {
  const Size sizes[] = {{37, 23}, {23, 37}, {1, 5},  {5, 1},    {2, 2},  {1, 1},
                        {3, 40},  {40, 3},  {7, 59}, {100, 50}, {11, 13}};
  for (Size size : sizes) {
    TransitionStage st(size);
    for (int index : kIndices) {
      SCOPED_TRACE(Describe(index, size));
      const std::vector<Mask> played = st.Play(index).revealed;
      const std::vector<Mask> expected = LiteralWipes(size.w, size.h).Run(index);
      ASSERT_EQ(played.size(), expected.size());
      for (std::size_t step = 0; step < played.size(); ++step)
        ASSERT_EQ(played[step], expected[step]) << step;
      EXPECT_TRUE(All(st.Revealed()));
      EXPECT_TRUE(st.OutsideFrameUntouched());
    }
  }
}

// t = 0, 2, ... 198; the hypotenuse of the last triangle still passes just below the top-right
// pixel, which the closing copy shows.
TEST(RegionWipesTest, WipeFromLeftBottomTakesAHundredStepsThenTheClosingCopy) {
  TransitionStage st(100, 50, 100, 50);
  const std::vector<Mask> steps = st.Play(149).revealed;
  ASSERT_EQ(steps.size(), 100u);
  EXPECT_FALSE(steps.back()[99]);
  EXPECT_EQ(std::count(steps.back().begin(), steps.back().end(), false), 1);
  EXPECT_TRUE(All(st.Revealed()));
}

// The two triangles of the first step are the frame's halves and meet exactly on the diagonal,
// also where a rounded h / w would make the second leg a pixel short (7 x 59, 59 x 7).
TEST(RegionWipesTest, WipesToTheCornersShowNothingInTheirFirstStep) {
  const Size sizes[] = {{100, 50}, {7, 59}, {59, 7}, {97, 61}, {1, 1}, {2, 3}};
  for (Size size : sizes) {
    for (int index : {155, 156}) {
      SCOPED_TRACE(Describe(index, size));
      TransitionStage st(size.w, size.h, size.w, size.h);
      const std::vector<Mask> steps = st.Play(index).revealed;
      ASSERT_FALSE(steps.empty());
      EXPECT_TRUE(None(steps.front()));
      EXPECT_TRUE(All(st.Revealed()));
    }
  }
}

// Every region wipe runs with Speed 2 and puts the request's speed back, and ends with the
// whole frame also when stopped early: on 60 x 40 the fourth step alone never shows it all.
TEST(RegionWipesTest, SpeedDelaysAndClosingCopyAfterAnEarlyStop) {
  for (int index : kIndices) {
    const std::uint32_t delay = index <= 94 ? 1 : 2;
    ASSERT_FALSE(All(LiteralWipes(60, 40).Run(index).at(3))) << index;
    for (int stopAfter : {-1, 3}) {
      SCOPED_TRACE(std::string(EffectName(index)) + " stop after " + std::to_string(stopAfter));
      TransitionStage st(60, 40, 60, 40);
      st.request.Speed = 7;
      st.stopAfter = stopAfter;
      const zt::Played run = st.Play(index);
      ASSERT_FALSE(run.delays.empty());
      EXPECT_EQ(run.delays, std::vector<std::uint32_t>(run.delays.size(), delay));
      EXPECT_EQ(run.speeds, std::vector<std::int32_t>(run.speeds.size(), 2));
      EXPECT_EQ(run.speedAfter, 7);
      if (stopAfter > 0) {
        EXPECT_EQ(run.delays.size(), 3u);
      }
      EXPECT_TRUE(All(run.revealedAtEnd));
    }
  }
}

// The wedge opens from one edge to the centre, its line sweeps to the opposite edge, and the
// wedge left there closes. `along` is a pixel's distance from the opening edge, `length` the
// frame's extent that way; the opening and closing wedges take c = 1, 3, ... up to the half
// size and back down from it, the line takes every second value across the frame.
TEST(RegionWipesTest, WedgePhases) {
  struct Case {
    int index;
    Size size;
    std::size_t opening, sweep, closing;
  } cases[] = {
      {141, {25, 40}, 7, 21, 7},   {141, {40, 25}, 11, 13, 11}, {144, {25, 40}, 7, 21, 7},
      {142, {25, 40}, 11, 13, 11}, {142, {40, 25}, 7, 21, 7},   {143, {40, 25}, 7, 21, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.index, c.size));
    const int w = c.size.w, h = c.size.h;
    const bool acrossX = c.index == 141 || c.index == 144;
    const int length = acrossX ? h : w;
    auto along = [&](int x, int y) {
      switch (c.index) {
        case 141:
          return y;
        case 144:
          return h - 1 - y;
        case 142:
          return w - 1 - x;
        default:
          return x;
      }
    };
    auto at = [&](const Mask& m, int a, int across) {  // a pixel by distance along and across
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (along(x, y) == a && (acrossX ? x : y) == across) return bool(m[std::size_t(y * w + x)]);
      return false;
    };
    TransitionStage st(w, h, w, h);
    const std::vector<Mask> steps = st.Play(c.index).revealed;
    ASSERT_EQ(steps.size(), c.opening + c.sweep + c.closing);
    const int middle = (acrossX ? w : h) / 2;

    const Mask& opened = steps[c.opening - 1];
    EXPECT_TRUE(at(opened, 0, middle));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (opened[std::size_t(y * w + x)]) {
          EXPECT_LE(along(x, y), length / 2) << x << "," << y;
        }

    const Mask& swept = steps[c.opening + c.sweep - 1];
    for (int across = 0; across < (acrossX ? w : h); ++across) EXPECT_TRUE(at(swept, 0, across)) << across;
    EXPECT_FALSE(at(swept, length - 1, middle));
    EXPECT_FALSE(All(steps[c.opening + c.sweep]));

    // What the last, thinnest wedge still hides lies on the middle line's far half.
    EXPECT_FALSE(All(steps.back()));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (!steps.back()[std::size_t(y * w + x)]) {
          EXPECT_LE(std::abs((acrossX ? x : y) - middle), 2) << x << "," << y;
          EXPECT_GE(along(x, y), length / 2) << x << "," << y;
        }
    EXPECT_TRUE(All(st.Revealed()));
  }
}

}  // namespace
