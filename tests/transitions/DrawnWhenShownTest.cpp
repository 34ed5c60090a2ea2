// The effects whose steps add small pieces all over the frame (Increase show, Multi-Box,
// Multi-Wipe) copy them straight into the window's surface, and only at the steps a present
// shows. The other tests present every step; these run at the engine's own pace of one present
// per screen frame, and with the frame hanging over the window's edges.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "transitions/TransitionStage.h"

namespace {

using zt::Describe;
using zt::Pixels;
using zt::Size;
using zt::TransitionStage;

const int kIndices[] = {47, 89, 90, 91, 92, 93, 94};

// With steps of 1 to 10 ms most steps present nothing; a present shows exactly what the
// steps so far revealed, the same pixels that a run presenting every step shows after that
// step, and the run ends with the window showing the whole frame.
TEST(DrawnWhenShownTest, EveryPresentShowsWhatTheStepsSoFarRevealed) {
  for (Size size : {Size{200, 150}, Size{350, 40}}) {
    for (int index : kIndices) {
      SCOPED_TRACE(Describe(index, size));
      TransitionStage everyStep(size, TransitionStage::Start::Pattern);
      const zt::Played plan = everyStep.Play(index);

      TransitionStage st(size, TransitionStage::Start::Pattern);
      st.request.EffectIndex = index;
      auto fx = st.Engine();
      fx->PresentInterval = 1'000'000 / 60;
      std::size_t pause = 0, presents = 0, seen = st.Fake().Presents().size();
      fx->StepPause = [&, stagePause = fx->StepPause](std::uint32_t delay) {
        stagePause(delay);
        if (st.Fake().Presents().size() > seen) {
          seen = st.Fake().Presents().size();
          ++presents;
          ASSERT_LT(pause, plan.frames.size());
          EXPECT_EQ(zt::FirstDifference(st.ShownFramePixels(), plan.frames[pause], size.w), "") << pause;
        }
        ++pause;
      };
      fx->Play();
      EXPECT_EQ(pause, plan.frames.size());
      EXPECT_GT(presents, 1u);
      EXPECT_LT(presents, pause);
      EXPECT_TRUE(st.WindowShowsCopy());
      EXPECT_EQ(st.FramePixels(), plan.frameAtEnd);
    }
  }
}

// A frame that hangs over the window's left and bottom edges (or its right and top edges) is
// drawn where it lies on the window, exactly as a frame that lies on it whole, and nowhere else.
TEST(DrawnWhenShownTest, AFrameOverTheWindowsEdgesIsDrawnWhereItLiesOnIt) {
  const int w = 61, h = 43;
  struct Place {
    int left, top;
  };
  for (Place place : {Place{-9, 12}, Place{25, -14}}) {
    for (int index : kIndices) {
      SCOPED_TRACE(Describe(index, {w, h}) + " at " + std::to_string(place.left) + "," +
                   std::to_string(place.top));
      TransitionStage whole(w + 7, h + 5, w, h, 3, 2);
      whole.PaintStart();
      const zt::Played plan = whole.Play(index);

      TransitionStage st(w, h, w, h, place.left, place.top);
      st.PaintStart();
      st.request.EffectIndex = index;
      // The part of the frame on the window, in frame coordinates.
      const gfx::Rect onWindow =
          gfx::Rect{0, 0, w, h}.Intersected(gfx::Rect{0, 0, w, h}.Translated(-place.left, -place.top));
      auto fx = st.Engine();
      std::size_t step = 0;
      fx->StepPause = [&, stagePause = fx->StepPause](std::uint32_t delay) {
        stagePause(delay);
        ASSERT_LT(step, plan.revealed.size());
        for (int y = onWindow.top; y < onWindow.bottom; ++y) {
          for (int x = onWindow.left; x < onWindow.right; ++x) {
            const bool shown =
                st.Copy().GetPixel(place.left + x, place.top + y) == TransitionStage::NewPixel(x, y);
            ASSERT_EQ(shown, plan.revealed[step][std::size_t(y * w + x)])
                << step << " (" << x << ", " << y << ")";
          }
        }
        ++step;
      };
      fx->Play();
      EXPECT_EQ(step, plan.revealed.size());
      EXPECT_TRUE(st.OutsideFrameUntouched());
      EXPECT_TRUE(st.WindowShowsCopy());
    }
  }
}

}  // namespace
