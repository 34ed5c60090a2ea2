#include <gtest/gtest.h>

#include "show/MainForm.h"
#include "show/ShowFixture.h"

namespace {

using platform::fake::MouseButton;
using showtest::Medium;
using showtest::Pictures;
using Names = std::vector<std::string>;
using Ticks = std::vector<std::uint32_t>;

class MainFormTest : public showtest::ShowFixture {
 protected:
  void MediumDone() { Windows().PostMessage(form->Handle(), {platform::MSG_MEDIUM_DONE, 0, 0}); }
};

TEST_F(MainFormTest, TheShowIntervalCountsFromTheEndOfEachMedium) {
  Pack(Pictures(3), 3);
  Start(smRun);
  const std::uint32_t t0 = Tick();
  ASSERT_EQ(script.Names(), Names{"m0.jpg"});

  Windows().RunFor(1000);
  MediumDone();
  Windows().RunFor(1000);
  EXPECT_TRUE(form->IsNextArmed());
  // A second report while the timer runs does not restart it.
  MediumDone();
  Windows().RunFor(1999);
  EXPECT_EQ(script.Names(), Names{"m0.jpg"});
  Windows().RunFor(1);
  EXPECT_EQ(script.Ticks(), (Ticks{t0, t0 + 4000}));
  EXPECT_FALSE(form->IsNextArmed());

  // Reported at once, each picture stays the interval; the walk wraps around.
  script.reportDone = true;
  MediumDone();
  Windows().RunFor(9000);
  EXPECT_EQ(script.Names(), (Names{"m0.jpg", "m1.jpg", "m2.jpg", "m0.jpg", "m1.jpg"}));
  EXPECT_EQ(script.Ticks(), (Ticks{t0, t0 + 4000, t0 + 7000, t0 + 10000, t0 + 13000}));
  EXPECT_EQ(script.created, 1);
  EXPECT_EQ(script.stops, 4);  // the running transition is stopped before every change
  EXPECT_EQ(form->GetCurrentName(), "m1.jpg");
}

TEST_F(MainFormTest, NoShowIntervalShowsTheNextMediumInTheSameDispatch) {
  Pack(Pictures(2), 0);
  Start(smRun);
  const std::uint32_t t0 = Tick();
  MediumDone();
  Windows().ProcessMessages();
  EXPECT_EQ(script.Ticks(), (Ticks{t0, t0}));
  EXPECT_EQ(script.Names(), (Names{"m0.jpg", "m1.jpg"}));
  EXPECT_TRUE(Windows().Posted().empty());
  EXPECT_FALSE(form->IsNextArmed());
}

// The settings dialog holds the show: nothing advances while it is open, and a step that
// came due meanwhile is taken when it closes, with or without a show interval.
TEST_F(MainFormTest, BusyHoldsTheShowWhileTheSettingsDialogIsOpen) {
  env.backend.display.monitors = {{0, 0, 1024, 768}, {1024, 0, 2304, 1024}};
  app.UserSettings.ShowOnScreen = 2;
  Pack(Pictures(2));
  for (int interval : {0, 2}) {
    SCOPED_TRACE(interval);
    app.ProjectSettings.showinterval = interval;
    Start(smRunAsExe);
    form->Show();
    ASSERT_EQ(FormWindow().Bounds(), (gfx::Rect{1024, 0, 2304, 1024}));

    bool ran = false;
    form->ShowSettingsDialog = [&] {
      ran = true;
      EXPECT_TRUE(form->IsBusy());
      EXPECT_EQ(FormWindow().Bounds(), (gfx::Rect{0, 0, 1280, 1024}));
      EXPECT_EQ(Windows().ZOrder().back(), form->Handle());
      MediumDone();
      Windows().RunFor(10000);
      EXPECT_EQ(script.Names(), Names{"m0.jpg"});
    };
    Windows().Click(MouseButton::Right, form->Handle());
    Windows().ProcessMessages();
    ASSERT_EQ(Windows().OpenMenu(), form->Handle());
    ASSERT_TRUE(Windows().ClickMenuItem("Settings"));
    ASSERT_TRUE(ran);
    EXPECT_FALSE(form->IsBusy());
    // The show is back where it was, in front.
    EXPECT_EQ(FormWindow().Bounds(), (gfx::Rect{1024, 0, 2304, 1024}));
    EXPECT_EQ(Windows().ZOrder().front(), form->Handle());

    Windows().RunFor(interval * 1000);
    EXPECT_EQ(script.Names(), (Names{"m0.jpg", "m1.jpg"}));
  }
}

TEST_F(MainFormTest, TheMaximumRunTimeEndsTheRun) {
  Pack(Pictures(1));
  struct Case {
    TStartMode mode;
    std::int32_t on, minutes;
    std::uint32_t closesAfter;  // 0: not within ten minutes
  };
  const Case cases[] = {
      {smRun, 1, 1, 60000},
      {smRunAsExe, 1, 2, 120000},
      {smRun, 0, 1, 0},
      {smRun, 1, 0, 0},
      {smPreview, 1, 1, 0},
      // 71583 minutes in milliseconds wraps a 32-bit count to under 13 seconds.
      {smRun, 1, 71583, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.on << " " << c.minutes);
    EnableLog();
    app.UserSettings.MaxRunTimeOn = c.on;
    app.UserSettings.MaxRunTimeMinutes = c.minutes;
    Start(c.mode);
    const bool limited = c.mode != smPreview && c.on == 1 && c.minutes > 0;
    EXPECT_EQ(Logged("Time Limitation " + std::to_string(c.minutes) + " minute(s)"), limited);
    if (c.closesAfter == 0) {
      Windows().RunFor(600000);
      EXPECT_FALSE(form->IsClosed());
    } else {
      Windows().RunFor(c.closesAfter - 1);
      EXPECT_FALSE(form->IsClosed());
      EXPECT_EQ(Windows().RunFor(1), platform::fake::FakeWindowSystem::LoopEnd::Quit);
      EXPECT_TRUE(form->IsClosed());
      EXPECT_FALSE(env.backend.system.screenSaverRunning);
    }
    delete FileLog;
    FileLog = nullptr;
  }
}

// Flash and unknown media and pictures that cannot be composed show nothing and report no
// end; the show passes them after the interval. A video whose file is missing is passed at once.
TEST_F(MainFormTest, MediaThatShowNothingArePassed) {
  Pack({Medium("m0.jpg"), Medium("f.swf", 1), Medium("v.avi", 2), Medium("x.dat", 7), Medium("bad.jpg"),
        Medium("m5.jpg")},
       1);
  EnableLog();
  script.reportDone = true;
  script.failing = {"bad.jpg"};
  Start(smRun);
  const std::uint32_t t0 = Tick();
  Windows().RunFor(1500);
  EXPECT_FALSE(form->GetImagePlayer()->Window().IsVisible());
  EXPECT_EQ(form->GetPrevMediaType(), 1);
  Windows().RunFor(2700);
  EXPECT_EQ(script.Names(), (Names{"m0.jpg", "bad.jpg", "m5.jpg"}));
  EXPECT_EQ(script.Ticks(), (Ticks{t0, t0 + 3000, t0 + 4000}));
  EXPECT_TRUE(form->GetImagePlayer()->Window().IsVisible());
  EXPECT_TRUE(Logged("Play a video movie"));
  EXPECT_TRUE(Logged("Unknow Media type 7"));
  EXPECT_TRUE(Logged("File bad.jpg is missing."));
}

TEST_F(MainFormTest, AProjectWithNothingToShowStopsPassingItsMedia) {
  Pack({Medium("f0.swf", 1), Medium("f1.swf", 1)}, 0);
  EnableLog();
  Start(smRun);
  EXPECT_EQ(Windows().RunFor(5000), platform::fake::FakeWindowSystem::LoopEnd::TimeLimit);
  const auto lines = Log();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("Media name = ", 0) == 0; }),
            4);
  EXPECT_EQ(script.created, 0);
}

TEST_F(MainFormTest, FormCreateAndCloseInAFullScreenRun) {
  Pack(Pictures(2));
  EnableLog();
  Windows().SetCursorPos({500, 400});
  Start(smRun);
  EXPECT_TRUE(env.backend.system.screenSaverRunning);
  EXPECT_EQ(FormWindow().Caption(), "Harbour");
  EXPECT_TRUE(FormWindow().IsFullScreen());
  EXPECT_TRUE(FormWindow().PopupMenu().empty());
  EXPECT_EQ(Windows().CursorPos(), (gfx::Point{0, 0}));
  EXPECT_EQ(app.UserSettings.MainWindow, form->Handle());
  form->Show();
  EXPECT_TRUE(FormWindow().IsVisible());

  Windows().RunFor(2000);
  Windows().MouseMove({30, 0}, form->Handle());
  Windows().ProcessMessages();
  Windows().ProcessMessages();
  EXPECT_TRUE(form->IsClosed());
  EXPECT_TRUE(form->IsBusy());
  EXPECT_FALSE(FormWindow().IsVisible());
  EXPECT_FALSE(env.backend.system.screenSaverRunning);
  EXPECT_EQ(script.stops, 1);

  const auto lines = Log();
  const Names expected = {"show on screen 0",
                          "Media Count = 2",
                          "Media name = m0.jpg",
                          "Main form Init Pos 0 ,0",
                          "Previouse 0 ,0",
                          "Now 30 ,0",
                          "dx: 30 , dy : 0 , threshold : 20",
                          "Close Event : WM_MOUSEMOVE_A",
                          "Exit mouse move",
                          "Close Query",
                          "CanClose : yes"};
  ASSERT_GE(lines.size(), expected.size() + 1);
  EXPECT_EQ(Names(lines.begin() + 1, lines.begin() + 1 + static_cast<long>(expected.size())), expected);
}

TEST_F(MainFormTest, RunAsAProgramOffersSettingsAndExit) {
  Pack(Pictures(1));
  Windows().SetCursorPos({500, 400});
  Start(smRunAsExe);
  form->Show();
  EXPECT_FALSE(FormWindow().IsFullScreen());
  EXPECT_EQ(Windows().CursorPos(), (gfx::Point{500, 400}));
  EXPECT_EQ(app.UserSettings.StartCursorPos.x, 500);
  EXPECT_EQ(app.UserSettings.StartCursorPos.y, 400);
  const auto& menu = FormWindow().PopupMenu();
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].text, "Settings");
  EXPECT_EQ(menu[1].text, "Exit");

  // Without a dialog behind it the item only moves the form away and back to work.
  Windows().Click(MouseButton::Right, form->Handle());
  Windows().ProcessMessages();
  ASSERT_TRUE(Windows().ClickMenuItem("Settings"));
  EXPECT_FALSE(form->IsClosed());

  Windows().Click(MouseButton::Right, form->Handle());
  Windows().ProcessMessages();
  ASSERT_TRUE(Windows().ClickMenuItem("Exit"));
  EXPECT_TRUE(form->IsClosed());
  EXPECT_FALSE(env.backend.system.screenSaverRunning);
}

// A show interval too long for the timer waits as long as the timer can, rather than
// wrapping round to a short one.
TEST_F(MainFormTest, AShowIntervalTooLongForTheTimerWaitsAsLongAsItCan) {
  Pack(Pictures(2));
  for (int seconds : {4'294'968, 8'589'935}) {  // x 1000 wraps to 704 ms and 408 ms
    SCOPED_TRACE(seconds);
    app.ProjectSettings.showinterval = seconds;
    Start(smRun);
    MediumDone();
    Windows().RunFor(60'000);
    EXPECT_EQ(script.Names(), Names{"m0.jpg"});
    EXPECT_TRUE(form->IsNextArmed());
  }
}

// The system's cursor message comes only once the mouse moves: a full-screen run hides the
// cursor from its start, every other mode shows it, however the run before left it.
TEST_F(MainFormTest, TheCursorIsHiddenFromTheStartOnlyInAFullScreenRun) {
  Pack(Pictures(1));
  struct Case {
    TStartMode mode;
    int count;  // the display counter: hidden below 0
  };
  const Case cases[] = {{smRun, -1}, {smRunAsExe, 0}, {smRun, -1},           {smPreview, 0}, {smRun, -1},
                        {smRun, -1}, {smNone, 0},     {smChangePassword, 0}, {smHosted, -1}, {smPreview, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Start(c.mode);
    EXPECT_EQ(Windows().CursorCount(), c.count);
  }
}

// In the window of the desktop's screen saver, input belongs to the desktop's screen saver:
// nothing the user does ends the run, the cursor stays hidden, and the run ends with that
// window or when it is asked to close.
TEST_F(MainFormTest, InTheDesktopScreenSaverWindowInputEndsNothing) {
  Pack(Pictures(1));
  Windows().SetCursorPos({40, 40});
  Start(smHosted);
  form->Show();
  EXPECT_EQ(Windows().CursorPos(), (gfx::Point{40, 40}));
  Windows().RunFor(3000);
  Windows().MouseMove({140, 90}, form->Handle());
  Windows().Click(platform::fake::MouseButton::Left, form->Handle());
  Windows().DoubleClick(platform::fake::MouseButton::Right, form->Handle());
  Windows().Key(27, 27, form->Handle());
  Windows().Key('A', 'a', form->Handle());
  Windows().RunFor(1000);
  EXPECT_FALSE(form->IsClosed());
  EXPECT_FALSE(app.UserSettings.CloseRequested);
  EXPECT_EQ(Windows().CursorCount(), -1);
  Windows().RemoveForeignWindow(kPreviewHost);
  Windows().RunFor(1000);
  EXPECT_TRUE(form->IsClosed());
}

TEST_F(MainFormTest, APreviewEndsWithItsHostWindow) {
  Start(smPreview);
  Windows().RunFor(3000);
  EXPECT_FALSE(form->IsClosed());
  Windows().RemoveForeignWindow(kPreviewHost);
  Windows().RunFor(1000);
  EXPECT_TRUE(form->IsClosed());
}

}  // namespace
