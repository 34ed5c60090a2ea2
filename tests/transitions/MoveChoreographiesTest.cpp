#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "transitions/EffectCatalogue.h"
#include "transitions/TransitionStage.h"

namespace {

using zt::Describe;
using zt::FirstDifference;
using zt::Played;
using zt::Size;
using zt::StartPixel;
using zt::TransitionStage;
using Picture = zt::Pixels;

// The frame over a start picture with a pattern, so a smear or a repaint from the wrong place
// shows.
constexpr auto kPattern = TransitionStage::Start::Pattern;

// The members written out as the named piece movements, in the vertical
// form (top and bottom read left and right for the horizontal members).
enum class Mv {
  TopSlidesDown,
  BottomSlidesUp,
  BottomEmergesDown,
  TopEmergesUp,
  CarryDown,  // bottom half enters at the top and is carried down
  CarryUp,    // top half enters at the bottom and is carried up
  StripsDown,
  StripsUp,
  None,
};

struct Member {
  int index;
  bool horizontal;
  int step;
  Mv first;
  int pause;
  Mv second;
};

constexpr Member kMembers[] = {
    {60, false, 1, Mv::TopSlidesDown, 1000, Mv::BottomEmergesDown},
    {61, false, 1, Mv::TopSlidesDown, 0, Mv::BottomSlidesUp},
    {62, false, 1, Mv::CarryDown, 0, Mv::TopEmergesUp},
    {63, false, 1, Mv::CarryDown, 0, Mv::TopSlidesDown},
    {64, false, 1, Mv::StripsDown, 0, Mv::None},
    {70, true, 2, Mv::BottomSlidesUp, 1000, Mv::TopEmergesUp},
    {71, true, 1, Mv::BottomSlidesUp, 0, Mv::TopSlidesDown},
    {72, true, 1, Mv::CarryUp, 0, Mv::BottomEmergesDown},
    {73, true, 2, Mv::CarryUp, 0, Mv::BottomSlidesUp},
    {74, true, 2, Mv::StripsUp, 0, Mv::None},
    {77, true, 2, Mv::TopSlidesDown, 1000, Mv::BottomEmergesDown},
    {78, true, 2, Mv::TopSlidesDown, 800, Mv::BottomSlidesUp},
    {79, true, 2, Mv::CarryDown, 1000, Mv::TopEmergesUp},
    {80, true, 2, Mv::CarryDown, 1000, Mv::TopSlidesDown},
    {81, true, 2, Mv::StripsDown, 0, Mv::None},
    {83, false, 2, Mv::BottomSlidesUp, 1000, Mv::TopEmergesUp},
    {84, false, 2, Mv::BottomSlidesUp, 1000, Mv::TopSlidesDown},
    {85, false, 2, Mv::CarryUp, 1000, Mv::BottomEmergesDown},
    {86, false, 2, Mv::CarryUp, 1000, Mv::BottomSlidesUp},
    {87, false, 2, Mv::StripsUp, 0, Mv::None},
};

// Every step copies its whole piece again and repaints the whole strip a carried piece has
// left. The carry and the strips are written downwards; upwards they run in mirrored
// coordinates along the travel.
class LiteralChoreography {
 public:
  LiteralChoreography(const Member& m, Size size)
      : member(m), w(size.w), h(size.h), length(m.horizontal ? size.w : size.h), p(m.step) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) canvas.push_back(StartPixel(3 + x, 2 + y));
  }

  std::vector<Picture> Run() {
    const int half = length / 2;
    // The half that goes first is half long.
    const bool topFirst = member.first == Mv::TopSlidesDown || member.first == Mv::CarryUp;
    const int split = topFirst ? half : length - half;
    Phase(member.first, split, member.pause);
    if (member.second != Mv::None) Phase(member.second, split, 0);
    return steps;
  }

 private:
  void Phase(Mv movement, int s, int pause) {
    const int L = length;
    switch (movement) {
      case Mv::TopSlidesDown:
        for (int c = 0;; c += p) {
          const bool end = c > s;
          if (end) Pause(pause);
          Copy(false, 0, std::min(c, s), std::max(0, s - c));
          Step(2);
          if (end) return;
        }
      case Mv::BottomSlidesUp:
        for (int c = 0;; c += p) {
          const bool end = L - c < s;
          if (end) Pause(pause);
          const int y = std::max(s, L - c);
          Copy(false, y, L - y, s);
          Step(2);
          if (end) return;
        }
      case Mv::BottomEmergesDown:
        for (int c = 0;; c += p) {
          const bool end = s + c > L;
          if (end) Pause(pause);
          Copy(false, s, std::min(L, s + c) - s, std::max(s, L - c));
          Step(2);
          if (end) return;
        }
      case Mv::TopEmergesUp:
        for (int c = 0;; c += p) {
          const bool end = s - c < 0;
          if (end) Pause(pause);
          const int y = std::max(0, s - c);
          Copy(false, y, s - y, 0);
          Step(2);
          if (end) return;
        }
      case Mv::CarryDown:
      case Mv::CarryUp: {
        const bool up = movement == Mv::CarryUp;
        const int H = L / 2;
        for (int c = 0;; c += p) {
          Copy(up, 0, std::min(c, H), std::max(H, L - c));
          Step(2);
          if (c > H) break;
        }
        for (int c = 0;; c += p) {
          const bool end = c + p > L - H;
          if (end) Pause(pause);
          Restore(up, c, p);
          Copy(up, end ? L - H : c + p, H, L - H);
          Step(2);
          if (end) return;
        }
      }
      case Mv::StripsDown:
      case Mv::StripsUp: {
        const bool up = movement == Mv::StripsUp;
        const int size = L / 20 + 1;
        const bool downMember = !member.horizontal && !up;
        const int step = L < 20 && !downMember ? size : p;
        for (int i = 19; i >= 0; --i) {
          const int place = i * size;
          for (int y = 0;; y += step) {
            const bool end = y > place;
            if (y > 0) Restore(up, y - step, step);
            Copy(up, end ? place : y, size, place);
            Step(2);
            if (end) break;
          }
        }
        return;
      }
      case Mv::None:
        return;
    }
  }

  // Rows (columns for the horizontal members) [from, from + n) of the new frame at `at`,
  // counted from the far edge when `mirrored`.
  void Copy(bool mirrored, int at, int n, int from) {
    if (mirrored) {
      at = length - at - n;
      from = length - from - n;
    }
    for (int j = 0; j < n; ++j) {
      const int to = at + j, source = from + j;
      if (to < 0 || to >= length || source < 0 || source >= length) continue;
      for (int k = 0; k < (member.horizontal ? h : w); ++k) {
        if (member.horizontal) {
          Set(to, k, TransitionStage::NewPixel(source, k));
        } else {
          Set(k, to, TransitionStage::NewPixel(k, source));
        }
      }
    }
  }
  void Restore(bool mirrored, int at, int n) {
    if (mirrored) at = length - at - n;
    for (int j = std::max(0, at); j < std::min(length, at + n); ++j)
      for (int k = 0; k < (member.horizontal ? h : w); ++k) {
        if (member.horizontal) {
          Set(j, k, StartPixel(3 + j, 2 + k));
        } else {
          Set(k, j, StartPixel(3 + k, 2 + j));
        }
      }
  }
  void Set(int x, int y, gfx::Pixel pixel) { canvas[std::size_t(y * w + x)] = pixel; }
  void Pause(int pause) {
    if (pause != 0) Step(std::uint32_t(pause));
  }
  void Step(std::uint32_t delay) {
    steps.push_back(canvas);
    delays.push_back(delay);
  }

  const Member& member;
  int w, h, length, p;
  Picture canvas;
  std::vector<Picture> steps;

 public:
  std::vector<std::uint32_t> delays;
};

// Odd and even halves, a strip that is shorter than the step (21: strips of 2, the last 1),
// frames under 20 pixels long, and frames 1 pixel thin.
TEST(MoveChoreographiesTest, EveryStepMatchesTheLiteralMoves) {
  const Size sizes[] = {{41, 27}, {26, 43}, {21, 22}, {13, 7}, {7, 13}, {1, 5}, {5, 1}, {2, 3}};
  for (Size size : sizes) {
    TransitionStage st(size, kPattern);
    for (const Member& member : kMembers) {
      SCOPED_TRACE(Describe(member.index, size));
      const Played run = st.Play(member.index);
      LiteralChoreography literal(member, size);
      const std::vector<Picture> expected = literal.Run();
      ASSERT_EQ(run.delays, literal.delays);
      for (std::size_t step = 0; step < expected.size(); ++step)
        ASSERT_EQ(FirstDifference(run.frames[step], expected[step], size.w), "") << "step " << step;
      EXPECT_EQ(run.frameAtEnd, st.NewFramePixels());
    }
  }
}

TEST(MoveChoreographiesTest, MoveDown1TakesFiftyTwoStepsPerHalfWithThePauseInTheLastOfTheFirst) {
  TransitionStage st(Size{3, 100}, kPattern);
  const Played run = st.Play(60);
  std::vector<std::uint32_t> expected(51, 2);
  expected.push_back(1000);
  expected.insert(expected.end(), 53, 2);
  EXPECT_EQ(run.delays, expected);
  // At the pause the top half has come in whole and the bottom half not begun.
  const Picture& atPause = run.frames[51];
  for (int y = 0; y < 100; ++y)
    EXPECT_EQ(atPause[std::size_t(3 * y)], y < 50 ? TransitionStage::NewPixel(0, y) : StartPixel(3, 2 + y))
        << y;
}

// While the bottom half is carried down, the rows it has left show the start picture again.
TEST(MoveChoreographiesTest, MoveDown3ShowsTheStartPictureAboveTheCarriedHalf) {
  TransitionStage st(Size{4, 40}, kPattern);
  const Played run = st.Play(62);
  // 22 steps bring the half in at the top; then each step carries it one row down.
  for (int carried : {1, 10, 19}) {
    const Picture& shown = run.frames[std::size_t(21 + carried)];
    for (int y = 0; y < 40; ++y) {
      const bool inHalf = y >= carried && y < carried + 20;
      const gfx::Pixel expected =
          inHalf ? TransitionStage::NewPixel(2, y - carried + 20) : StartPixel(5, 2 + y);
      EXPECT_EQ(shown[std::size_t(4 * y + 2)], expected) << carried << " row " << y;
    }
  }
}

// "Move down 5" on 40 rows: strips of 3 rows at 0, 3, ... 57. The six at 42 .. 57 lie past
// the bottom edge and take 59 + 56 + ... + 44 = 309 steps; the strip at 39 (1 row) takes 41,
// the one at 36 takes 38; 4 steps later the strip of 33 .. 35 stands at rows 4 .. 6. Stopped
// then, the placed strips and that one are all there is.
TEST(MoveChoreographiesTest, AStopInMoveDown5LeavesPlacedStripsAndTheMovingOneOverTheStart) {
  TransitionStage st(Size{4, 40}, kPattern);
  st.stopAfter = 309 + 41 + 38 + 4;
  const Played run = st.Play(64);
  EXPECT_EQ(run.delays.size(), std::size_t(st.stopAfter));
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 4; ++x) {
      gfx::Pixel expected = StartPixel(3 + x, 2 + y);
      if (y >= 36) expected = TransitionStage::NewPixel(x, y);
      if (y >= 4 && y < 7) expected = TransitionStage::NewPixel(x, y + 29);
      ASSERT_EQ(run.frameAtEnd[std::size_t(4 * y + x)], expected) << x << ", " << y;
    }
  }
}

// Each member runs with its step as Speed and puts the request's speed back. On frames under
// 20 pixels long in the travel, the strips and so the steps of the "5" members are 1 pixel.
TEST(MoveChoreographiesTest, RunWithTheirStepAsSpeedAndPutItBack) {
  struct Case {
    int index;
    Size size;
    std::int32_t step;
  };
  std::vector<Case> cases;
  for (const Member& member : kMembers) cases.push_back({member.index, {30, 24}, member.step});
  const Case small[] = {{74, {19, 30}, 1}, {74, {20, 3}, 2}, {81, {5, 40}, 1}, {81, {20, 1}, 2},
                        {87, {30, 19}, 1}, {87, {3, 20}, 2}, {64, {30, 5}, 1}};
  cases.insert(cases.end(), std::begin(small), std::end(small));
  for (const Case& c : cases) {
    for (int requested : {25, 40}) {
      SCOPED_TRACE(Describe(c.index, c.size) + " speed " + std::to_string(requested));
      TransitionStage st(c.size, kPattern);
      st.request.Speed = requested;
      const Played run = st.Play(c.index);
      EXPECT_EQ(run.speeds, std::vector<std::int32_t>(run.delays.size(), c.step));
      EXPECT_EQ(run.speedAfter, requested);
    }
  }
}

// Twenty strips of floor(length / 20) + 1 reach past the far edge on frames up to 380 pixels
// long (previews). The strips wholly past it come first and take their steps like the others,
// floor(place / p) + 2 each, showing nothing: the run is as long as the travel says.
TEST(MoveChoreographiesTest, StripsPastTheFarEdgeTakeTheirStepsAndShowNothing) {
  struct Case {
    int index;
    Size size;
    int steps;       // of the whole run
    int emptySteps;  // of the strips past the far edge, which come first
  };
  const Case cases[] = {
      {64, {10, 100}, 1180, 330},  // strips of 6 at 0 .. 114, step 1
      {87, {10, 380}, 1940, 192},  // strips of 20 at 0 .. 380, step 2
      {74, {100, 10}, 610, 168},   // strips of 6, step 2
      {81, {41, 3}, 320, 159},     // strips of 3 at 0 .. 57, step 2
      {81, {381, 4}, 1940, 0},     // strips of 20 at 0 .. 380: all inside
      {64, {9, 7}, 230, 195},      // under 20 pixels: strips of 1 at 0 .. 19, step 1
      {87, {9, 7}, 230, 195},     {74, {7, 9}, 230, 195}, {81, {19, 3}, 230, 21}, {87, {2, 1}, 230, 228},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.index, c.size));
    TransitionStage st(c.size, kPattern);
    const Played run = st.Play(c.index);
    EXPECT_EQ(run.delays, std::vector<std::uint32_t>(std::size_t(c.steps), 2));
    Picture start;
    for (int y = 0; y < c.size.h; ++y)
      for (int x = 0; x < c.size.w; ++x) start.push_back(StartPixel(3 + x, 2 + y));
    for (int step = 0; step < c.emptySteps; ++step)
      ASSERT_EQ(FirstDifference(run.frames[std::size_t(step)], start, c.size.w), "") << "step " << step;
    EXPECT_NE(FirstDifference(run.frames[std::size_t(c.emptySteps)], start, c.size.w), "");
    EXPECT_EQ(run.frameAtEnd, st.NewFramePixels());
  }
}

// What stands still is not drawn again: a strip presents itself and its trail, never more.
TEST(MoveChoreographiesTest, StripsPresentOnlyThemselvesAndTheirTrail) {
  for (int index : {64, 74, 81, 87}) {
    SCOPED_TRACE(EffectName(index));
    TransitionStage st(Size{60, 40}, kPattern);
    st.Play(index);
    const bool sideways = index == 74 || index == 81;
    const int strip = (sideways ? 60 : 40) / 20 + 1, p = index == 64 ? 1 : 2;
    const std::int64_t most = std::int64_t(strip + p) * (sideways ? 40 : 60);
    const auto& presents = st.Fake().Presents();
    for (std::size_t i = 1; i < presents.size(); ++i) ASSERT_LE(presents[i].area.Area(), most) << i;
  }
}

TEST(MoveChoreographiesTest, EmptyFramesEnd) {
  for (Size size : {Size{0, 6}, Size{6, 0}}) {
    TransitionStage st(10, 10, size.w, size.h);
    for (const Member& member : kMembers) {
      st.stopAfter = 1000;
      EXPECT_LT(st.Play(member.index).delays.size(), 10u) << Describe(member.index, size);
    }
  }
}

}  // namespace
