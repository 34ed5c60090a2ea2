#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/BitBlt.h"
#include "gfx/Region.h"
#include "gfx/StretchBlt.h"
#include "transitions/EffectCatalogue.h"
#include "transitions/TransitionStage.h"

namespace {

using zt::All;
using zt::Describe;
using zt::Pixels;
using zt::PixelsOf;
using zt::Size;
using zt::TransitionStage;

constexpr int kRequestSpeed = 25;

// A frame over a start picture with a pattern, so that what a composing effect keeps of the
// start picture can be told apart from black.
struct Stage : TransitionStage {
  Stage(int w, int h) : TransitionStage(Size{w, h}, Start::Pattern) {
    // Rain down must put back whatever mode it found.
    screen.Bitmap->Canvas.StretchMode = kColorOnColor;
  }

  int w() const { return next.Width(); }
  int h() const { return next.Height(); }

  // What the start picture shows under the frame: the reference's first state.
  gfx::Bitmap StartUnderFrame() const {
    gfx::Bitmap out(w(), h());
    gfx::BitBlt(out, 0, 0, w(), h(), start.Bitmap->Pixels, request.Left, request.Top, gfx::Rop::SrcCopy);
    return out;
  }

  const gfx::Bitmap& Frame() const { return next.Bitmap->Pixels; }
};

// What a run showed, with the screen copy's stretch mode at every pause and after the run.
struct Recorded : zt::Played {
  std::vector<int> stretchModes;
  int stretchModeAfter = 0;
};

Recorded Play(Stage& st, int index, int speed = kRequestSpeed, int stopAfter = -1) {
  st.request.Speed = speed;
  st.stopAfter = stopAfter;
  Recorded run;
  static_cast<zt::Played&>(run) =
      st.Play(index, [&] { run.stretchModes.push_back(st.screen.Bitmap->Canvas.StretchMode); });
  run.stretchModeAfter = st.screen.Bitmap->Canvas.StretchMode;
  return run;
}

void ExpectPixels(const Recorded& run, const std::vector<Pixels>& expected) {
  ASSERT_EQ(run.frames.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_TRUE(run.frames[i] == expected[i]) << "step " << i;
}

// ---- Rain: the strip at the front stretched over the rest, as the plain sequence of copies.

std::vector<Pixels> LiteralRain(const Stage& st, int index, int s) {
  const int w = st.w(), h = st.h();
  gfx::Bitmap shown = st.StartUnderFrame();
  const gfx::Region clip(gfx::Rect{0, 0, w, h});
  const gfx::StretchMode mode = index == 95 ? gfx::StretchMode::Halftone : gfx::StretchMode::ColorOnColor;
  const bool rows = index == 95 || index == 98;
  gfx::Bitmap strip(rows ? w : s, rows ? s : h);
  std::vector<Pixels> steps;
  auto stretch = [&](const gfx::Rect& target) {
    gfx::StretchBlt(shown, target, strip, strip.Bounds(), &clip, mode);
    steps.push_back(PixelsOf(shown));
  };
  auto copy = [&](gfx::Bitmap& to, int x, int y, int cw, int ch, int sx, int sy) {
    gfx::BitBlt(to, x, y, cw, ch, st.Frame(), sx, sy, gfx::Rop::SrcCopy);
  };
  switch (index) {
    case 95:
      for (int y = 0; y < h; y += s) {
        copy(strip, 0, 0, w, s, 0, y);
        copy(shown, 0, std::max(0, y - s), w, y - std::max(0, y - s), 0, std::max(0, y - s));
        stretch({0, y, w, h});
      }
      break;
    case 96:
      for (int d = s; d < w; d += s) {
        copy(strip, 0, 0, s, h, w - d, 0);
        copy(shown, w - d, 0, std::min(w, w - d + s) - (w - d), h, w - d, 0);
        stretch({0, 0, w - d, h});
      }
      break;
    case 97:
      for (int x = 0; x < w; x += s) {
        copy(strip, 0, 0, s, h, x, 0);
        copy(shown, std::max(0, x - s), 0, x - std::max(0, x - s), h, std::max(0, x - s), 0);
        stretch({x, 0, w, h});
      }
      break;
    case 98:
      for (int d = s; d < h; d += s) {
        copy(strip, 0, 0, w, s, 0, h - d);
        copy(shown, 0, h - d, w, std::min(h, h - d + s) - (h - d), 0, h - d);
        stretch({0, 0, w, h - d});
      }
      break;
  }
  return steps;
}

TEST(RainRollEffectsTest, RainStretchesTheFrontStripStepByStep) {
  const Size sizes[] = {{37, 23}, {23, 37}, {12, 50}};
  for (int index = 95; index <= 98; ++index) {
    for (Size size : sizes) {
      for (int speed : {7, 10}) {
        SCOPED_TRACE(Describe(index, size) + " speed " + std::to_string(speed));
        Stage st(size.w, size.h);
        const Recorded run = Play(st, index, speed);
        ExpectPixels(run, LiteralRain(st, index, speed));
        EXPECT_EQ(run.delays, std::vector<std::uint32_t>(run.frames.size(), 1));
        EXPECT_EQ(run.speeds, std::vector<int>(run.frames.size(), speed));
        // Halftone for Rain down only, and the mode it found put back.
        EXPECT_EQ(run.stretchModes,
                  std::vector<int>(run.frames.size(), index == 95 ? kHalftone : kColorOnColor));
        EXPECT_EQ(run.stretchModeAfter, kColorOnColor);
        EXPECT_TRUE(All(run.revealedAtEnd));
      }
    }
  }
}

TEST(RainRollEffectsTest, RainDownAtSpeed25On100RowsTakesFourStepsThenTheClosingCopy) {
  Stage st(30, 100);
  const Recorded run = Play(st, 95, 25);
  ASSERT_EQ(run.delays, std::vector<std::uint32_t>(4, 1));
  EXPECT_FALSE(All(run.revealed[2]));  // rows 50..74 smeared over rows 50..99
  EXPECT_TRUE(All(run.revealed[3]));   // the last strip, rows 75..99, lands at its own size
  EXPECT_TRUE(All(run.revealedAtEnd));
}

// A strip never holds more lines than the frame: Rain down and right show the frame in their
// one step, Rain left and up (which start one strip in) have no step at all.
TEST(RainRollEffectsTest, RainFasterThanTheFrameIsLong) {
  const std::size_t steps[] = {1, 0, 1, 0};
  for (int index = 95; index <= 98; ++index) {
    SCOPED_TRACE(EffectName(index));
    Stage st(30, 20);
    const Recorded run = Play(st, index, 1 << 16);
    ASSERT_EQ(run.frames.size(), steps[index - 95]);
    if (!run.frames.empty()) {
      EXPECT_TRUE(All(run.revealed[0]));
    }
    EXPECT_TRUE(All(run.revealedAtEnd));
  }
}

// ---- Roll and the combs: the temporary picture composed line by line, shown whole each step.

std::vector<Pixels> LiteralRoll(const Stage& st, int index) {
  const int w = st.w(), h = st.h();
  gfx::Bitmap temp = st.StartUnderFrame();
  auto row = [&](int to, int from) {
    gfx::BitBlt(temp, 0, to, w, 1, st.Frame(), 0, from, gfx::Rop::SrcCopy);
  };
  auto column = [&](int to, int from) {
    gfx::BitBlt(temp, to, 0, 1, h, st.Frame(), from, 0, gfx::Rop::SrcCopy);
  };
  std::vector<Pixels> steps;
  switch (index) {
    case 100:
      for (int i = 0; i <= h - 1; ++i) {
        const int e = std::min(h, i + 30);
        for (int r = 0; r < i; ++r) row(r, r);
        for (int j = i; j < e; ++j) row(j, e + i - j + 29);
        steps.push_back(PixelsOf(temp));
      }
      break;
    case 101:
      for (int i = w; i >= 1; --i) {
        const int a = std::max(0, i - 30);
        for (int c = i; c < w; ++c) column(c, c);
        for (int j = a; j < i; ++j) column(j, i + a - j - 31);
        steps.push_back(PixelsOf(temp));
      }
      break;
    case 102:
      for (int i = 0; i <= w - 1; ++i) {
        const int e = std::min(w, i + 30);
        for (int c = 0; c < i; ++c) column(c, c);
        for (int j = i; j < e; ++j) column(j, e + i - j + 29);
        steps.push_back(PixelsOf(temp));
      }
      break;
    case 103:
      for (int i = h; i >= 0; --i) {
        const int a = std::max(0, i - 30);
        for (int r = i; r < h; ++r) row(r, r);
        for (int j = a; j < i; ++j) row(j, i + a - j - 31);
        steps.push_back(PixelsOf(temp));
      }
      break;
  }
  return steps;
}

TEST(RainRollEffectsTest, RollMirrorsTheBandBeyondTheFrontStepByStep) {
  const Size sizes[] = {{37, 75}, {75, 37}, {23, 11}, {1, 1}, {2, 61}};
  const std::size_t extraSteps[] = {0, 0, 0, 1};  // Roll up runs its front down to 0, Roll left to 1
  for (int index = 100; index <= 103; ++index) {
    for (Size size : sizes) {
      SCOPED_TRACE(Describe(index, size));
      Stage st(size.w, size.h);
      const Recorded run = Play(st, index);
      const bool rows = index == 100 || index == 103;
      ASSERT_EQ(run.frames.size(),
                static_cast<std::size_t>(rows ? size.h : size.w) + extraSteps[index - 100]);
      ExpectPixels(run, LiteralRoll(st, index));
      EXPECT_EQ(run.delays, std::vector<std::uint32_t>(run.frames.size(), 5));
      EXPECT_EQ(run.speeds, std::vector<int>(run.frames.size(), 1));
      EXPECT_EQ(run.speedAfter, kRequestSpeed);
      EXPECT_TRUE(All(run.revealedAtEnd));
    }
  }
}

TEST(RainRollEffectsTest, RollDownLeavesTheLastRowToTheClosingCopy) {
  Stage st(9, 40);
  const Recorded run = Play(st, 100);
  const std::vector<bool>& last = run.revealed.back();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(last[std::size_t(y * 9 + x)], y < 39) << x << "," << y;
  EXPECT_TRUE(All(run.revealedAtEnd));
}

std::vector<Pixels> LiteralCombs(const Stage& st, int index) {
  const int w = st.w(), h = st.h();
  gfx::Bitmap temp = st.StartUnderFrame();
  std::vector<Pixels> steps;
  auto copy = [&](int to, int from) {
    if (index == 116) {
      gfx::BitBlt(temp, to, 0, 1, h, st.Frame(), from, 0, gfx::Rop::SrcCopy);
    } else {
      gfx::BitBlt(temp, 0, to, w, 1, st.Frame(), 0, from, gfx::Rop::SrcCopy);
    }
  };
  const int n = (index == 116 ? w : h) / 2 + 1;
  for (int i = 0; i <= n; i += index == 116 ? 1 : 2) {
    for (int j = 0; j <= i; ++j) {
      const int a = 2 * j;
      copy(a, 2 * n + a - 2 * i);
      copy(2 * n + a - 2 * i + 1, a + 1);
    }
    steps.push_back(PixelsOf(temp));
  }
  return steps;
}

TEST(RainRollEffectsTest, ShowCombsSlideTogetherStepByStep) {
  struct Case {
    int index;
    int w, h;
    std::size_t steps;
  } cases[] = {
      {116, 10, 5, 7},  // n = 6
      {116, 11, 4, 7},  {116, 1, 3, 2},   {116, 2, 3, 3},
      {116, 37, 6, 20}, {117, 5, 10, 4},  // n = 6: i = 0, 2, 4, 6
      {117, 4, 9, 3},                     // n = 5: the combs stop two rows short
      {117, 3, 1, 1},   {117, 6, 37, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.index, {c.w, c.h}));
    Stage st(c.w, c.h);
    const Recorded run = Play(st, c.index);
    ASSERT_EQ(run.frames.size(), c.steps);
    ExpectPixels(run, LiteralCombs(st, c.index));
    EXPECT_EQ(run.delays, std::vector<std::uint32_t>(c.steps, 2));
    EXPECT_EQ(run.speeds, std::vector<int>(c.steps, 2));
    EXPECT_EQ(run.speedAfter, kRequestSpeed);
    EXPECT_TRUE(All(run.revealedAtEnd));
  }
}

// ---- Show from a corner and Sweep: what is revealed, as rectangles marked on a mask.

using Literal = zt::MaskSteps;

TEST(RainRollEffectsTest, ShowFromACornerGrowsWithTheFramesAspect) {
  const Size sizes[] = {{17, 11}, {11, 17}, {12, 12}, {1, 5}, {40, 3}};
  for (int index = 112; index <= 115; ++index) {
    const bool right = index == 113 || index == 115, bottom = index == 112 || index == 113;
    for (Size size : sizes) {
      SCOPED_TRACE(Describe(index, size));
      const int w = size.w, h = size.h;
      Literal literal(w, h);
      if (h < w) {
        for (int t = 0; t < h; t += 2) {
          const int width = w * t / h;
          literal.Rect(right ? w - width : 0, bottom ? h - t : 0, width, t);
          literal.Step();
        }
      } else {
        for (int t = 0; t < w; t += 2) {
          const int height = h * t / w;
          literal.Rect(right ? w - t : 0, bottom ? h - height : 0, t, height);
          literal.Step();
        }
      }
      literal.Step();  // the side has reached the frame's: nothing drawn, one more wait
      Stage st(w, h);
      const Recorded run = Play(st, index);
      ASSERT_EQ(run.revealed, literal.steps);
      // The first step's rectangle is empty: it draws nothing and still waits.
      EXPECT_EQ(std::count(run.revealed[0].begin(), run.revealed[0].end(), true), 0);
      EXPECT_EQ(run.delays, std::vector<std::uint32_t>(run.frames.size(), 5));
      EXPECT_EQ(run.speeds, std::vector<int>(run.frames.size(), 2));
      EXPECT_EQ(run.speedAfter, kRequestSpeed);
      EXPECT_TRUE(All(run.revealedAtEnd));
    }
  }
}

TEST(RainRollEffectsTest, SweepDrawsTwentyTaperingStripsPerStep) {
  const Size sizes[] = {{45, 23}, {23, 45}, {7, 3}};
  for (int index = 129; index <= 132; ++index) {
    const bool rows = index == 129 || index == 132;
    for (Size size : sizes) {
      SCOPED_TRACE(Describe(index, size));
      const int length = rows ? size.h : size.w;
      Literal literal(size.w, size.h);
      auto strip = [&](int from, int count) {
        rows ? literal.Rect(0, from, size.w, count) : literal.Rect(from, 0, count, size.h);
      };
      if (index == 129 || index == 131) {
        for (int o = -400; o < length; o += 20, literal.Step())
          for (int i = 0; i <= 19; ++i) strip(o + 20 * i, 20 - i);
      } else {
        for (int o = length + 400; o > -420; o -= 20, literal.Step())
          for (int i = 1; i <= 20; ++i) strip(o + 20 * i, i);
      }
      Stage st(size.w, size.h);
      const Recorded run = Play(st, index);
      ASSERT_EQ(run.revealed, literal.steps);
      EXPECT_EQ(run.delays, std::vector<std::uint32_t>(run.frames.size(), 30));
      EXPECT_EQ(run.speeds, std::vector<int>(run.frames.size(), kRequestSpeed));
      EXPECT_TRUE(All(run.revealedAtEnd));
    }
  }
}

// Past the first step, which shows the composed picture whole, Roll presents only its moving
// band and Sweep only the last lines of its strips.
TEST(RainRollEffectsTest, StepsPresentOnlyTheLinesTheyChange) {
  for (int index : {100, 101, 102, 103, 129, 130}) {
    SCOPED_TRACE(EffectName(index));
    Stage st(120, 100);
    Play(st, index);
    const bool rows = index == 100 || index == 103 || index == 129;
    const std::int64_t lines = index >= 129 ? 20 : 31;
    const auto& presents = st.Fake().Presents();
    ASSERT_GT(presents.size(), 10u);
    // The first present holds the start picture and the first step; the last the closing copy.
    for (std::size_t i = 1; i + 1 < presents.size(); ++i)
      ASSERT_LE(presents[i].area.Area(), lines * (rows ? 120 : 100)) << i;
  }
}

// Stopped during the second pause, every member still ends with the whole frame, the speed
// and the stretch mode it found.
TEST(RainRollEffectsTest, AnEarlyStopStillEndsWithTheWholeFrame) {
  const int indices[] = {95,  96,  97,  98,  100, 101, 102, 103, 112,
                         113, 114, 115, 116, 117, 129, 130, 131, 132};
  for (int index : indices) {
    SCOPED_TRACE(EffectName(index));
    EXPECT_EQ(FindEffect(index)->close, EffectClose::Always);
    Stage st(41, 37);
    const Recorded run = Play(st, index, 5, 2);
    ASSERT_EQ(run.frames.size(), 2u);
    EXPECT_FALSE(All(run.revealed.back()));
    EXPECT_TRUE(All(run.revealedAtEnd));
    EXPECT_EQ(run.speedAfter, 5);
    EXPECT_EQ(run.stretchModeAfter, kColorOnColor);
  }
}

}  // namespace
