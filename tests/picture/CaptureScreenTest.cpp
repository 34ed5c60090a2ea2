/*
 * Checks the screen-rectangle lookup and screen capture against a fake display with two monitors,
 * whose desktop bitmap gives every virtual-screen pixel its own colour. GetScreenRect,
 * MonitorCount and CComPicture::CaptureScreen are driven through the fake environment's backend.
 * Choice 0 and the unknown indices tried here stand for the whole virtual screen. The monitor
 * table is rebuilt by a monitor lookup, not by index 0 or by MonitorCount.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "picture/ComPicture.h"
#include "show/MonitorLayout.h"
#include "support/TestSupport.h"

namespace {

using gfx::Rect;

// Monitor 1 at the origin, monitor 2 to its left at negative coordinates:
//   virtual screen (-3, 0)..(4, 4), 7 x 4.
class CaptureScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Rects here are left, top, right, bottom; monitor 2 spans x -3..0 and y 1..4, so the virtual
    // screen's top-left (-3, 0) lies on no monitor.
    display().monitors = {Rect{0, 0, 4, 3}, Rect{-3, 1, 0, 4}};
    display().desktop = gfx::Bitmap(7, 4);
    for (int y = 0; y < 4; ++y) {
      // Bitmap column x holds virtual x - 3, so column 0 is the virtual screen's left edge at -3.
      for (int x = 0; x < 7; ++x) display().desktop.SetPixel(x, y, DesktopPixel(x - 3, y));
    }
  }
  platform::fake::FakeDisplay& display() { return env.backend.display; }
  static gfx::Pixel DesktopPixel(int vx, int vy) {
    // Red carries vx and green carries vy, e.g. virtual (-3, 1) is (97, 11, 200), so every pixel
    // of the 7 x 4 desktop differs and a shifted capture shows.
    return gfx::MakePixel(std::uint8_t(100 + vx), std::uint8_t(10 + vy), 200);
  }
  std::array<std::int32_t, 4> ScreenRect(int index) {
    // The -7 sentinels reveal any output that GetScreenRect leaves unwritten.
    std::array<std::int32_t, 4> r{-7, -7, -7, -7};
    GetScreenRect(index, r[0], r[1], r[2], r[3]);
    return r;
  }

  zt::FakeEnvironment env;
};

TEST_F(CaptureScreenTest, ScreenRectOfEachChoice) {
  using R = std::array<std::int32_t, 4>;
  EXPECT_EQ(ScreenRect(1), (R{0, 0, 4, 3}));
  // GetScreenRect answers left, top, width, height: monitor 2's right 0 minus left -3 gives width
  // 3.
  EXPECT_EQ(ScreenRect(2), (R{-3, 1, 3, 3}));
  // The entire virtual screen and unknown monitors: the virtual screen at its own origin.
  for (int index : {0, 3, -1, 21}) EXPECT_EQ(ScreenRect(index), (R{-3, 0, 7, 4})) << index;
  EXPECT_EQ(MonitorCount(), 2);
}

TEST_F(CaptureScreenTest, TableHoldsTwentyMonitorsAndIsRefreshedOnlyByALookup) {
  display().monitors.clear();
  // 21 monitors, one more than the table holds; monitor i (0-based) sits at x = 10 * i.
  for (int i = 0; i < 21; ++i) display().monitors.push_back(Rect::FromSize(i * 10, 0, 10, 5));
  // Index 20 is the 20th monitor, i = 19, at x 190.
  EXPECT_EQ(ScreenRect(20), (std::array<std::int32_t, 4>{190, 0, 10, 5}));
  EXPECT_EQ(MonitorCount(), kMaxMonitors);
  // Index 21 is past the filled table, so it falls back to the virtual screen, 21 * 10 = 210 wide.
  EXPECT_EQ(ScreenRect(21), (std::array<std::int32_t, 4>{0, 0, 210, 5}));

  display().monitors.resize(3);
  EXPECT_EQ(MonitorCount(), kMaxMonitors);  // a filled table is kept
  ScreenRect(0);                            // index 0 does not rebuild it
  EXPECT_EQ(MonitorCount(), kMaxMonitors);
  // A monitor lookup rebuilds the table from the three monitors now present.
  ScreenRect(1);
  EXPECT_EQ(MonitorCount(), 3);
}

TEST_F(CaptureScreenTest, WithoutADisplayTheOutputsAreUntouched) {
  platform::Services services = env.backend.services();
  services.display = nullptr;
  platform::Install(services);
  // The sentinels survive: with no display service nothing is written.
  EXPECT_EQ(ScreenRect(1), (std::array<std::int32_t, 4>{-7, -7, -7, -7}));
  CComPicture picture;
  picture.CaptureScreen(1);
  EXPECT_FALSE(picture.Bitmap);
}

TEST_F(CaptureScreenTest, CapturesTheChosenScreenRectangle) {
  struct Case {
    int index;
    Rect rect;  // what the picture shows, in virtual-screen coordinates
  };
  for (const Case& c : {Case{1, {0, 0, 4, 3}}, Case{2, {-3, 1, 0, 4}}, Case{0, {-3, 0, 4, 4}}}) {
    CComPicture picture;
    // A 2 x 2 picture first, so the test sees CaptureScreen resize it to the screen rectangle.
    ASSERT_EQ(picture.Create(2, 2, 0x123456), 1);
    picture.CaptureScreen(c.index);
    ASSERT_EQ(picture.GetRect(), (Rect{0, 0, c.rect.Width(), c.rect.Height()})) << c.index;
    // The fake records each captured rectangle in left, top, right, bottom form.
    EXPECT_EQ(display().captures.back(), c.rect);
    for (int y = 0; y < picture.Height(); ++y) {
      for (int x = 0; x < picture.Width(); ++x) {
        // Picture pixel (x, y) maps back to virtual (left + x, top + y); e.g. choice 0 maps (0, 0)
        // to (-3, 0), which no monitor covers.
        const int vx = c.rect.left + x, vy = c.rect.top + y;
        bool onScreen = false;
        for (const Rect& m : display().monitors) onScreen = onScreen || m.Contains(vx, vy);
        // Beyond the monitors (right of monitor 1, below it) the capture is black.
        const gfx::Pixel want = onScreen ? DesktopPixel(vx, vy) : gfx::kBlack;
        ASSERT_TRUE(gfx::SameRgb(picture.Bitmap->Pixels.GetPixel(x, y), want))
            << "choice " << c.index << " pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace
