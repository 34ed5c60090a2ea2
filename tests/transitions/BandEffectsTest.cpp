/*
 * Checks the twenty Band effects against LiteralBands, a model that redraws every band whole at
 * every step. The model takes its jitter from the C rand stream, seeded the same way as the stage,
 * and the first test compares its step masks one by one with those TransitionStage records. The
 * other tests check that each run ends fully revealed at any speed and that step delays follow the
 * front. They also check that one seed always gives the same edges and that presents stay inside
 * the frame and follow the moving edge. PlayRecorded reuses one stage for many runs by setting
 * speed and seed before each Play.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/Region.h"
#include "transitions/EffectCatalogue.h"
#include "transitions/TransitionStage.h"

namespace {

using zt::Describe;
using zt::Mask;
using zt::MaskSteps;
using zt::Size;
using zt::TransitionStage;

// The ten routines as the plain geometry they stand for: every band is redrawn whole at every
// step, and the shrinking centre is cut out of the frame with regions. Steps go on past the
// overrun until the front has reached the far edge. Gives the revealed pixels after each step.
class LiteralBands : MaskSteps {
 public:
  // ratio is h / w, so a front that has moved d pixels across has moved E(d) pixels down; a zero
  // width gives ratio 0 instead of dividing by zero.
  LiteralBands(int w, int h, int s) : MaskSteps(w, h), s(s), ratio(w > 0 ? float(h) / float(w) : 0.0f) {}

  std::vector<Mask> Run(int index, unsigned seed) {
    // The stage is played with this same seed, so the order of J() calls below must match the
    // effect's or the edges differ.
    std::srand(seed);
    // Band width by index: 0 gives 20, other even indices 15, odd ones 5; e.g. index 12 gives 15
    // and index 13 gives 5.
    const int b = index == 0 ? 20 : index % 2 == 0 ? 15 : 5;
    // Each front has a large and a small row, so index / 2 picks the front; e.g. index 17 gives
    // case 8, ToCenter.
    switch (index / 2) {
      case 0:
        Down(b);
        break;
      case 1:
        FromCenter(b);
        break;
      case 2:
        FromLeftBottom(b);
        break;
      case 3:
        FromLeftTop(b);
        break;
      case 4:
        FromRightBottom(b);
        break;
      case 5:
        FromRightTop(b);
        break;
      case 6:
        Left(b);
        break;
      case 7:
        Right(b);
        break;
      case 8:
        ToCenter(b);
        break;
      case 9:
        Up(b);
        break;
    }
    return steps;
  }

 private:
  // Jitter of 0 to 49 pixels on each band's leading edge; this is why the fronts run 50 pixels
  // past the far edge.
  static int J() { return std::rand() % 50; }
  // E: on 130 x 90 the ratio is about 0.692, so E(50) = int(34.6) = 34.
  int E(int d) const { return int(float(d) * ratio); }

  void Down(int b) {
    bool covered = false;
    // Step() runs after each draw, so one mask is recorded per pass. The loop stops only once f
    // has passed h + 50 and a step has been drawn with f >= h. With h = 3 and s = 64, f = 64 fails
    // the first test, but covered is still false, so that step is drawn too.
    for (int f = 0; f < h + 50 || !covered; f += s, Step()) {
      // (w + b - 1) / b rounds up; 97 / 20 gives 5 bands, and the last reaches past the right
      // edge.
      for (int i = 0; i < (w + b - 1) / b; ++i) Rect(b * i, 0, b, f + J());
      covered = f >= h;
    }
  }
  void Up(int b) {
    bool covered = false;
    // Up mirrors Down: the front starts at the bottom and each band's top is raised by jitter,
    // clamped at 0.
    for (int f = h; f >= -49 || !covered; f -= s, Step()) {
      for (int i = 0; i < (w + b - 1) / b; ++i) {
        int y = std::max(0, f - J());
        Rect(b * i, y, b, h - y);
      }
      covered = f <= 0;
    }
  }
  void Left(int b) {
    bool covered = false;
    for (int f = 0; f < w + 50 || !covered; f += s, Step()) {
      for (int i = 0; i < (h + b - 1) / b; ++i)
        Rect(0, std::min(h, b * i), f + J(), std::min(h, b * i + b) - std::min(h, b * i));
      covered = f >= w;
    }
  }
  void Right(int b) {
    bool covered = false;
    for (int f = w; f >= -49 || !covered; f -= s, Step()) {
      for (int i = 0; i < (h + b - 1) / b; ++i) {
        // x is left unclamped here, so the width w - x grows as the front passes the left edge.
        int x = f - J();
        Rect(x, std::min(h, b * i), w - x, std::min(h, b * i + b) - std::min(h, b * i));
      }
      covered = f <= 0;
    }
  }
  void FromLeftTop(int b) {
    bool covered = false;
    // The rows up to depth e reach across to d plus jitter, and the columns up to d reach down to
    // e plus jitter; together they fill a jagged corner wedge.
    for (int d = 0; d < w + 50 || !covered; d += s, Step()) {
      int e = E(d);
      for (int i = 0; i <= e / b; ++i) {
        int x = std::min(w, d + J());
        Rect(0, std::min(h, b * i), x, std::min(h, b * (i + 1)) - std::min(h, b * i));
      }
      for (int j = 0; j <= d / b; ++j) Rect(b * j, 0, b, std::min(h, e + J()));
      covered = d >= w;
    }
  }
  void FromLeftBottom(int b) {
    bool covered = false;
    for (int d = 0; d < w + 50 || !covered; d += s, Step()) {
      int e = E(d);
      // Rows counted from i = 1 upward from the bottom, so row i spans h - b * i to h - b * (i -
      // 1), clamped at 0.
      for (int i = 1; i <= e / b + 1; ++i) {
        int x = std::min(w, d + J());
        Rect(0, std::max(0, h - b * i), x, h - b * (i - 1) - std::max(0, h - b * i));
      }
      for (int j = 0; j <= d / b; ++j) {
        int y = std::max(0, h - e - J());
        Rect(b * j, y, b, h - y);
      }
      covered = d >= w;
    }
  }
  void FromRightTop(int b) {
    bool covered = false;
    for (int d = w; d >= -49 || !covered; d -= s, Step()) {
      // For the right fronts, the distance travelled is w - d.
      int e = E(w - d);
      for (int i = 0; i <= e / b; ++i) {
        int x = std::max(0, d - J());
        Rect(x, std::min(h, b * i), w - x, std::min(h, b * (i + 1)) - std::min(h, b * i));
      }
      // Columns start at the front d and step right toward the frame's right edge.
      for (int j = 0; j <= (w - d) / b; ++j) Rect(d + b * j, 0, b, std::min(h, e + J()));
      covered = d <= 0;
    }
  }
  void FromRightBottom(int b) {
    bool covered = false;
    for (int d = w; d >= -49 || !covered; d -= s, Step()) {
      int e = E(w - d);
      for (int i = 1; i <= e / b + 1; ++i) {
        int x = std::max(0, d - J());
        Rect(x, std::max(0, h - b * i), w - x, h - b * (i - 1) - std::max(0, h - b * i));
      }
      for (int j = 0; j <= (w - d) / b; ++j) {
        int y = std::max(0, h - e - J());
        Rect(d + b * j, y, b, h - y);
      }
      covered = d <= 0;
    }
  }
  void FromCenter(int b) {
    const int half = w / 2;
    bool covered = false;
    for (int f = 0; f < half + 51 || !covered; f += s, Step()) {
      int g = E(f);
      // The +1 offsets make the first step empty: at f = 0, left equals right and top equals
      // bottom, so neither loop draws.
      int top = h / 2 - g + 1, bottom = h / 2 + g + 1, left = half - f + 1, right = half + f + 1;
      // Rows between top and bottom are stretched sideways by jitter, and columns between left and
      // right are stretched up and down; together they make a jagged cross that grows from the
      // centre.
      for (int y = std::max(top, 0); y < std::min(h, bottom); y += b) {
        int x1 = std::max(0, left - J());
        int x2 = std::min(w, right + J());
        Rect(x1, y, x2 - x1, std::min(h, y + b) - y);
      }
      for (int x = std::max(left, 0); x < std::min(w, right); x += b) {
        int y1 = std::max(0, top - J());
        int y2 = std::min(h, bottom + J());
        Rect(x, y1, std::min(w, x + b) - x, y2 - y1);
      }
      // All four edges must be past the frame; g scales f by the ratio, so both directions reach
      // their edges at about the same f.
      covered = left <= 0 && top <= 0 && right >= w && bottom >= h;
    }
  }
  void ToCenter(int b) {
    // The jagged centre starts about half the width wide and shrinks; the revealed area is the
    // frame minus that centre.
    const int c = w / 2 + 1;
    bool covered = false;
    for (int e = c; e >= -49 || !covered; e -= s, Step()) {
      int g = E(e);
      int top = h / 2 - g + 1, bottom = h / 2 + g + 1;
      // The region is rebuilt from empty at every step, so it holds only the current centre.
      gfx::Region r;
      auto add = [&r](int x1, int y1, int x2, int y2) {
        r = gfx::Region::Combine(r, gfx::Region(gfx::Rect{x1, y1, x2, y2}), gfx::RegionOp::Or);
      };
      for (int y = std::max(top, 0); y < std::min(h, bottom); y += b) {
        int x1 = std::max(0, c - e - J());
        int x2 = std::min(w, c + e + J());
        add(x1, y, x2, std::min(h, y + b));
      }
      for (int x = std::max(c - e, 0); x < std::min(w, c + e); x += b) {
        int y1 = std::max(0, top - J());
        int y2 = std::min(h, bottom + J());
        add(x, y1, std::min(w, x + b), y2);
      }
      Fill(zt::Minus(gfx::Region(gfx::Rect{0, 0, w, h}), r));
      // At e <= 0, c - e >= c + e, so the column loop draws nothing.
      covered = e <= 0;
    }
  }

  int s;
  float ratio;
};

// Adds the speed to the stock description for SCOPED_TRACE messages.
std::string Describe(int index, Size size, int speed) {
  return Describe(index, size) + " speed " + std::to_string(speed);
}

// The revealed pixels after each step. Every run starts by showing the start picture again, so
// one stage serves many runs.
std::vector<Mask> PlayRecorded(TransitionStage& st, int index, int speed, unsigned seed = 1234) {
  // Speed and seed are set before every Play, since the stage is shared between runs.
  st.request.Speed = speed;
  st.seed = seed;
  return st.Play(index).revealed;
}

TEST(BandEffectsTest, RevealExactlyTheirBandsStepByStep) {
  // 130 x 90 with seed 1 makes the rare corner of Band to center where the last column juts
  // out past the rows' ends while the rows reach below it.
  const Size sizes[] = {{97, 61}, {61, 97}, {40, 3}, {98, 60}, {130, 90}};
  for (Size size : sizes) {
    TransitionStage st(size);
    for (int index = 0; index < 20; ++index) {
      for (int speed : {7, 25, 50, 64}) {
        for (unsigned seed : {1234u, 1u}) {
          SCOPED_TRACE(Describe(index, size, speed) + " seed " + std::to_string(seed));
          const std::vector<Mask> played = PlayRecorded(st, index, speed, seed);
          const std::vector<Mask> expected = LiteralBands(size.w, size.h, speed).Run(index, seed);
          // Compares step counts first, so a difference in where a loop stops shows before any
          // mask.
          ASSERT_EQ(played.size(), expected.size());
          for (std::size_t step = 0; step < played.size(); ++step)
            ASSERT_EQ(played[step], expected[step]) << step;
        }
      }
    }
  }
}

TEST(BandEffectsTest, EndWithTheWholeFrameRevealedAtAnySpeed) {
  // 1 x 1 and 300 x 2 are smaller than any band width.
  const Size sizes[] = {{97, 61}, {1, 1}, {3, 40}, {98, 60}, {300, 2}};
  for (Size size : sizes) {
    // Every run starts by showing the start picture again, so one stage serves them all.
    TransitionStage st(size.w, size.h, size.w, size.h);
    for (int index = 0; index < 20; ++index) {
      // A speed of 1 << 30 jumps far past the frame in one step; 50 and 51 lie either side of the
      // 50-pixel overrun.
      for (int speed : {1, 25, 50, 51, 300, 1 << 30}) {
        SCOPED_TRACE(Describe(index, size, speed));
        st.request.EffectIndex = index;
        st.request.Speed = speed;
        // Driven straight through the engine, so only the final reveal is checked.
        st.Engine()->Play();
        EXPECT_TRUE(zt::All(st.Revealed()));
      }
    }
  }
}

TEST(BandEffectsTest, StepCountAndDelays) {
  // 0 and -3 give the same 33 steps as 25: with h = 768, fronts f = 0, 25, ..., 800 stay below
  // 818.
  for (int speed : {25, 0, -3}) {
    TransitionStage st(40, 768, 40, 768);
    st.request.EffectIndex = 0;
    st.request.Speed = speed;
    st.Engine()->Play();
    EXPECT_EQ(st.delays, std::vector<std::uint32_t>(33, 20)) << speed;
  }
  // Delay per front, indexed by index / 2, matching the catalogue's third argument.
  const std::uint32_t delays[] = {20, 20, 10, 20, 10, 10, 10, 15, 15, 15};
  for (int index = 0; index < 20; ++index) {
    TransitionStage st(50, 30, 50, 30);
    st.request.EffectIndex = index;
    st.Engine()->Play();
    ASSERT_FALSE(st.delays.empty());
    EXPECT_EQ(st.delays, std::vector<std::uint32_t>(st.delays.size(), delays[index / 2]))
        << EffectName(index);
  }
}

TEST(BandEffectsTest, TheSameSeedDrawsTheSameEdges) {
  TransitionStage st(Size{97, 61});
  for (int index : {1, 7, 17}) {
    SCOPED_TRACE(EffectName(index));
    const std::vector<Mask> first = PlayRecorded(st, index, 25, 42);
    EXPECT_EQ(PlayRecorded(st, index, 25, 42), first);
    // A different seed must change at least one step's edges.
    EXPECT_NE(PlayRecorded(st, index, 25, 43), first);
  }
}

// After the start picture, each step presents what it changed and nothing outside the frame;
// the window then shows exactly the screen copy.
TEST(BandEffectsTest, EveryStepPresentsItsChangeInsideTheFrame) {
  for (int index = 0; index < 20; ++index) {
    SCOPED_TRACE(EffectName(index));
    TransitionStage st(130, 90, 97, 61, 13, 9);
    st.start.FillRect({0, 0, 130, 90}, 0x00203040);
    // The callback runs at every pause, so each step is checked while the run is in progress.
    const zt::Played run = st.Play(index, [&] {
      ASSERT_TRUE(st.WindowShowsCopy());
      ASSERT_TRUE(st.OutsideFrameUntouched());
    });
    const auto& presents = st.Fake().Presents();
    // One present per step at most: a step that changed nothing presents nothing.
    ASSERT_GT(presents.size(), 1u);
    ASSERT_LE(presents.size(), run.delays.size());
    // Present 0 holds the start picture and is skipped.
    for (std::size_t i = 1; i < presents.size(); ++i) {
      const gfx::Region outside =
          gfx::Region::Combine(presents[i].area, gfx::Region(st.Frame()), gfx::RegionOp::Diff);
      EXPECT_TRUE(outside.IsEmpty()) << i;
    }
  }
}

// A band re-covers its whole length at every step; what reaches the window is the moving
// edge, about speed + 50 pixels deep, so a run presents a few frames' worth where presenting
// the bands whole would come to half the step count.
TEST(BandEffectsTest, PresentedAreaFollowsTheEdge) {
  // The small rows of From center, From left-bottom, Left and To center.
  for (int index : {1, 3, 13, 17}) {
    SCOPED_TRACE(EffectName(index));
    TransitionStage st(640, 480, 640, 480);
    st.request.EffectIndex = index;
    st.Engine()->Play();
    std::int64_t area = 0;
    const auto& presents = st.Fake().Presents();
    for (std::size_t i = 1; i < presents.size(); ++i) area += presents[i].area.Area();
    // Four frames' worth of area; presenting whole bands would total about half the step count in
    // frames.
    EXPECT_LT(area, 4 * 640 * 480);
    EXPECT_GT(presents.size(), 10u);
  }
}

}  // namespace
