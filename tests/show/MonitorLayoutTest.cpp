#include <gtest/gtest.h>

#include "show/MonitorLayout.h"
#include "show/ShowFixture.h"

namespace {

using Monitors = std::vector<gfx::Rect>;

const Monitors kTwo = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
const Monitors kThree = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}, {3200, 200, 4224, 968}};

gfx::Rect ScreenRect(int index) {
  std::int32_t left = -7, top = -7, width = -7, height = -7;
  GetScreenRect(index, left, top, width, height);
  return gfx::Rect::FromSize(left, top, width, height);
}

class MonitorLayoutTest : public showtest::ShowFixture {
 protected:
  // New monitors; the table is filled again, as any non-zero lookup does.
  void SetMonitors(const Monitors& monitors) {
    env.backend.display.monitors = monitors;
    ScreenRect(1);
  }
};

TEST_F(MonitorLayoutTest, ScreenRectsComeFromTheTableOrTheVirtualScreen) {
  SetMonitors(kTwo);
  EXPECT_EQ(MonitorCount(), 2);
  EXPECT_EQ(ScreenRect(1), kTwo[0]);
  EXPECT_EQ(ScreenRect(2), kTwo[1]);
  for (int outside : {0, 3, -1}) EXPECT_EQ(ScreenRect(outside), (gfx::Rect{0, 0, 3200, 1080})) << outside;

  // The virtual screen at its own origin: a monitor left of or above the primary one is
  // covered too.
  SetMonitors({{0, 0, 1920, 1080}, {-1280, -100, 0, 924}});
  for (int outside : {0, 3}) EXPECT_EQ(ScreenRect(outside), (gfx::Rect{-1280, -100, 1920, 1080})) << outside;
  EXPECT_EQ(ScreenRect(2), (gfx::Rect{-1280, -100, 0, 924}));

  Monitors many;
  for (int i = 0; i < 25; ++i) many.push_back(gfx::Rect::FromSize(i * 100, 0, 100, 100));
  SetMonitors(many);
  EXPECT_EQ(MonitorCount(), kMaxMonitors);
  EXPECT_EQ(ScreenRect(20), many[19]);
  EXPECT_EQ(ScreenRect(21), (gfx::Rect{0, 0, 2500, 100}));
}

TEST_F(MonitorLayoutTest, TheCountIsNotRefreshedOnceKnown) {
  SetMonitors(kTwo);
  env.backend.display.monitors = kThree;
  EXPECT_EQ(MonitorCount(), 2);
  EXPECT_EQ(ScreenRect(0), (gfx::Rect{0, 0, 4224, 1080}));
  EXPECT_EQ(MonitorCount(), 2);  // index 0 does not rebuild the table
  ScreenRect(3);
  EXPECT_EQ(MonitorCount(), 3);

  platform::Services none = env.backend.services();
  none.display = nullptr;
  platform::Install(none);
  EXPECT_EQ(ScreenRect(1), gfx::Rect::FromSize(-7, -7, -7, -7));
  env.backend.Install();
}

// The form covers the chosen screen in both full-size modes; with the whole virtual screen
// chosen it spans every monitor wherever they lie around the primary one, and the pictures
// are composed per monitor in every screen mode but "Cross screens".
TEST_F(MonitorLayoutTest, FullSizeFormsCoverTheChosenScreenInEveryScreenMode) {
  Pack(showtest::Pictures(1));
  EnableLog();
  struct Layout {
    Monitors monitors;
    gfx::Rect virtualScreen;
  };
  const Layout layouts[] = {
      {kTwo, {0, 0, 3200, 1080}},
      {kThree, {0, 0, 4224, 1080}},
      {{{0, 0, 800, 600}, {-640, 0, 0, 480}}, {-640, 0, 800, 600}},      // left of it
      {{{0, 0, 800, 600}, {100, -768, 1124, 0}}, {0, -768, 1124, 600}},  // above it
      {{{0, 0, 800, 600}, {-640, 60, 0, 540}, {800, -200, 1400, 1000}}, {-640, -200, 1400, 1000}},
  };
  for (const Layout& layout : layouts) {
    SetMonitors(layout.monitors);
    for (TStartMode mode : {smRun, smRunAsExe}) {
      for (int showOnScreen : {0, 1, 2, 9}) {
        for (int screenMode : {kDifferentImages, kSameImage, kCloneMode, kCrossScreens}) {
          SCOPED_TRACE(testing::Message() << layout.monitors.size() << " monitors, mode " << mode
                                          << ", screen " << showOnScreen << ", screen mode " << screenMode);
          app.UserSettings.ShowOnScreen = showOnScreen;
          app.UserSettings.ScreenMode = screenMode;
          Start(mode);
          const gfx::Rect expected = showOnScreen == 1 || showOnScreen == 2
                                         ? layout.monitors[static_cast<std::size_t>(showOnScreen - 1)]
                                         : layout.virtualScreen;
          EXPECT_EQ(FormWindow().Bounds(), expected);
          EXPECT_EQ(FormWindow().IsFullScreen(), mode == smRun);
          EXPECT_EQ(ComposesPerMonitor(mode, showOnScreen, screenMode),
                    showOnScreen == 0 && screenMode != kCrossScreens);
          EXPECT_FALSE(ComposesPerMonitor(smPreview, showOnScreen, screenMode));
          EXPECT_FALSE(ComposesPerMonitor(smHosted, showOnScreen, screenMode));
          EXPECT_TRUE(Logged("show on screen " + std::to_string(showOnScreen)));
        }
      }
    }
  }

  SetMonitors({{0, 0, 1920, 1080}});
  for (int screenMode : {kDifferentImages, kSameImage, kCloneMode, kCrossScreens}) {
    EXPECT_FALSE(ComposesPerMonitor(smRun, 0, screenMode));
  }
}

TEST_F(MonitorLayoutTest, APreviewFillsTheForeignWindow) {
  Pack(showtest::Pictures(1));
  Windows().AddForeignWindow(4242, {300, 200, 452, 312});
  app.ParentWindow = 4242;
  Windows().SetCursorPos({350, 250});
  Start(smPreview);
  EXPECT_EQ(FormWindow().ForeignParent(), 4242u);
  EXPECT_EQ(FormWindow().Bounds(), (gfx::Rect{0, 0, 152, 112}));
  EXPECT_EQ(FormWindow().ScreenRect(), (gfx::Rect{300, 200, 452, 312}));
  EXPECT_TRUE(FormWindow().IsVisible());
  EXPECT_FALSE(FormWindow().IsFullScreen());
  EXPECT_TRUE(FormWindow().PopupMenu().empty());
  EXPECT_EQ(Windows().CursorPos(), (gfx::Point{350, 250}));

  // The window of the desktop's screen saver is filled the same way, whatever the monitors.
  Start(smHosted);
  EXPECT_EQ(FormWindow().ForeignParent(), 4242u);
  EXPECT_EQ(FormWindow().Bounds(), (gfx::Rect{0, 0, 152, 112}));
  EXPECT_TRUE(FormWindow().IsVisible());
  EXPECT_FALSE(FormWindow().IsFullScreen());
  EXPECT_EQ(Windows().CursorPos(), (gfx::Point{350, 250}));

  // A preview window that cannot be asked for its size gives the form its own default.
  app.ParentWindow = 77;
  Start(smPreview);
  EXPECT_EQ(FormWindow().ForeignParent(), 77u);
  EXPECT_EQ(FormWindow().Bounds(), (gfx::Rect{0, 0, 800, 600}));

  // Other modes leave the form where it was made.
  app.ParentWindow = 4242;
  for (TStartMode mode : {smNone, smChangePassword}) {
    Start(mode);
    EXPECT_EQ(FormWindow().ForeignParent(), 0u);
    EXPECT_TRUE(FormWindow().Bounds().IsEmpty());
    EXPECT_FALSE(FormWindow().IsVisible());
  }
}

}  // namespace
