#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/BitBlt.h"
#include "gfx/Bitmap.h"
#include "gfx/StretchBlt.h"
#include "picture/ComPicture.h"
#include "transitions/EffectCatalogue.h"
#include "transitions/TransitionStage.h"

namespace {

using zt::Pixels;
using zt::Size;
using zt::TransitionStage;

std::string Describe(int index, Size size, int speed) {
  return zt::Describe(index, size) + " speed " + std::to_string(speed);
}

// The nine members in their plainest form: each step stretches the whole frame
// into the step's rectangle of the temporary picture and copies that picture whole.
class LiteralStretch {
 public:
  LiteralStretch(const TransitionStage& st, int s)
      : w(st.next.Width()), h(st.next.Height()), s(s), next(st.next.Bitmap->Pixels), temp(w, h) {
    gfx::BitBlt(temp, 0, 0, w, h, st.start.Bitmap->Pixels, st.request.Left, st.request.Top,
                gfx::Rop::SrcCopy);
  }

  std::vector<Pixels> Run(int index) {
    switch (index) {
      case 120:
        for (int a = h; a > 0; a -= s) Step(gfx::Rect::FromSize(0, a, w, h - a));
        break;
      case 124:
        for (int t = 0; t < w; t += s) Step(gfx::Rect::FromSize(0, 0, t, h));
        break;
      case 125:
        for (int a = w; a > 0; a -= 2) Step(gfx::Rect::FromSize(a, 0, w - a, h));
        break;
      case 126:
        for (int t = 0; t < h; t += s) Step(gfx::Rect::FromSize(0, 0, w, t));
        break;
      case 121:
      case 122:
      case 127:
      case 128: {
        const bool right = index == 122 || index == 128, bottom = index == 121 || index == 122;
        auto corner = [&](int W, int V) {
          Step(gfx::Rect::FromSize(right ? w - W : 0, bottom ? h - V : 0, W, V));
        };
        if (h < w) {
          for (int t = 0; t < h; t += s) corner(w * t / h, t);
        } else {
          for (int t = 0; t < w; t += s) corner(t, h * t / w);
        }
        steps.push_back(steps.empty() ? Shown() : steps.back());  // the step that reached the limit
        break;
      }
      case 123:
        if (w < h) {
          for (int t = 0; t < w / 2; t += s)
            Step({w / 2 - t, h / 2 - t * h / w, w / 2 + t, h / 2 + t * h / w});
        } else {
          for (int t = 0; t < h / 2; t += s)
            Step({w / 2 - t * w / h, h / 2 - t, w / 2 + t * w / h, h / 2 + t});
        }
        break;
    }
    return steps;
  }

 private:
  void Step(const gfx::Rect& target) {
    gfx::StretchBlt(temp, target, next, {0, 0, w, h}, nullptr, gfx::StretchMode::Halftone);
    steps.push_back(Shown());
  }
  Pixels Shown() const { return zt::PixelsOf(temp); }

  int w, h, s;
  const gfx::Bitmap& next;
  gfx::Bitmap temp;
  std::vector<Pixels> steps;
};

TEST(StretchEffectsTest, EveryStepLeavesTheLiteralPixels) {
  struct Case {
    Size size;
    int speed;
  };
  // Landscape, portrait, square (the corner members take the width branch), 1 pixel high,
  // and a speed past every limit.
  const Case cases[] = {{{37, 23}, 5}, {{23, 37}, 4}, {{24, 24}, 5}, {{30, 1}, 3}, {{40, 9}, 64}};
  for (const Case& c : cases) {
    // A start pattern, so that a part of the temporary picture no step has covered yet shows.
    TransitionStage st(c.size, TransitionStage::Start::Pattern);
    for (int index = 120; index <= 128; ++index) {
      SCOPED_TRACE(Describe(index, c.size, c.speed));
      st.request.Speed = c.speed;
      const zt::Played run = st.Play(index);
      EXPECT_EQ(run.delays, std::vector<std::uint32_t>(run.delays.size(), 2u));
      const std::vector<Pixels>& played = run.frames;
      const std::vector<Pixels> expected = LiteralStretch(st, c.speed).Run(index);
      ASSERT_EQ(played.size(), expected.size());
      for (std::size_t step = 0; step < played.size(); ++step)
        ASSERT_EQ(played[step], expected[step]) << step;
    }
  }
}

TEST(StretchEffectsTest, StepCounts) {
  struct Case {
    int index;
    Size size;
    int speed;
    std::size_t steps;
  };
  const Case cases[] = {
      {120, {101, 40}, 7, 6},
      {126, {101, 40}, 7, 6},
      {124, {101, 40}, 7, 15},
      {125, {101, 40}, 7, 51},
      {125, {101, 40}, 50, 51},  // "Stretch from right" ignores the speed
      // Corners: heights 0, 7, ... 35 on a landscape frame, then one step at the limit.
      {121, {101, 40}, 7, 7},
      {128, {101, 40}, 8, 6},
      {127, {40, 101}, 7, 7},
      {122, {24, 24}, 6, 5},
      {123, {101, 40}, 7, 3},
      {123, {30, 101}, 7, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.index, c.size, c.speed));
    TransitionStage st(c.size.w, c.size.h, c.size.w, c.size.h);
    st.request.EffectIndex = c.index;
    st.request.Speed = c.speed;
    st.Engine()->Play();
    EXPECT_EQ(st.delays.size(), c.steps);
  }
}

// Stopped during the second pause, every member still ends with the whole frame; the speed
// is the configured one throughout, and the window's own stretch mode is left alone.
TEST(StretchEffectsTest, EarlyStopStillShowsTheWholeFrame) {
  for (int index = 120; index <= 128; ++index) {
    SCOPED_TRACE(EffectName(index));
    TransitionStage st(Size{60, 50}, TransitionStage::Start::Pattern);
    st.stopAfter = 2;
    st.request.Speed = 7;
    const zt::Played run = st.Play(index);
    EXPECT_EQ(run.speeds, std::vector<std::int32_t>(2, 7));
    const zt::Mask& shown = run.revealedAtEnd;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), true), 60 * 50);
    EXPECT_EQ(st.screen.Bitmap->Canvas.StretchMode, kBlackOnWhite);
  }
}

}  // namespace
