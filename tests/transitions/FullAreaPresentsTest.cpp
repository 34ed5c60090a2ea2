// The families that redraw much of the frame at every step present each step as a few
// rectangles: Stretch its new rectangle alone, Rain its strip and the smear, the combs the
// lines they moved, Multi-Wipe one rectangle per cell and group of rows. Their exact shapes
// would be thousands of pieces, and a window system pays for every piece. That the window
// shows the screen copy after every step is AllEffectsTest's.

#include <gtest/gtest.h>

#include "transitions/TransitionStage.h"

namespace {

using zt::Size;
using zt::TransitionStage;

TEST(FullAreaPresentsTest, StepsPresentAFewRectangles) {
  struct Case {
    int index;
    std::size_t most;  // rectangles in one step's present
  };
  // On a 200 x 150 frame the grid cells are 21 x 16 pixels: a sliver spans at most two
  // groups of rows in each of the hundred cells.
  const Case cases[] = {{120, 1}, {121, 1}, {123, 1}, {125, 1},  {95, 2},
                        {97, 2},  {116, 2}, {117, 2}, {91, 200}, {94, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(EffectName(c.index));
    TransitionStage st(Size{200, 150}, TransitionStage::Start::Pattern);
    st.request.Speed = 25;
    st.Play(c.index);
    const auto& presents = st.Fake().Presents();
    ASSERT_GT(presents.size(), 3u);
    // The first present holds the start picture, the last the closing copy.
    for (std::size_t i = 1; i + 1 < presents.size(); ++i) {
      const std::size_t pieces = presents[i].rect ? 1 : presents[i].area.Rects().size();
      ASSERT_LE(pieces, c.most) << "present " << i;
    }
  }
}

// Stretch from bottom at speed 25 presents exactly the rectangles it scales into.
TEST(FullAreaPresentsTest, StretchPresentsItsRectangleAlone) {
  TransitionStage st(Size{200, 150}, TransitionStage::Start::Pattern);
  st.request.Speed = 25;
  st.Play(120);
  const auto& presents = st.Fake().Presents();
  // The start copy (with the empty first step), the steps of heights 25 .. 125, the closing copy.
  ASSERT_EQ(presents.size(), 7u);
  for (int k = 1; k <= 5; ++k) {
    const gfx::Rect target = gfx::Rect::FromSize(0, 150 - 25 * k, 200, 25 * k).Translated(3, 2);
    ASSERT_TRUE(presents[std::size_t(k)].rect.has_value()) << k;
    EXPECT_EQ(*presents[std::size_t(k)].rect, target) << k;
  }
}

}  // namespace
