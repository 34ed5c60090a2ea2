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

constexpr int kMoves[] = {59, 65, 66, 67, 68, 69, 75, 76, 82, 88, 133, 134, 135, 136, 137, 138, 139, 140};

// The frame over a start picture with a pattern, so a smear or a repaint from the wrong place
// shows. Every run starts by showing the start picture again, so one stage serves many runs.
constexpr auto kPattern = TransitionStage::Start::Pattern;

// The copies each member makes, written out one by one and run on a plain pixel
// array: every step copies its whole part again.
class LiteralMoves {
 public:
  explicit LiteralMoves(Size size) : w(size.w), h(size.h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) canvas.push_back(StartPixel(3 + x, 2 + y));
  }

  std::vector<Picture> Run(int index) {
    const int cw = w / 2 + 1, ch = h / 2 + 1;
    const float ratio = float(h) / float(w);
    const auto t = [&](int s) { return int(double(s) * double(ratio)); };
    switch (index) {
      case 59:
        for (int s = 0; s < h + 2; s += 1, Step()) Shifted(0, 0, w, std::min(s, h), 0, std::max(0, h - s));
        break;
      case 82:
        for (int s = 0; s < h + 3; s += 2, Step()) {
          const int y = std::max(0, h - s);
          Shifted(0, y, w, h - y, 0, 0);
        }
        break;
      case 69:
        for (int s = 0; s < w + 3; s += 2, Step()) {
          const int x = std::max(0, w - s);
          Shifted(x, 0, w - x, h, 0, 0);
        }
        break;
      case 76:
        for (int s = 0; s < w + 3; s += 2, Step()) Shifted(0, 0, std::min(s, w), h, std::max(0, w - s), 0);
        break;
      case 65:
        for (int s = 0; s < w + 2; s += 1, Step()) {
          const int y = std::max(0, h - t(s));
          Shifted(0, y, std::min(s, w), h - y, std::max(0, w - s), 0);
        }
        break;
      case 66:
        for (int s = 0; s < w + 3; s += 2, Step()) {
          const int x = std::max(0, w - s), y = std::max(0, h - t(s));
          Shifted(x, y, w - x, h - y, 0, 0);
        }
        break;
      case 67:
        for (int s = 0; s < w + 3; s += 2, Step())
          Shifted(0, 0, std::min(s, w), std::min(t(s), h), std::max(0, w - s), std::max(0, h - t(s)));
        break;
      case 68:
        for (int s = 0; s < w + 3; s += 2, Step()) {
          const int x = std::max(0, w - s);
          Shifted(x, 0, w - x, std::min(t(s), h), 0, std::max(0, h - t(s)));
        }
        break;
      case 75: {
        const int half = w / 2;
        for (int s = 0; s < half + 3; s += 2, Step()) {
          Shifted(0, 0, std::min(s, half), h, std::max(0, half - s), 0);
          const int x = std::max(half, w - s);
          Shifted(x, 0, w - x, h, half, 0);
        }
        break;
      }
      case 88: {
        const int half = h / 2;
        for (int s = 0; s < half + 3; s += 2, Step()) {
          Shifted(0, 0, w, std::min(s, half), 0, std::max(0, half - s));
          const int y = std::max(half, h - s);
          Shifted(0, y, w, h - y, 0, half);
        }
        break;
      }
      default: {
        const int length = index <= 136 ? h : w;
        const bool move = index == 133 || index == 134 || index == 137 || index == 138;
        for (int s = 0; s < length + 2; s += 2, Step()) {
          if (move && s > length) s = length;
          Bars(index, s, cw, ch);
        }
      }
    }
    return steps;
  }

 private:
  void Bars(int index, int s, int cw, int ch) {
    switch (index) {
      case 133:
        Shifted(0, 0, cw, s, 0, h - s);
        Shifted(cw, h - s, w - cw, s, cw, 0);
        break;
      case 134:
        Shifted(0, h - s, cw, s, 0, 0);
        Shifted(cw, 0, w - cw, s, cw, h - s);
        break;
      case 135:
        Shifted(0, 0, cw, s, 0, 0);
        Shifted(cw, h - s, w - cw, s, cw, h - s);
        break;
      case 136:
        Shifted(0, h - s, cw, s, 0, h - s);
        Shifted(cw, 0, w - cw, s, cw, 0);
        break;
      case 137:
        Shifted(w - s, 0, s, ch, 0, 0);
        Shifted(0, ch, s, h - ch, w - s, ch);
        break;
      case 138:
        Shifted(0, 0, s, ch, w - s, 0);
        Shifted(w - s, ch, s, h - ch, 0, ch);
        break;
      case 139:
        Shifted(w - s, 0, s, ch, w - s, 0);
        Shifted(0, ch, s, h - ch, 0, ch);
        break;
      case 140:
        Shifted(0, 0, s, ch, 0, 0);
        Shifted(w - s, ch, s, h - ch, w - s, ch);
        break;
    }
  }

  // Nothing lands outside the frame, nothing comes from outside it.
  void Shifted(int dx, int dy, int cw, int ch, int sx, int sy) {
    for (int j = 0; j < ch; ++j)
      for (int i = 0; i < cw; ++i) {
        const int x = dx + i, y = dy + j, fromX = sx + i, fromY = sy + j;
        if (x >= 0 && x < w && y >= 0 && y < h && fromX >= 0 && fromX < w && fromY >= 0 && fromY < h)
          canvas[std::size_t(y * w + x)] = TransitionStage::NewPixel(fromX, fromY);
      }
  }
  void Step() { steps.push_back(canvas); }

  int w, h;
  Picture canvas;
  std::vector<Picture> steps;
};

TEST(MoveEffectsTest, EveryStepMatchesTheLiteralCopies) {
  const Size sizes[] = {{37, 23}, {23, 37}, {40, 3}, {3, 40}, {1, 9}, {9, 1}, {2, 2}, {1, 1}};
  for (Size size : sizes) {
    TransitionStage st(size, kPattern);
    for (int index : kMoves) {
      SCOPED_TRACE(Describe(index, size));
      const Played run = st.Play(index);
      const std::vector<Picture> expected = LiteralMoves(size).Run(index);
      ASSERT_EQ(run.frames.size(), expected.size());
      for (std::size_t step = 0; step < expected.size(); ++step)
        ASSERT_EQ(FirstDifference(run.frames[step], expected[step], size.w), "") << "step " << step;
      EXPECT_EQ(run.frameAtEnd, st.NewFramePixels());
      EXPECT_EQ(run.delays, std::vector<std::uint32_t>(expected.size(), 2));
    }
  }
}

TEST(MoveEffectsTest, RunWithTheirOwnStepAsSpeedAndPutItBack) {
  for (int requested : {25, 7, 0}) {
    TransitionStage st(Size{12, 9}, kPattern);
    for (int index : kMoves) {
      SCOPED_TRACE(Describe(index, {12, 9}) + " speed " + std::to_string(requested));
      st.request.Speed = requested;
      const Played run = st.Play(index);
      const std::int32_t step = index == 59 || index == 65 ? 1 : 2;
      EXPECT_EQ(run.speeds, std::vector<std::int32_t>(run.delays.size(), step));
      // A request below 1 stands for the default speed.
      EXPECT_EQ(run.speedAfter, requested < 1 ? CTransitionEffects::kDefaultSpeed : requested);
    }
  }
}

TEST(MoveEffectsTest, MoveDownTakesLengthPlusTwoStepsAndShowsTheFrameInTheLastTwo) {
  TransitionStage st(Size{3, 100}, kPattern);
  const Played run = st.Play(59);
  ASSERT_EQ(run.frames.size(), 102u);
  EXPECT_NE(run.frames[99], st.NewFramePixels());
  EXPECT_EQ(run.frames[100], st.NewFramePixels());
  EXPECT_EQ(run.frames[101], st.NewFramePixels());
}

// On a square frame a corner move has come as far down or up as across: after its k-th step
// the frame shows a square (k - 1) * step wide in the corner it comes from.
TEST(MoveEffectsTest, CornerMovesGrowFromTheirCornerByTheirStep) {
  struct Case {
    int index, step;
    bool fromLeft, fromTop;
  };
  const Case cases[] = {
      {65, 1, true, false}, {66, 2, false, false}, {67, 2, true, true}, {68, 2, false, true}};
  const int n = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(EffectName(c.index));
    TransitionStage st(Size{n, n}, kPattern);
    const Played run = st.Play(c.index);
    for (int k = 1; k <= 8; ++k) {
      const int side = (k - 1) * c.step;
      const gfx::Rect corner =
          gfx::Rect::FromSize(c.fromLeft ? 0 : n - side, c.fromTop ? 0 : n - side, side, side);
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          const bool changed =
              run.frames[std::size_t(k - 1)][std::size_t(y * n + x)] != StartPixel(3 + x, 2 + y);
          ASSERT_EQ(changed, corner.Contains(x, y)) << "step " << k << " at " << x << ", " << y;
        }
    }
  }
}

// The two bars stop together in the step in which the counter reaches the frame's height, for
// an odd height by clamping the counter that passed it.
TEST(MoveEffectsTest, TowBarMoveDownEndsCompleteWhenTheCounterPassesTheHeight) {
  for (int h : {15, 16}) {
    SCOPED_TRACE(h);
    TransitionStage st(Size{9, h}, kPattern);
    const Played run = st.Play(133);
    ASSERT_EQ(run.frames.size(), std::size_t((h + 1) / 2 + 1));
    EXPECT_EQ(run.frames.back(), st.NewFramePixels());
    EXPECT_NE(run.frames[run.frames.size() - 2], st.NewFramePixels());
  }
}

// Stopped early, a move keeps what its last step drew and nothing closes it.
TEST(MoveEffectsTest, AnEarlyStopLeavesTheLastStepDrawn) {
  const Size size{23, 17};
  for (int index : kMoves) {
    SCOPED_TRACE(EffectName(index));
    TransitionStage st(size, kPattern);
    st.stopAfter = 4;
    const Played run = st.Play(index);
    EXPECT_EQ(run.delays.size(), 4u);
    const std::vector<Picture> expected = LiteralMoves(size).Run(index);
    EXPECT_EQ(FirstDifference(run.frameAtEnd, expected[4], size.w), "");
    EXPECT_NE(run.frameAtEnd, st.NewFramePixels());
  }
}

// What does not change is not drawn: a wipe presents every pixel once, a move presents
// nothing once the frame stands complete, and the parts never reach past their bars.
TEST(MoveEffectsTest, PresentOnlyWhatChanged) {
  const Size size{31, 20};
  auto presentedAreas = [&](int index) {
    TransitionStage st(size, kPattern);
    st.Play(index);
    std::vector<std::int64_t> areas;
    const auto& presents = st.Fake().Presents();
    // The first presentation is the start picture (the first step draws nothing).
    for (std::size_t i = 1; i < presents.size(); ++i) areas.push_back(presents[i].area.Area());
    return areas;
  };
  for (int index : {135, 136, 139, 140}) {
    const std::vector<std::int64_t> areas = presentedAreas(index);
    std::int64_t sum = 0;
    for (std::int64_t a : areas) sum += a;
    EXPECT_EQ(sum, size.w * size.h) << EffectName(index);
  }
  // "Move down": steps 2 .. h + 1 present the part that has entered; the last step would
  // repeat the whole frame and presents nothing.
  const std::vector<std::int64_t> down = presentedAreas(59);
  ASSERT_EQ(down.size(), std::size_t(size.h));
  EXPECT_EQ(down.back(), size.w * size.h);
  for (int k = 0; k < size.h; ++k) EXPECT_EQ(down[std::size_t(k)], size.w * (k + 1));
}

// Frames of no width or height still end, with a bounded number of steps.
TEST(MoveEffectsTest, EmptyFramesEnd) {
  for (Size size : {Size{0, 6}, Size{6, 0}}) {
    TransitionStage st(10, 10, size.w, size.h);
    for (int index : kMoves) {
      st.stopAfter = 1000;
      EXPECT_LT(st.Play(index).delays.size(), 10u) << Describe(index, size);
    }
  }
}

}  // namespace
