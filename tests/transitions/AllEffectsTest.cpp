// Properties every one of the 161 effects must have, run index by index on frames of awkward
// sizes placed away from the window's corner, with a fixed seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "transitions/EffectCatalogue.h"
#include "transitions/TransitionStage.h"

namespace {

using zt::All;
using zt::TransitionStage;

struct Shape {
  int screenW, screenH, frameW, frameH, left, top;
};

// A landscape and a portrait frame of odd sizes, neither at the window's corner.
constexpr Shape kShapes[] = {{90, 60, 61, 37, 17, 11}, {60, 90, 37, 61, 9, 14}};

// Over a start picture with a pattern, so that a repaint from the wrong place shows.
std::unique_ptr<TransitionStage> Stage(const Shape& s, int index) {
  auto st = std::make_unique<TransitionStage>(s.screenW, s.screenH, s.frameW, s.frameH, s.left, s.top);
  st->PaintStart();
  st->request.EffectIndex = index;
  return st;
}

std::string Describe(const Shape& s, int index) { return zt::Describe(index, {s.frameW, s.frameH}); }

// What one whole run looked like after each of its pauses.
struct Trace {
  std::vector<std::vector<bool>> shownAfter;  // per pause
  std::vector<std::uint32_t> delays;
  int badWindowStep = -1;   // first pause at which the window differed from the copy
  int badOutsideStep = -1;  // first pause at which a pixel outside the frame had changed
  std::vector<bool> shownAtEnd;
  bool windowAtEnd = false, outsideAtEnd = false;
};

Trace Record(const Shape& s, int index, int stopAfter = -1) {
  auto st = Stage(s, index);
  st->stopAfter = stopAfter;
  Trace trace;
  int step = 0;
  const zt::Played run = st->Play(index, [&] {
    if (trace.badWindowStep < 0 && !st->WindowShowsCopy()) trace.badWindowStep = step;
    if (trace.badOutsideStep < 0 && !st->OutsideFrameUntouched()) trace.badOutsideStep = step;
    ++step;
  });
  trace.shownAfter = run.revealed;
  trace.delays = run.delays;
  trace.shownAtEnd = run.revealedAtEnd;
  trace.windowAtEnd = st->WindowShowsCopy();
  trace.outsideAtEnd = st->OutsideFrameUntouched();
  return trace;
}

TEST(AllEffectsTest, EveryIndexRevealsTheWholeFrameAndNothingElse) {
  for (const Shape& s : kShapes) {
    for (int index = 0; index < kEffectCount; ++index) {
      SCOPED_TRACE(Describe(s, index));
      const Trace trace = Record(s, index);
      EXPECT_FALSE(trace.delays.empty());
      EXPECT_EQ(trace.badWindowStep, -1);
      EXPECT_EQ(trace.badOutsideStep, -1);
      EXPECT_TRUE(trace.windowAtEnd);
      EXPECT_TRUE(trace.outsideAtEnd);
      EXPECT_TRUE(All(trace.shownAtEnd));
    }
  }
}

// Presenting once a frame, a run may leave undrawn the steps no present shows. Yet at every
// pause the window shows a state the run presenting every step had at that pause or before;
// every present and every pause of a frame or longer shows that run's state at the pause; and
// both runs end alike.
TEST(AllEffectsTest, PresentsOnceAFrameShowWhatEveryStepShows) {
  constexpr std::uint64_t kFrame = 1'000'000 / 60;
  for (const Shape& s : kShapes) {
    for (int index = 0; index < kEffectCount; ++index) {
      SCOPED_TRACE(Describe(s, index));
      const zt::Played every = Stage(s, index)->Play(index);
      auto st = Stage(s, index);
      st->presentInterval = kFrame;
      std::size_t seen = 0, pause = 0;
      int presents = 0;
      const zt::Played paced = st->Play(index, [&] {
        const std::size_t i = pause++;
        if (i >= every.frames.size()) return;
        const bool presented = st->Fake().Presents().size() > seen;
        seen = st->Fake().Presents().size();
        presents += presented ? 1 : 0;
        const zt::Pixels shown = st->ShownFramePixels();
        if (presented || std::uint64_t{st->delays.back()} * 1000 >= kFrame) {
          ASSERT_EQ(shown, every.frames[i]) << "pause " << i;
        } else {
          bool earlier = false;
          for (std::size_t j = i + 1; j-- > 0 && !earlier;) earlier = shown == every.frames[j];
          ASSERT_TRUE(earlier) << "pause " << i << " shows a state no step had";
        }
      });
      EXPECT_GT(presents, 0);
      EXPECT_EQ(paced.delays, every.delays);
      EXPECT_EQ(paced.frameAtEnd, every.frameAtEnd);
      EXPECT_TRUE(st->WindowShowsCopy());
    }
  }
}

// Frames a pixel or two across make some effects' grids, strips and random points degenerate:
// none may crash, hang, draw outside the frame or leave a pixel of it unrevealed.
TEST(AllEffectsTest, TinyFramesAreRevealedWhole) {
  constexpr Shape kTiny[] = {
      {9, 9, 1, 1, 2, 3}, {9, 9, 1, 5, 2, 3}, {9, 9, 5, 1, 2, 3}, {9, 9, 2, 3, 2, 3}, {9, 9, 3, 2, 2, 3}};
  for (const Shape& s : kTiny) {
    for (int index = 0; index < kEffectCount; ++index) {
      SCOPED_TRACE(Describe(s, index));
      const Trace trace = Record(s, index);
      EXPECT_EQ(trace.badWindowStep, -1);
      EXPECT_EQ(trace.badOutsideStep, -1);
      EXPECT_TRUE(trace.windowAtEnd);
      EXPECT_TRUE(trace.outsideAtEnd);
      EXPECT_TRUE(All(trace.shownAtEnd));
    }
  }
}

// Stopped during its k-th pause, a run draws one more step and ends there; only the effects
// with a closing copy then show the whole frame.
TEST(AllEffectsTest, StopAtARandomStepEndsTheEffectAtItsNextStep) {
  std::mt19937 rng(20261216);
  const Shape& s = kShapes[0];
  for (int index = 0; index < kEffectCount; ++index) {
    SCOPED_TRACE(Describe(s, index));
    const Trace whole = Record(s, index);
    const int steps = static_cast<int>(whole.delays.size());
    if (steps < 3) continue;
    const int k = std::uniform_int_distribution<int>(1, steps - 2)(rng);
    const Trace stopped = Record(s, index, k);

    EXPECT_EQ(stopped.delays.size(), static_cast<std::size_t>(k));
    EXPECT_TRUE(stopped.windowAtEnd);
    EXPECT_TRUE(stopped.outsideAtEnd);
    if (FindEffect(index)->close == EffectClose::Always) {
      EXPECT_TRUE(All(stopped.shownAtEnd));
    } else {
      // The state of the whole run after the step that followed the stop.
      EXPECT_EQ(stopped.shownAtEnd, whole.shownAfter[k]);
    }
  }
}

// Through the worker thread, as the player runs them: a run completes with one message, and
// a run stopped by the player at a random moment posts none.
TEST(AllEffectsTest, OnlyRunsThatWereNotStoppedComplete) {
  std::mt19937 rng(7);
  const Shape& s = kShapes[1];
  for (int index = 0; index < kEffectCount; ++index) {
    SCOPED_TRACE(Describe(s, index));
    const Trace whole = Record(s, index);
    // A stop due during the last pause would only be seen after the run.
    const std::uint32_t length =
        whole.delays.empty() ? 0 : std::accumulate(whole.delays.begin(), whole.delays.end() - 1, 0u);
    for (bool stop : {false, true}) {
      auto st = Stage(s, index);
      auto* thread = new TSlideShowThread(true, &st->request);
      thread->FreeOnTerminate = true;
      bool ended = false;
      thread->OnTerminate = [&] { ended = true; };
      std::unique_ptr<platform::Timer> stopper;
      if (stop && length > 1) {
        stopper = st->env.backend.windows.CreateTimer([&] {
          stopper->SetEnabled(false);
          thread->Terminate();
        });
        stopper->SetInterval(std::uniform_int_distribution<std::uint32_t>(1, length)(rng));
        stopper->SetEnabled(true);
      }
      thread->Resume();
      ASSERT_TRUE(st->env.backend.windows.RunUntil([&] { return ended; }, 10'000'000));
      st->env.backend.windows.RunFor(10);
      EXPECT_EQ(st->Completions(), stop && length > 1 ? 0 : 1) << "stopped: " << stop;
      EXPECT_TRUE(st->WindowShowsCopy());
    }
  }
}

}  // namespace
