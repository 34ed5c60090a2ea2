/*
 * Each test drives a transition run on a TransitionStage, a fake window backend whose clock and
 * message pump the test advances by hand, and checks what the run leaves behind. A run is a
 * TSlideShowThread built on the stage's request: it is created suspended, resumed, and pumped with
 * RunUntil until its OnTerminate handler fires. RunFor then lets posted messages reach the window
 * before completions, presents and revealed pixels are counted. Runs that end normally must post
 * exactly one completion, and runs that are terminated must post none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "transitions/TransitionStage.h"

namespace {

using platform::MSG_TRANSITION_DONE;
using zt::TransitionStage;

// Looks only at messages still waiting in the backend's queue, so it finds a completion only
// before the pump has dispatched it.
bool CompletionQueued(const TransitionStage& st) {
  for (const auto& q : st.env.backend.windows.Posted())
    if (q.window == st.window->Handle() && q.message.id == MSG_TRANSITION_DONE) return true;
  return false;
}

// A suspended run of the stage's request that frees itself and sets `ended` when it is over.
TSlideShowThread* NewRun(TransitionStage& st, bool& ended) {
  auto* thread = new TSlideShowThread(true, &st.request);
  // The thread deletes itself when it ends, so no test touches the pointer after `ended` is set.
  thread->FreeOnTerminate = true;
  thread->OnTerminate = [&ended] { ended = true; };
  return thread;
}

TEST(TransitionThreadTest, RunEndsWithOneCompletionBeforeTheEndHandler) {
  for (bool suspended : {true, false}) {
    SCOPED_TRACE(suspended);
    TransitionStage st(40, 30, 40, 30);
    st.request.EffectIndex = 0;
    auto* thread = new TSlideShowThread(suspended, &st.request);
    thread->FreeOnTerminate = true;
    bool ended = false, queuedAtEnd = false;
    thread->OnTerminate = [&] {
      ended = true;
      // Taken inside the end handler, this proves the completion was posted before OnTerminate
      // ran, not after.
      queuedAtEnd = CompletionQueued(st);
    };
    if (suspended) thread->Resume();
    const std::uint32_t startTick = st.env.backend.system.tick;
    // The 60,000 is the longest stretch the pump may advance before giving up, so a run that hangs
    // fails the test instead of blocking it.
    ASSERT_TRUE(st.env.backend.windows.RunUntil([&] { return ended; }, 60'000));
    EXPECT_TRUE(queuedAtEnd);
    EXPECT_EQ(st.request.Thread, thread);
    // The steps slept on the virtual clock: four steps of 20 ms for 30 rows at speed 25.
    EXPECT_EQ(st.env.backend.system.tick - startTick, 80u);
    // Lets the queued completion be dispatched, so Completions() counts it.
    st.env.backend.windows.RunFor(10);
    EXPECT_EQ(st.Completions(), 1);
    const std::vector<bool> shown = st.Revealed();
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](bool b) { return b; }));
    EXPECT_EQ(st.env.backend.windows.LiveThreads(), 0u);
  }
}

TEST(TransitionThreadTest, IndexOutsideTheCatalogueShowsTheStartPictureAndStillCompletes) {
  for (int index : {161, -2}) {
    SCOPED_TRACE(index);
    // A 20 x 10 frame at 5,5 inside a 40 x 30 window, so OutsideFrameUntouched has a border to
    // check.
    TransitionStage st(40, 30, 20, 10, 5, 5);
    st.start.FillRect({0, 0, 40, 30}, 0x00445566);
    st.request.EffectIndex = index;
    bool ended = false;
    TSlideShowThread* thread = NewRun(st, ended);
    thread->Resume();
    ASSERT_TRUE(st.env.backend.windows.RunUntil([&] { return ended; }, 60'000));
    st.env.backend.windows.RunFor(10);
    EXPECT_EQ(st.Completions(), 1);
    EXPECT_TRUE(st.OutsideFrameUntouched());
    const std::vector<bool> shown = st.Revealed();
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](bool b) { return b; }));
    EXPECT_TRUE(st.WindowShowsCopy());
  }
}

// The player stops a run from a handler that the run's own message pump dispatches.
TEST(TransitionThreadTest, StoppedRunDrawsNoFurtherStepAndPostsNoCompletion) {
  TransitionStage st(60, 300, 60, 300);
  st.request.EffectIndex = 0;
  bool ended = false;
  TSlideShowThread* thread = NewRun(st, ended);

  std::size_t presentsAtStop = 0;
  std::vector<bool> shownAtStop;
  std::unique_ptr<platform::Timer> stop;
  stop = st.env.backend.windows.CreateTimer([&] {
    stop->SetEnabled(false);
    thread->Terminate();
    // Recorded from inside the run's own pump, so any later present or pixel change would show up
    // as a difference below.
    presentsAtStop = st.Fake().Presents().size();
    shownAtStop = st.Revealed();
  });
  stop->SetInterval(50);
  stop->SetEnabled(true);
  thread->Resume();
  ASSERT_TRUE(st.env.backend.windows.RunUntil([&] { return ended; }, 60'000));
  // Gives a late step or completion 100 more ms to appear.
  st.env.backend.windows.RunFor(100);

  EXPECT_EQ(st.Completions(), 0);
  EXPECT_EQ(st.Fake().Presents().size(), presentsAtStop);
  EXPECT_EQ(st.Revealed(), shownAtStop);
  const auto shown = std::count(shownAtStop.begin(), shownAtStop.end(), true);
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 60 * 300);
  EXPECT_TRUE(st.WindowShowsCopy());
}

// The player moved on while the run still waited for the GUI thread: the run ends without
// touching the window, which may already show the next picture, and posts nothing.
TEST(TransitionThreadTest, RunStoppedBeforeItStartsDrawsNothing) {
  for (int index : {-1, 0, 22}) {
    SCOPED_TRACE(index);
    TransitionStage st(40, 30, 40, 30);
    st.PaintStart();
    st.request.EffectIndex = index;
    bool ended = false;
    TSlideShowThread* thread = NewRun(st, ended);
    thread->Resume();
    // Terminated before the pump has run the thread at all.
    thread->Terminate();
    ASSERT_TRUE(st.env.backend.windows.RunUntil([&] { return ended; }, 60'000));
    st.env.backend.windows.RunFor(10);
    EXPECT_EQ(st.Completions(), 0);
    EXPECT_TRUE(st.Fake().Presents().empty());
    // Every copy pixel must keep the mid-grey the test expects after PaintStart.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(st.Copy().GetPixel(x, y), gfx::MakePixel(0x80, 0x80, 0x80));
    EXPECT_EQ(st.env.backend.windows.LiveThreads(), 0u);
  }
}

}  // namespace
