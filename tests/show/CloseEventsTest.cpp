/*
 * Tests how a run turns user input and window messages into a close, and when that close asks for
 * the password. SetUp packs one picture and turns the log on, since CloseEventsSince and Logged
 * read it. Each table case pairs a Choice, which edits CSaverSettings, with an Input, which drives
 * the fake window system at the form. StartArmed starts a run and lets 2000 ms pass, because
 * earlier input is dropped. The helpers then check the log, the posted WM_CLOSE and the sent
 * cursor messages.
 */
#include <gtest/gtest.h>

#include <functional>

#include "show/CloseEvents.h"
#include "show/ShowFixture.h"

namespace {

using platform::WindowHandle;
using platform::fake::FakeWindowSystem;
using platform::fake::MouseButton;

// Virtual-key codes sent through KeyOnly with no character; with default settings neither key
// closes the run.
constexpr std::uintptr_t VK_SHIFT = 0x10;
constexpr std::uintptr_t VK_LEFT = 0x25;

class CloseEventsTest : public showtest::ShowFixture {
 protected:
  void SetUp() override {
    Pack(showtest::Pictures(1));
    EnableLog();
  }

  // Starts a run in `mode` whose close events are armed.
  void StartArmed(TStartMode mode) {
    // Advancing 2000 ms reaches the first tick at which input counts: the drop test shows 1999 ms
    // still drops it. A failed ASSERT here ends only this helper, not the calling test.
    Start(mode);
    Windows().RunFor(2000);
    ASSERT_TRUE(app.UserSettings.CloseEventsArmed);
  }

  // Counts a WM_CLOSE only when it was posted to the form's own handle.
  bool ClosePosted() {
    for (const auto& queued : Windows().Posted()) {
      if (queued.window == form->Handle() && queued.message.id == platform::WM_CLOSE) return true;
    }
    return false;
  }

  // The close events logged since line `from`.
  std::vector<std::string> CloseEventsSince(std::size_t from) const {
    const auto lines = Log();
    std::vector<std::string> events;
    for (std::size_t i = from; i < lines.size(); ++i) {
      // rfind at position 0 is a prefix test, and substr(14) cuts the 14 characters of "Close
      // Event : ", leaving the event's name.
      if (lines[i].rfind("Close Event : ", 0) == 0) events.push_back(lines[i].substr(14));
    }
    return events;
  }

  int SentCursorMessages() const {
    int sent = 0;
    for (const auto& d : env.backend.windows.delivered) {
      // Only WM_SETCURSOR messages sent directly are counted, not queued ones; the password tests
      // expect 2 when the password is asked and 0 otherwise.
      if (d.message.id == platform::WM_SETCURSOR && !d.queued) ++sent;
    }
    return sent;
  }
};

using Input = std::function<void(FakeWindowSystem&, WindowHandle)>;

Input Char(std::uintptr_t c) {
  // The virtual key is always 0x41, so only the character differs between cases.
  return [c](FakeWindowSystem& w, WindowHandle to) { w.Key(0x41, c, to); };
}
Input KeyOnly(std::uintptr_t vk) {
  // Character 0 stands for a key press that produces no character, such as F1, an arrow or Shift.
  return [vk](FakeWindowSystem& w, WindowHandle to) { w.Key(vk, 0, to); };
}
Input Click(MouseButton b) {
  return [b](FakeWindowSystem& w, WindowHandle to) { w.Click(b, to); };
}
Input DoubleClick(MouseButton b) {
  return [b](FakeWindowSystem& w, WindowHandle to) { w.DoubleClick(b, to); };
}
Input Moves(std::vector<gfx::Point> points) {
  return [points](FakeWindowSystem& w, WindowHandle to) {
    // Points are replayed in order. The cases show that the threshold is checked on each axis on
    // its own: {20,20} does not close, while {21,0} and {0,21} do.
    for (const gfx::Point& p : points) w.MouseMove(p, to);
  };
}

using Choice = std::function<void(CSaverSettings&)>;

// Leaves the settings as constructed; the "any" cases show that these close on any counted event.
void Defaults(CSaverSettings&) {}
// Only the given switch closes.
Choice Only(std::int32_t TSaverRecord::*flag) {
  return [flag](CSaverSettings& s) {
    // All six switches are cleared, including CloseOnAnyEvent, before one is set through the
    // member pointer. A null pointer leaves every switch off, which is what the "none" cases use.
    s.CloseOnAnyEvent = s.CloseOnMouseMove = s.CloseOnLeftClick = s.CloseOnRightClick = s.CloseOnDoubleClick =
        s.CloseOnKey = 0;
    if (flag) s.*flag = 1;
  };
}
Choice OnlyKey(std::int32_t key) {
  return [key](CSaverSettings& s) {
    Only(&TSaverRecord::CloseOnKey)(s);
    // The cases show CloseKey matched against the character: 'A'+256 still closes on 'A', while
    // 'a' and 0xC1 do not.
    s.CloseKey = key;
  };
}
Choice OnlyMove(std::int32_t threshold) {
  return [threshold](CSaverSettings& s) {
    Only(&TSaverRecord::CloseOnMouseMove)(s);
    s.MouseMoveThreshold = threshold;
  };
}

TEST_F(CloseEventsTest, EachEventClosesOnlyAsTheUserChose) {
  struct Case {
    const char* what;
    Choice setup;
    Input input;
    const char* closes;  // the event's name, or null
  };
  // With default settings the logged name ends in "_A". A middle click is logged as a left
  // button-up, and a double click of either button as WM_RBUTTONDBLCLK.
  const Case cases[] = {
      {"any: character", Defaults, Char('x'), "WM_CHAR_A"},
      {"any: F1", Defaults, KeyOnly(platform::VK_F1), "WM_HELP_A"},
      {"any: arrow", Defaults, KeyOnly(VK_LEFT), nullptr},
      {"any: shift", Defaults, KeyOnly(VK_SHIFT), nullptr},
      {"any: left", Defaults, Click(MouseButton::Left), "WM_LBUTTONUP_A"},
      {"any: middle", Defaults, Click(MouseButton::Middle), "WM_LBUTTONUP_A"},
      {"any: right", Defaults, Click(MouseButton::Right), "WM_RBUTTONUP_A"},
      {"any: move to the threshold", Defaults, Moves({{20, 20}}), nullptr},
      {"any: one past in x", Defaults, Moves({{21, 0}}), "WM_MOUSEMOVE_A"},
      {"any: one past in y", Defaults, Moves({{0, 21}}), "WM_MOUSEMOVE_A"},
      {"any: to the left", Defaults, Moves({{-21, 5}}), "WM_MOUSEMOVE_A"},
      {"left: character", Only(&TSaverRecord::CloseOnLeftClick), Char('x'), nullptr},
      {"left: F1", Only(&TSaverRecord::CloseOnLeftClick), KeyOnly(platform::VK_F1), nullptr},
      {"left: left", Only(&TSaverRecord::CloseOnLeftClick), Click(MouseButton::Left), "WM_LBUTTONUP"},
      {"left: middle", Only(&TSaverRecord::CloseOnLeftClick), Click(MouseButton::Middle), "WM_LBUTTONUP"},
      {"left: right", Only(&TSaverRecord::CloseOnLeftClick), Click(MouseButton::Right), nullptr},
      {"left: move", Only(&TSaverRecord::CloseOnLeftClick), Moves({{300, 300}}), nullptr},
      {"right: right", Only(&TSaverRecord::CloseOnRightClick), Click(MouseButton::Right), "WM_RBUTTONUP"},
      {"right: left", Only(&TSaverRecord::CloseOnRightClick), Click(MouseButton::Left), nullptr},
      {"double: left click", Only(&TSaverRecord::CloseOnDoubleClick), Click(MouseButton::Left), nullptr},
      {"double: left", Only(&TSaverRecord::CloseOnDoubleClick), DoubleClick(MouseButton::Left), "WM_RBUTTONDBLCLK"},
      {"double: right", Only(&TSaverRecord::CloseOnDoubleClick), DoubleClick(MouseButton::Right),
       "WM_RBUTTONDBLCLK"},
      {"key A: A", OnlyKey('A'), Char('A'), "WM_CHAR"},
      {"key A: a", OnlyKey('A'), Char('a'), nullptr},
      {"key A+256: A", OnlyKey('A' + 256), Char('A'), "WM_CHAR"},
      {"key 0xC1: 0xC1", OnlyKey(0xC1), Char(0xC1), nullptr},
      {"move: drift", OnlyMove(20), Moves({{10, 0}, {15, 5}, {20, 20}, {21, 3}}), "WM_MOUSEMOVE"},
      {"move 5: at", OnlyMove(5), Moves({{5, 5}, {-5, -5}}), nullptr},
      {"move 5: past", OnlyMove(5), Moves({{6, 0}}), "WM_MOUSEMOVE"},
      {"none: character", Only(nullptr), Char('x'), nullptr},
      {"none: double", Only(nullptr), DoubleClick(MouseButton::Right), nullptr},
      {"none: move", Only(nullptr), Moves({{400, 400}}), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh CSaverSettings per case keeps one case's choice from reaching the next; each case
    // then starts its own armed run.
    app.UserSettings = CSaverSettings();
    c.setup(app.UserSettings);
    StartArmed(smRun);
    // Marking the log size here keeps events logged by earlier runs out of this case's list.
    const std::size_t from = Log().size();
    c.input(Windows(), form->Handle());
    Windows().ProcessMessages();
    const auto events = CloseEventsSince(from);
    if (c.closes == nullptr) {
      // gtest evaluates the streamed message only when the check fails, so front() is read only on
      // a non-empty list.
      EXPECT_TRUE(events.empty()) << events.front();
      EXPECT_FALSE(app.UserSettings.CloseRequested);
      EXPECT_FALSE(ClosePosted());
    } else {
      // ASSERT stops the test before front() can be read from an empty list.
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events.front(), c.closes);
      EXPECT_TRUE(app.UserSettings.CloseRequested);
      EXPECT_TRUE(ClosePosted());
    }
  }
}

TEST_F(CloseEventsTest, EventsInTheFirstTwoSecondsAreDropped) {
  Start(smRun);
  // 1999 ms is one tick short of arming, so both the key and the large move must be ignored.
  Windows().RunFor(1999);
  const std::size_t from = Log().size();
  Windows().Key(0x41, 'x', form->Handle());
  Windows().MouseMove({500, 500}, form->Handle());
  Windows().ProcessMessages();
  EXPECT_TRUE(CloseEventsSince(from).empty());
  EXPECT_FALSE(app.UserSettings.CloseRequested);
  EXPECT_FALSE(ClosePosted());

  // The single extra millisecond reaches 2000 ms, and the same key now closes.
  Windows().RunFor(1);
  Windows().Key(0x41, 'x', form->Handle());
  Windows().ProcessMessages();
  EXPECT_TRUE(ClosePosted());
  // The first ProcessMessages posts WM_CLOSE and the second handles it. No password is asked,
  // since far less than 15 s has passed.
  Windows().ProcessMessages();
  EXPECT_TRUE(form->IsClosed());
}

TEST_F(CloseEventsTest, OnlyAFullScreenRunWatchesTheInput) {
  // Preview and exe runs get every kind of input, yet nothing closes and the cursor stays shown.
  for (TStartMode mode : {smPreview, smRunAsExe}) {
    SCOPED_TRACE(mode);
    StartArmed(mode);
    Windows().Key(0x41, 'x', form->Handle());
    Windows().Key(platform::VK_F1, 0, form->Handle());
    Windows().Click(MouseButton::Left, form->Handle());
    Windows().DoubleClick(MouseButton::Left, form->Handle());
    Windows().MouseMove({600, 600}, form->Handle());
    Windows().ProcessMessages();
    EXPECT_FALSE(app.UserSettings.CloseRequested);
    EXPECT_FALSE(ClosePosted());
    EXPECT_TRUE(Windows().CursorShown());
  }
}

TEST_F(CloseEventsTest, SystemCommands) {
  StartArmed(smRun);
  // Each of these system commands, including SC_CLOSE with a low bit set, is answered 0 in a
  // full-screen run.
  for (std::uintptr_t command : {platform::SC_SCREENSAVE, platform::SC_CLOSE, platform::SC_CLOSE | 2}) {
    EXPECT_EQ(Windows().SendMessage(form->Handle(), {platform::WM_SYSCOMMAND, command, 0}), 0);
  }
  // The window manager's close request is handled over two passes and still leaves the form open;
  // the log keeps the commands seen.
  Windows().CloseRequest(form->Handle());
  Windows().ProcessMessages();
  Windows().ProcessMessages();
  EXPECT_FALSE(form->IsClosed());
  EXPECT_TRUE(Logged("here : 61760"));
  EXPECT_TRUE(Logged("here : 61536"));

  for (std::uint32_t id : {platform::WM_ACTIVATE, platform::WM_ACTIVATEAPP, platform::WM_NCACTIVATE,
                           platform::WM_ERASEBKGND}) {
    // Activation and background-erase messages are answered 1.
    EXPECT_EQ(Windows().SendMessage(form->Handle(), {id, 0, 0}), 1) << id;
  }

  // Outside a full-screen run the window manager's close goes through, without a password.
  StartArmed(smRunAsExe);
  EXPECT_EQ(Windows().SendMessage(form->Handle(), {platform::WM_SYSCOMMAND, platform::SC_SCREENSAVE, 0}), 0);
  EXPECT_FALSE(form->IsClosed());
  // 20 s is past the password grace period, yet the close goes through with no WM_SETCURSOR sent,
  // so no password dialog is shown.
  Windows().RunFor(20000);
  Windows().CloseRequest(form->Handle());
  Windows().ProcessMessages();
  EXPECT_TRUE(form->IsClosed());
  EXPECT_EQ(SentCursorMessages(), 0);
}

TEST_F(CloseEventsTest, TheCursorHidesWhileWatchedAndShowsForThePasswordCheck) {
  StartArmed(smRun);
  for (int i = 0; i < 5; ++i) Windows().MouseMove({i, i}, form->Handle());
  Windows().ProcessMessages();
  // A count of -1 means the cursor stays hidden once while input is watched.
  EXPECT_EQ(Windows().CursorCount(), -1);

  Windows().SetCursorPos({7, 9});
  BeginPasswordDialog(app.UserSettings);
  EXPECT_TRUE(app.UserSettings.PasswordDialogShown);
  EXPECT_EQ(Windows().CursorCount(), 0);
  // Meanwhile input closes nothing.
  Windows().MouseMove({400, 400}, form->Handle());
  Windows().Key(0x41, 'x', form->Handle());
  Windows().ProcessMessages();
  EXPECT_FALSE(ClosePosted());
  EXPECT_TRUE(Windows().CursorShown());

  EndPasswordDialog(app.UserSettings);
  EXPECT_EQ(Windows().CursorCount(), -1);
  // The start position is taken when the dialog ends, from the last move (400,400), not from the
  // (7,9) set before it began.
  EXPECT_EQ(app.UserSettings.StartCursorPos.x, 400);
  EXPECT_EQ(app.UserSettings.StartCursorPos.y, 400);
}

// The password is asked for only when the close comes later than 15 s after the form was
// made, counted on the 32-bit tick that wraps.
TEST_F(CloseEventsTest, CloseQueryChecksThePasswordAfterTheGracePeriod) {
  struct Case {
    std::uint32_t startTick;
    std::uint32_t wait;
    bool asks;
  };
  // 15000 ms after the start does not ask, while 15001 does. Starting at 0xFFFFF000, 15001 ms
  // wraps the tick to 10905, yet unsigned subtraction still gives 15001 elapsed, so it asks.
  const Case cases[] = {
      {1000, 2000, false},
      {1000, 15000, false},
      {1000, 15001, true},
      {0xFFFFF000u, 15001, true},
      {0xFFFFF000u, 14000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startTick << " + " << c.wait);
    // Setting the tick before Start lets StartTick record it.
    env.backend.system.tick = c.startTick;
    Start(smRun);
    EXPECT_EQ(app.UserSettings.StartTick, c.startTick);
    Windows().RunFor(c.wait);
    // When the password is asked, this position becomes StartCursorPos; otherwise StartCursorPos
    // stays 0,0.
    Windows().SetCursorPos({300, 200});
    Windows().Key(0x41, 'x', form->Handle());
    Windows().ProcessMessages();
    // Clearing the delivered list leaves only the close's own messages for SentCursorMessages to
    // count.
    Windows().delivered.clear();
    Windows().ProcessMessages();
    EXPECT_TRUE(form->IsClosed());
    EXPECT_TRUE(form->IsBusy());
    EXPECT_EQ(SentCursorMessages(), c.asks ? 2 : 0);
    EXPECT_EQ(env.backend.system.passwordChecks,
              c.asks ? std::vector<std::uintptr_t>{form->Handle()} : std::vector<std::uintptr_t>{});
    // Cleared so the next case's check list starts empty.
    env.backend.system.passwordChecks.clear();
    EXPECT_EQ(app.UserSettings.StartCursorPos.x, c.asks ? 300 : 0);
    EXPECT_EQ(app.UserSettings.StartCursorPos.y, c.asks ? 200 : 0);
    EXPECT_FALSE(app.UserSettings.PasswordDialogShown);
    EXPECT_TRUE(Logged("CanClose : yes"));
    Windows().RunFor(0);  // the ended run's quit
  }
}

// The system's answer decides: a refused password keeps the show going, and the next close,
// whatever asked for it, asks again.
TEST_F(CloseEventsTest, ARefusedPasswordKeepsTheRunGoing) {
  env.backend.system.passwordAccepted = false;
  StartArmed(smRun);
  Windows().RunFor(15001);
  Windows().Key(0x41, 'x', form->Handle());
  Windows().ProcessMessages();
  // The first pass posts WM_CLOSE and the second asks the system, which refuses. CloseRequested
  // stays set.
  Windows().ProcessMessages();
  EXPECT_FALSE(form->IsClosed());
  EXPECT_FALSE(form->IsBusy());
  EXPECT_TRUE(app.UserSettings.CloseRequested);
  EXPECT_TRUE(Logged("CanClose : no"));
  EXPECT_EQ(env.backend.system.passwordChecks.size(), 1u);

  env.backend.system.passwordAccepted = true;
  // A plain WM_CLOSE, with no input behind it, asks again; the accepted answer closes the form,
  // making two checks in all.
  Windows().PostMessage(form->Handle(), {platform::WM_CLOSE, 0, 0});
  Windows().ProcessMessages();
  EXPECT_TRUE(form->IsClosed());
  EXPECT_EQ(env.backend.system.passwordChecks.size(), 2u);
  Windows().RunFor(0);
}

}  // namespace
