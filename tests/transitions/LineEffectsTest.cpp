#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "transitions/EffectCatalogue.h"
#include "transitions/TransitionStage.h"

namespace {

using zt::All;
using zt::Describe;
using zt::Mask;
using zt::Played;
using zt::Size;
using zt::TransitionStage;

constexpr int kRequestSpeed = 25;

// A run on a w x h frame; `stopAfter` = k stops it during the k-th pause.
Played Play(int index, int w, int h, int stopAfter = -1, unsigned seed = 1234) {
  TransitionStage st(Size{w, h});
  st.request.Speed = kRequestSpeed;
  st.stopAfter = stopAfter;
  st.seed = seed;
  return st.Play(index);
}

// The effects drawn by hand, as 2-pixel lines (or other widths) on a mask.
struct Literal : zt::MaskSteps {
  using MaskSteps::MaskSteps;
  void Row(int y, int height = 2) { Rect(0, y, w, height); }
  void Column(int x, int width = 2) { Rect(x, 0, width, h); }
  void Line(bool rows, int at, int width = 2) { rows ? Row(at, width) : Column(at, width); }
};

void ExpectSteps(const Played& run, const std::vector<Mask>& expected, std::uint32_t delay, int speed) {
  ASSERT_EQ(run.revealed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(run.revealed[i], expected[i]) << "step " << i;
  EXPECT_EQ(run.delays, std::vector<std::uint32_t>(expected.size(), delay));
  EXPECT_EQ(run.speeds, std::vector<int>(expected.size(), speed));
  EXPECT_EQ(run.speedAfter, kRequestSpeed);
}

TEST(LineEffectsTest, PassesDrawTheirLinesInOrder) {
  struct Case {
    int index;
    int length;  // of the frame across its lines; the other side is 3
    std::vector<int> lines;
  } cases[] = {
      {48, 8, {0, 4, 8, 2, 6}},  // row 8 lies outside the frame and shows nothing
      {48, 7, {0, 4, 2, 6}},     {48, 1, {0, 2}},        {49, 9, {0, 4, 8, 6, 2}},  // pass 2 starts at row 6
      {49, 8, {0, 4, 8, 6, 2}},  {49, 2, {0}},            // no row of pass 2 lies in the frame
      {50, 8, {6, 2, 4, 0}},     {50, 7, {5, 1, 3, -1}},  // the line at -1 shows column 0
      {51, 7, {5, 1, -1, 3, 7}}, {51, 5, {3, -1, 1, 5}}, {52, 9, {0, 4, 8, 2, 6}}, {53, 9, {0, 4, 8, 6, 2}},
      {54, 8, {6, 2, 4, 0}},     {54, 5, {3, -1, 1}},    {55, 8, {6, 2, 0, 4, 8}}, {55, 5, {3, -1, 1, 5}},
  };
  for (const Case& c : cases) {
    const bool rows = c.index == 48 || c.index == 49 || c.index == 54 || c.index == 55;
    const int w = rows ? 3 : c.length, h = rows ? c.length : 3;
    SCOPED_TRACE(Describe(c.index, {w, h}));
    Literal literal(w, h);
    for (int at : c.lines) {
      literal.Line(rows, at);
      literal.Step();
    }
    ExpectSteps(Play(c.index, w, h), literal.steps, c.index <= 49 ? 10 : 5, 2);
  }
}

// No Line pass member makes a closing copy: its lines alone must cover the frame, also on the
// odd sizes where the lines counted back from the far edge fall on odd positions.
TEST(LineEffectsTest, PassesCoverFramesOfEverySize) {
  for (int index = 48; index <= 55; ++index) {
    for (int length = 1; length <= 13; ++length) {
      const bool rows = index == 48 || index == 49 || index == 54 || index == 55;
      const int w = rows ? 3 : length, h = rows ? length : 3;
      SCOPED_TRACE(Describe(index, {w, h}));
      EXPECT_TRUE(All(Play(index, w, h).revealedAtEnd));
    }
  }
}

// Each step shows one whole 2-pixel line that was not shown before, or nothing for the line
// that lies just past an even frame; there are as many steps as lines.
TEST(LineEffectsTest, RandomLinesShowEveryLineExactlyOnce) {
  for (int index : {56, 57}) {
    const bool rows = index == 56;
    for (int length : {1, 2, 7, 10, 33}) {
      for (unsigned seed : {1234u, 1u, 99u}) {
        const int w = rows ? 5 : length, h = rows ? length : 5;
        SCOPED_TRACE(Describe(index, {w, h}) + " seed " + std::to_string(seed));
        const Played run = Play(index, w, h, -1, seed);
        ASSERT_EQ(run.revealed.size(), static_cast<std::size_t>(length / 2 + 1));
        Mask before(static_cast<std::size_t>(w * h), false);
        int empty = 0;
        for (const Mask& after : run.revealed) {
          // The pixel lines this step showed for the first time.
          std::vector<int> fresh;
          for (int line = 0; line < length; ++line) {
            const int x = rows ? 0 : line, y = rows ? line : 0;
            const std::size_t at = std::size_t(y * w + x);
            if (after[at] && !before[at]) fresh.push_back(line);
          }
          if (fresh.empty()) {
            ++empty;
          } else {
            ASSERT_EQ(fresh.front() % 2, 0);
            ASSERT_EQ(fresh.back(), std::min(length, fresh.front() + 2) - 1);
            ASSERT_EQ(fresh.size(), static_cast<std::size_t>(fresh.back() - fresh.front() + 1));
          }
          Literal line(w, h);
          line.mask = before;
          if (!fresh.empty()) line.Line(rows, fresh.front());
          ASSERT_EQ(after, line.mask);  // whole lines, nothing else
          before = after;
        }
        EXPECT_EQ(empty, length % 2 == 0 ? 1 : 0);
        EXPECT_TRUE(All(run.revealedAtEnd));
        EXPECT_EQ(run.speeds, std::vector<int>(run.revealed.size(), 2));
        EXPECT_EQ(run.delays, std::vector<std::uint32_t>(run.revealed.size(), 8));
      }
    }
  }
}

TEST(LineEffectsTest, RandomCrossLinesDrawAColumnThenARowPerStep) {
  const Size sizes[] = {{9, 7}, {10, 1}, {1, 5}, {24, 17}};
  for (Size size : sizes) {
    for (unsigned seed : {1234u, 5u}) {
      SCOPED_TRACE(Describe(99, size) + " seed " + std::to_string(seed));
      Literal literal(size.w, size.h);
      std::srand(seed);
      std::vector<int> left;
      for (int x = 0; x <= 2 * (size.w / 2); x += 2) left.push_back(x);
      while (!left.empty()) {
        const std::size_t k = std::size_t(std::rand()) % left.size();
        const int x = left[k];
        const int y = std::rand() % size.h;
        literal.Column(x);
        literal.Row(y);
        left.erase(left.begin() + std::ptrdiff_t(k));
        literal.Step();
      }
      const Played run = Play(99, size.w, size.h, -1, seed);
      ExpectSteps(run, literal.steps, 5, 2);
      EXPECT_TRUE(All(run.revealedAtEnd));
    }
  }
}

TEST(LineEffectsTest, ScansDrawTheirStripsInOrder) {
  struct Case {
    int index;
    int w, h;
    int width;                            // of every strip
    std::vector<std::vector<int>> steps;  // the strips' first lines, per step
    std::uint32_t delay;
    int speed;
  } cases[] = {
      {104, 3, 5, 2, {{0}, {2}, {4}, {6}}, 2, 2},      {104, 3, 4, 2, {{0}, {2}, {4}}, 2, 2},
      {105, 5, 3, 1, {{4}, {3}, {2}, {1}, {0}}, 5, 1},  // one column per step, w steps
      {106, 5, 3, 2, {{0}, {2}, {4}}, 5, 2},           {107, 3, 7, 2, {{0, 5}, {2, 3}, {4, 1}}, 5, 2},
      {108, 6, 3, 2, {{0, 4}, {2, 2}, {4, 0}}, 5, 2},  {109, 3, 7, 2, {{2, 4}, {0, 6}}, 5, 2},
      {110, 6, 3, 2, {{2, 4}, {0, 6}}, 5, 2},          {111, 3, 5, 2, {{3}, {1}, {-1}}, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.index, {c.w, c.h}));
    const bool rows = c.index == 104 || c.index == 107 || c.index == 109 || c.index == 111;
    Literal literal(c.w, c.h);
    for (const std::vector<int>& step : c.steps) {
      for (int at : step) literal.Line(rows, at, c.width);
      literal.Step();
    }
    ExpectSteps(Play(c.index, c.w, c.h), literal.steps, c.delay, c.speed);
  }
}

TEST(LineEffectsTest, ScanLeftCoversEveryColumnOneAtATime) {
  for (int w : {1, 2, 17}) {
    SCOPED_TRACE(w);
    const Played run = Play(105, w, 4);
    ASSERT_EQ(run.revealed.size(), static_cast<std::size_t>(w));
    EXPECT_TRUE(All(run.revealed.back()));
  }
}

// The strips of about 10 lines as the shutter draws them; a frame under 10 lines is one strip.
std::vector<Mask> LiteralShutter(int index, int w, int h) {
  Literal literal(w, h);
  if (index == 118) {
    const int n = std::max(1, h / 10), t = h / n + 1;
    for (int s = 0; s <= w + 2; s += 2) {
      for (int k = 0; k < n; k += 2) {
        literal.Rect(s, t * k, 2, t);
        literal.Rect(w - s, t * (k + 1), 2, t);
      }
      literal.Step();
    }
  } else {
    const int n = std::max(1, w / 10), t = w / n + 1;
    for (int s = 0; s <= h; s += 2) {
      for (int k = 0; k < n; k += 2) {
        literal.Rect(t * k, s, t, std::min(h, s + 2) - s);
        const int y = std::max(0, h - s - 2);
        literal.Rect(t * (k + 1), y, t, h - s - y);
      }
      literal.Step();
    }
  }
  return literal.steps;
}

TEST(LineEffectsTest, ShuttersOpenStripsFromBothEnds) {
  const Size sizes[] = {{23, 31}, {31, 23}, {40, 20}, {9, 7}, {7, 9}, {1, 1}};
  for (int index : {118, 119}) {
    for (Size size : sizes) {
      SCOPED_TRACE(Describe(index, size));
      const Played run = Play(index, size.w, size.h);
      ExpectSteps(run, LiteralShutter(index, size.w, size.h), 2, 2);
      // The shutter opens the whole frame itself, small frames included.
      EXPECT_TRUE(All(run.revealed.back()));
    }
  }
}

TEST(LineEffectsTest, WindowBlindsShowOnePhasePerStep) {
  struct Case {
    int index;
    bool rows;
    bool backwards;
  } cases[] = {{145, true, false}, {146, false, true}, {147, false, false}, {148, true, true}};
  for (const Case& c : cases) {
    for (int length : {45, 7}) {
      const int w = c.rows ? 6 : length, h = c.rows ? length : 6;
      SCOPED_TRACE(Describe(c.index, {w, h}));
      Literal literal(w, h);
      for (int n = 0; n < 20; ++n) {
        const int p = c.backwards ? 19 - n : n;
        for (int m = 0; p + 20 * m < length; ++m) literal.Line(c.rows, p + 20 * m, 1);
        literal.Step();
      }
      const Played run = Play(c.index, w, h);
      ExpectSteps(run, literal.steps, 30, kRequestSpeed);
      EXPECT_TRUE(All(run.revealedAtEnd));
    }
  }
}

// Stopped during the second pause, the run draws a third step and ends; only the members with
// a closing copy then show the whole frame, and every member has put the speed back.
TEST(LineEffectsTest, AnEarlyStopKeepsTheClosingCopyOfTheScansAndShutters) {
  const int indices[] = {48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  99,  104, 105,
                         106, 107, 108, 109, 110, 111, 118, 119, 145, 146, 147, 148};
  for (int index : indices) {
    SCOPED_TRACE(EffectName(index));
    const Played run = Play(index, 41, 37, 2);
    ASSERT_EQ(run.revealed.size(), 2u);
    const bool closes = FindEffect(index)->close == EffectClose::Always;
    EXPECT_EQ(closes, index >= 107 && index <= 119);
    EXPECT_EQ(All(run.revealedAtEnd), closes);
    EXPECT_EQ(run.speedAfter, kRequestSpeed);
  }
}

}  // namespace
