#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "app/FileLog.h"
#include "project/MediaSetting.h"
#include "transitions/EffectCatalogue.h"
#include "transitions/TransitionStage.h"

namespace {

using zt::TransitionStage;

// The log of one engine run, with logging on.
class TransitionEngineTest : public ::testing::Test {
 protected:
  std::vector<std::string> PlayLogged(TransitionStage& st) {
    st.env.EnableLog();
    {
      CFileLog log;
      FileLog = &log;
      st.Engine()->Play();
      FileLog = nullptr;
    }
    std::vector<std::string> lines = st.env.LogLines();
    // Begin and End markers of the log file itself are not the engine's.
    lines.erase(lines.begin());
    lines.pop_back();
    return lines;
  }

  static bool All(const std::vector<bool>& v, bool value) {
    return std::all_of(v.begin(), v.end(), [value](bool b) { return b == value; });
  }
};

std::string BeginLine(int index) {
  return "begin a transition show , transition effect index = " + std::to_string(index) + " ";
}

TEST_F(TransitionEngineTest, NoEffectShowsTheFrameAtOnceAndLogsTheRequestedIndex) {
  struct Case {
    int index;
    bool useEffect;
  } cases[] = {{-1, true}, {5, false}, {160, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    TransitionStage st(60, 40, 30, 20, 10, 12);
    st.start.FillRect({0, 0, 60, 40}, 0x00112233);
    st.request.EffectIndex = c.index;
    st.request.UseEffect = c.useEffect;
    EXPECT_EQ(PlayLogged(st), (std::vector<std::string>{BeginLine(c.index), "end a transition show"}));
    EXPECT_TRUE(st.delays.empty());
    EXPECT_TRUE(All(st.Revealed(), true));
    EXPECT_TRUE(st.OutsideFrameUntouched());
    EXPECT_TRUE(st.WindowShowsCopy());
  }
}

TEST_F(TransitionEngineTest, IndexOutsideTheCatalogueLeavesTheStartPicture) {
  for (int index : {161, -2, 100000}) {
    SCOPED_TRACE(index);
    TransitionStage st(60, 40, 30, 20, 10, 12);
    st.start.FillRect({0, 0, 60, 40}, 0x00112233);
    st.request.EffectIndex = index;
    EXPECT_EQ(PlayLogged(st), (std::vector<std::string>{BeginLine(index), "end a transition show"}));
    EXPECT_TRUE(All(st.Revealed(), false));
    EXPECT_TRUE(st.OutsideFrameUntouched());
    EXPECT_TRUE(st.WindowShowsCopy());
  }
}

TEST_F(TransitionEngineTest, SpeedBelowOneMeansTheDefaultSpeed) {
  for (int speed : {0, -7, 25}) {
    TransitionStage st(10, 10, 10, 10);
    st.request.Speed = speed;
    EXPECT_EQ(st.Engine()->Speed, 25) << speed;
  }
}

TEST_F(TransitionEngineTest, PrimitivesDrawOnlyInsideTheFrame) {
  TransitionStage st(50, 40, 20, 10, 15, 20);
  auto fx = st.Engine();
  fx->CopyToScreen(0, 0, 50, 40, &st.start, 0, 0);
  fx->RevealRect(-5, -5, 10, 10);          // reaches past the top-left corner
  fx->RevealShifted(15, 5, 10, 10, 0, 0);  // lands partly past the bottom-right corner
  fx->RevealShifted(10, 0, 5, 5, 18, 8);   // comes partly from outside the new frame
  fx->RevealRegion(gfx::Region(gfx::Rect{6, -3, 8, 30}));
  fx->RevealRect(3, 3, 0, 5);
  EXPECT_TRUE(fx->EndStep(0));
  EXPECT_TRUE(st.OutsideFrameUntouched());
  EXPECT_TRUE(st.WindowShowsCopy());

  auto at = [&](int x, int y) { return st.Copy().GetPixel(st.request.Left + x, st.request.Top + y); };
  EXPECT_EQ(at(4, 4), TransitionStage::NewPixel(4, 4));
  EXPECT_EQ(at(5, 4), 0u);
  EXPECT_EQ(at(19, 9), TransitionStage::NewPixel(4, 4));
  EXPECT_EQ(at(10, 0), TransitionStage::NewPixel(18, 8));
  EXPECT_EQ(at(11, 1), TransitionStage::NewPixel(19, 9));
  EXPECT_EQ(at(12, 2), 0u);  // its source would lie past the new frame
  EXPECT_EQ(at(7, 9), TransitionStage::NewPixel(7, 9));
  EXPECT_EQ(at(8, 0), 0u);
}

// Pieces spread over a frame at staggered heights, as the dots of a dissolve lie, cut each
// other into a region of many more rectangles than pieces, each a request to the window
// system. The present then goes out as the tiles they touch, and still shows every piece.
TEST_F(TransitionEngineTest, ScatteredPiecesArePresentedAsTheirTilesWhenTheirRegionFragments) {
  TransitionStage st(1200, 800, 1200, 800);
  auto fx = st.Engine();
  std::vector<gfx::Rect> pieces;
  for (int i = 0; i < 300; ++i)
    pieces.push_back(gfx::Rect::FromSize((i * 389) % 1160, (i * 257) % 788, 40, 12));
  for (const gfx::Rect& r : pieces) fx->RevealRect(r.left, r.top, r.Width(), r.Height());
  EXPECT_TRUE(fx->EndStep(0));
  ASSERT_EQ(st.Fake().Presents().size(), 1u);
  const std::size_t exact = gfx::Region::FromRects(pieces).Rects().size();
  EXPECT_GT(exact, 2 * pieces.size());
  EXPECT_LT(st.Fake().Presents().back().area.Rects().size(), exact / 2);
  EXPECT_TRUE(st.WindowShowsCopy());
}

// An effect that fails part-way (an allocation on a huge frame) is made here by a step that
// throws. The run still ends with the whole frame shown on the window, as its completion
// promises; a run the player stopped keeps what it drew.
TEST_F(TransitionEngineTest, AnEffectThatFailsPartWayEndsWithTheWholeFrameShown) {
  struct Case {
    int index;
    int failAtStep;
    bool stopped;
  } cases[] = {
      {0, 1, false},     // band, in its first step
      {64, 340, false},  // move strips
      {95, 3, false},    // rain, composing in a picture of its own
      {123, 2, false},   // stretch
      {145, 5, false},   // window blind
      {64, 340, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " at step " + std::to_string(c.failAtStep));
    TransitionStage st(60, 40, 30, 20, 10, 12);
    st.PaintStart();
    st.request.EffectIndex = c.index;
    st.request.Speed = 2;
    st.env.EnableLog();
    int steps = 0;
    {
      CFileLog log;
      FileLog = &log;
      auto fx = st.Engine();
      fx->StepPause = [&](std::uint32_t) {
        if (++steps < c.failAtStep) return;
        if (c.stopped) st.stopper.Terminate();
        throw std::bad_alloc();
      };
      EXPECT_NO_THROW(fx->Play());
      FileLog = nullptr;
    }
    EXPECT_EQ(steps, c.failAtStep);
    const std::vector<bool> shown = st.Revealed();
    EXPECT_EQ(All(shown, true), !c.stopped);
    EXPECT_FALSE(All(shown, false));
    EXPECT_TRUE(st.OutsideFrameUntouched());
    EXPECT_TRUE(st.WindowShowsCopy());
    const std::vector<std::string> lines = st.env.LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "transition effect failed: std::bad_alloc"), lines.end());
    EXPECT_EQ(lines.end()[-2], "end a transition show");
  }
}

// The player stopped the run while it waited for the GUI thread; the window may already show
// the next picture, so the run must not paint the start picture or a step over it.
TEST_F(TransitionEngineTest, ARunStoppedBeforeItStartsDrawsNothing) {
  for (int index : {-1, 0, 22, 64, 95, 161}) {
    SCOPED_TRACE(index);
    TransitionStage st(60, 40, 30, 20, 10, 12);
    st.PaintStart();
    st.request.EffectIndex = index;
    st.stopper.Terminate();
    EXPECT_EQ(PlayLogged(st), (std::vector<std::string>{BeginLine(index), "end a transition show"}));
    EXPECT_TRUE(st.delays.empty());
    EXPECT_TRUE(st.Fake().Presents().empty());
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) ASSERT_EQ(st.Copy().GetPixel(x, y), gfx::MakePixel(0x80, 0x80, 0x80));
  }
}

// The selection rules as a run sees them: the list text picks the index, -1 shows at once.
TEST_F(TransitionEngineTest, SelectedIndexDrivesTheRun) {
  int position = -1;
  std::vector<int> walk;
  for (int i = 0; i < 4; ++i) walk.push_back(SelectEffect("3;9;", false, position));
  EXPECT_EQ(walk, (std::vector<int>{3, 9, 3, 9}));
  position = -1;
  EXPECT_EQ(SelectEffect("5;7", false, position), 5);
  EXPECT_EQ(SelectEffect("5;7", false, position), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SelectEffect("12;", true, position), 12);

  position = -1;
  TransitionStage st(30, 20, 30, 20);
  st.request.EffectIndex = SelectEffect("", false, position);
  EXPECT_EQ(st.request.EffectIndex, -1);
  EXPECT_EQ(position, -1);
  st.Engine()->Play();
  EXPECT_TRUE(All(st.Revealed(), true));
}

// Pacing on the fake clock: a step's delay counts from the end of the step before (or the
// start of the effect), so the drawing's time is part of it. Drawing is simulated by moving
// the clock before each step's end.
TEST_F(TransitionEngineTest, AStepWaitsOnlyWhatItsDrawingLeftOfItsDelay) {
  struct Step {
    std::uint32_t drawMs;
    std::uint32_t delay;
    std::uint32_t waitedMs;
    bool pause = false;  // a pacing point in the middle of a step instead of its end
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::uint32_t wakeLateMs = 0;  // how late every sleep wakes
  } cases[] = {
      {"no drawing time waits the whole delay", {{0, 20, 20}, {0, 20, 20}, {0, 5, 5}}},
      // Only the last wake's lateness lengthens the run.
      {"a sleep woken a millisecond late does not delay the next step",
       {{0, 20, 21}, {0, 20, 20}, {5, 20, 15}},
       1},
      {"woken later than that, the next step counts from the wake", {{0, 20, 22}, {0, 20, 22}}, 2},
      {"short drawing waits the rest", {{3, 20, 17}, {19, 20, 1}, {20, 20, 0}, {7, 10, 3}}},
      // A late step is not made up by the steps after it.
      {"late steps wait nothing and count on from then",
       {{35, 20, 0}, {5, 20, 15}, {90, 10, 0}, {0, 10, 10}}},
      {"a zero delay never waits", {{0, 0, 0}, {4, 0, 0}, {2, 6, 4}}},
      {"a pause paces the part of the step before it",
       {{3, 10, 7, true}, {4, 10, 6}, {12, 10, 0, true}, {2, 10, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransitionStage st(30, 20, 30, 20);
    std::uint32_t& clock = st.env.backend.system.tick;
    clock = 1000;
    st.env.backend.windows.wakeLateMs = c.wakeLateMs;
    auto fx = st.Engine();
    fx->StepPause = nullptr;
    std::vector<std::uint32_t> waited, expected;
    for (const Step& step : c.steps) {
      clock += step.drawMs;
      fx->RevealRect(0, 0, 1 + int(step.drawMs % 29), 1);
      const std::uint32_t before = clock;
      if (step.pause)
        fx->Pause(step.delay);
      else
        EXPECT_TRUE(fx->EndStep(step.delay));
      waited.push_back(clock - before);
      expected.push_back(step.waitedMs);
    }
    EXPECT_EQ(waited, expected);
    EXPECT_TRUE(st.WindowShowsCopy());
  }
}

// Steps faster than a screen frame present together once a frame is due; a step whose pause
// reaches past the due frame presents before it waits, so nothing drawn waits longer than a
// frame, and the end of the run presents the rest. Every step still draws.
TEST_F(TransitionEngineTest, FastStepsPresentOncePerFrame) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> delays;
    std::vector<int> presentedAfter;  // the steps whose end presented, counting from 1
    bool pendingAtEnd;
  } cases[] = {
      // The 9th step's deadline, 18 ms, is the first past the frame due at 16.7 ms.
      {"steps of 2 ms present every 8th", std::vector<std::uint32_t>(20, 2), {1, 9, 17}, true},
      {"a long pause presents before it, and the step after it", {2, 2, 40, 2, 2}, {1, 3, 4}, true},
      {"steps of a frame or more present each", {17, 20, 30}, {1, 2, 3}, false},
      // A present ahead of its frame stands for it: the next is due a frame after that frame.
      {"steps of 10 ms present sixty times a second",
       std::vector<std::uint32_t>(12, 10),
       {1, 2, 4, 5, 7, 9, 10, 12},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransitionStage st(40, 2, 40, 2);
    std::uint32_t& clock = st.env.backend.system.tick;
    auto fx = st.Engine();
    fx->PresentInterval = 1'000'000 / 60;
    fx->StepPause = nullptr;
    std::vector<int> presented;
    std::size_t seen = 0;
    for (std::size_t k = 0; k < c.delays.size(); ++k) {
      fx->RevealRect(int(k), 0, 1, 2);
      const std::uint32_t before = clock;
      ASSERT_TRUE(fx->EndStep(c.delays[k]));
      EXPECT_EQ(clock - before, c.delays[k]);
      if (st.Fake().Presents().size() > seen) {
        presented.push_back(int(k) + 1);
        seen = st.Fake().Presents().size();
        EXPECT_TRUE(st.WindowShowsCopy()) << k;
      }
    }
    EXPECT_EQ(presented, c.presentedAfter);
    EXPECT_EQ(st.WindowShowsCopy(), !c.pendingAtEnd);
  }
  // A whole run ends presented, whatever its steps skipped.
  TransitionStage st(zt::Size{40, 30}, TransitionStage::Start::Pattern);
  st.request.EffectIndex = 76;
  auto fx = st.Engine();
  fx->PresentInterval = 1'000'000 / 60;
  fx->Play();
  EXPECT_TRUE(st.WindowShowsCopy());
  EXPECT_TRUE(All(st.Revealed(), true));
  EXPECT_LT(st.Fake().Presents().size(), st.delays.size());
}

// A whole run on a clock that drawing does not move lasts exactly the sum of its steps'
// delays, pauses included, and shows what the counted run shows.
TEST_F(TransitionEngineTest, APacedRunLastsTheSumOfItsDelays) {
  for (int index : {0, 22, 64, 95, 123, 145}) {
    SCOPED_TRACE(index);
    TransitionStage counted(zt::Size{40, 30}, TransitionStage::Start::Pattern);
    counted.request.Speed = 4;
    const zt::Played plan = counted.Play(index);
    ASSERT_FALSE(plan.delays.empty());

    TransitionStage st(zt::Size{40, 30}, TransitionStage::Start::Pattern);
    st.request.Speed = 4;
    st.request.EffectIndex = index;
    const std::uint32_t before = st.env.backend.system.tick;
    auto fx = st.Engine();
    fx->StepPause = nullptr;
    fx->Play();
    EXPECT_EQ(st.env.backend.system.tick - before,
              std::accumulate(plan.delays.begin(), plan.delays.end(), std::uint32_t{0}));
    EXPECT_EQ(st.FramePixels(), plan.frameAtEnd);
  }
}

// The player stops the run from a timer while it waits; the step that ends next stops it,
// without waiting its delay.
TEST_F(TransitionEngineTest, ARunStoppedWhileItWaitsEndsAtTheNextStep) {
  for (std::uint32_t stopAt : {1u, 45u, 200u}) {
    SCOPED_TRACE(stopAt);
    TransitionStage counted(zt::Size{40, 30});
    counted.request.Speed = 2;
    const zt::Played plan = counted.Play(0);

    TransitionStage st(zt::Size{40, 30});
    st.request.Speed = 2;
    st.request.EffectIndex = 0;
    auto fx = st.Engine();
    fx->StepPause = nullptr;
    auto timer = st.env.backend.windows.CreateTimer([&] { st.stopper.Terminate(); });
    timer->SetInterval(stopAt);
    timer->SetEnabled(true);
    const std::uint32_t before = st.env.backend.system.tick;
    fx->Play();
    // The first step end at or after the stop: the sum of the delays up to it.
    std::uint32_t expected = 0;
    std::size_t steps = 0;
    while (expected < stopAt) expected += plan.delays.at(steps++);
    ASSERT_LT(steps, plan.delays.size());
    EXPECT_TRUE(fx->Stopped());
    EXPECT_EQ(st.env.backend.system.tick - before, expected);
    EXPECT_EQ(st.FramePixels(), plan.frames.at(steps));
  }
}

}  // namespace
