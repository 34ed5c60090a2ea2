/*
 * Checks the fake window system used in place of the platform's windows: filters and default
 * message treatment, the posted-message queue, timers on a virtual clock, worker threads that hand
 * jobs to the GUI thread, pixel presentation, z-order and hit tests, injected input, popup menus,
 * and the fake display's monitor layout. Time moves only when the system advances the tick it
 * holds by reference, so every expected time is exact. Each message that reaches filters is
 * appended to delivered, which is how most tests read back order, window, parameters and results.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <utility>
#include <vector>

#include "gfx/Bitmap.h"
#include "gfx/Region.h"
#include "platform/fake/FakeDisplay.h"
#include "platform/fake/FakeWindowSystem.h"

namespace {

using platform::Message;
using platform::WindowHandle;
using platform::fake::FakeWindow;
using platform::fake::FakeWindowSystem;
using platform::fake::MouseButton;
using LoopEnd = FakeWindowSystem::LoopEnd;
namespace pf = platform;

// tick must be declared before ws, because ws is constructed with a reference to it and advances
// it, and the tests read it back after running the loop.
class FakeWindowSystemTest : public ::testing::Test {
 protected:
  std::uint32_t tick = 1000;
  FakeWindowSystem ws{tick};

  // Creates, places and shows a window, optionally as a child of parent.
  std::unique_ptr<pf::Window> Shown(const gfx::Rect& bounds, pf::Window* parent = nullptr) {
    auto w = ws.CreateWindow({parent, 0});
    w->SetBounds(bounds);
    w->SetVisible(true);
    return w;
  }
  // Assumes the handle is still live, since Find returns null for a destroyed window.
  FakeWindow& Fake(const std::unique_ptr<pf::Window>& w) { return *ws.Find(w->Handle()); }

  // Message ids (with their window) in the order they reached filters.
  std::vector<std::pair<WindowHandle, std::uint32_t>> Arrivals() const {
    std::vector<std::pair<WindowHandle, std::uint32_t>> ids;
    for (const auto& d : ws.delivered) ids.emplace_back(d.window, d.message.id);
    return ids;
  }
};

// ---- Filters and default treatment.

TEST_F(FakeWindowSystemTest, FiltersRunNewestFirstUntilOneAnswers) {
  auto w = ws.CreateWindow({});
  std::vector<std::string> calls;
  // Each filter records its name and answers 7 only for its own message id. name and answers are
  // copied because the factory's arguments end when it returns.
  auto filter = [&](std::string name, std::uint32_t answers) {
    return [&calls, name, answers](const Message& m) -> std::optional<std::intptr_t> {
      calls.push_back(name);
      if (m.id == answers) return 7;
      return std::nullopt;
    };
  };
  w->InstallFilter(filter("old", pf::WM_USER + 1));
  const int mid = w->InstallFilter(filter("mid", pf::WM_USER + 2));
  w->InstallFilter(filter("new", pf::WM_USER + 3));

  // Newest first: new declines and mid answers, so old is never asked.
  EXPECT_EQ(ws.SendMessage(w->Handle(), {pf::WM_USER + 2}), 7);
  EXPECT_EQ(calls, (std::vector<std::string>{"new", "mid"}));
  calls.clear();
  EXPECT_EQ(ws.SendMessage(w->Handle(), {pf::WM_USER + 1}), 7);
  EXPECT_EQ(calls, (std::vector<std::string>{"new", "mid", "old"}));

  // Unanswered: 0; a removed filter is skipped.
  w->RemoveFilter(mid);
  calls.clear();
  EXPECT_EQ(ws.SendMessage(w->Handle(), {pf::WM_USER + 2}), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"new", "old"}));
}

// An unanswered SC_CLOSE makes the system send WM_CLOSE, and an unanswered F1 key-down sends
// WM_HELP with wParam 0. Escape and SC_SCREENSAVE get no follow-up, and once the filter answers
// WM_SYSCOMMAND no WM_CLOSE follows. That gives seven arrivals, with WM_CLOSE at index 1 and
// WM_HELP at index 3.
TEST_F(FakeWindowSystemTest, DefaultTreatmentSendsCloseAndHelpOnlyWhenUnanswered) {
  auto w = ws.CreateWindow({});
  const WindowHandle h = w->Handle();
  bool swallowSysCommand = false;
  w->InstallFilter([&](const Message& m) -> std::optional<std::intptr_t> {
    if (m.id == pf::WM_SYSCOMMAND && swallowSysCommand) return 0;
    if (m.id == pf::WM_CLOSE) return 5;
    return std::nullopt;
  });

  // The filter's 5 for WM_CLOSE does not become the result of the WM_SYSCOMMAND send.
  EXPECT_EQ(ws.SendMessage(h, {pf::WM_SYSCOMMAND, pf::SC_CLOSE, 0}), 0);
  ws.SendMessage(h, {pf::WM_KEYDOWN, pf::VK_F1, 1});
  ws.SendMessage(h, {pf::WM_KEYDOWN, pf::VK_ESCAPE, 1});
  ws.SendMessage(h, {pf::WM_SYSCOMMAND, pf::SC_SCREENSAVE, 0});
  swallowSysCommand = true;
  ws.SendMessage(h, {pf::WM_SYSCOMMAND, pf::SC_CLOSE, 0});

  using A = std::vector<std::pair<WindowHandle, std::uint32_t>>;
  EXPECT_EQ(Arrivals(), (A{{h, pf::WM_SYSCOMMAND},
                           {h, pf::WM_CLOSE},
                           {h, pf::WM_KEYDOWN},
                           {h, pf::WM_HELP},
                           {h, pf::WM_KEYDOWN},
                           {h, pf::WM_SYSCOMMAND},
                           {h, pf::WM_SYSCOMMAND}}));
  EXPECT_EQ(ws.delivered[1].result, 5);  // the WM_CLOSE was sent, not queued
  EXPECT_FALSE(ws.delivered[1].queued);
  EXPECT_EQ(ws.delivered[3].message.wParam, 0u);
  EXPECT_TRUE(ws.Posted().empty());
}

// The newer filter runs first and destroys the window. The system must then skip the older filter
// and the default WM_CLOSE, leaving one delivered message.
TEST_F(FakeWindowSystemTest, WindowDestroyedByItsOwnFilterEndsTheChain) {
  auto w = ws.CreateWindow({});
  const WindowHandle h = w->Handle();
  int olderCalls = 0;
  w->InstallFilter([&](const Message&) -> std::optional<std::intptr_t> {
    ++olderCalls;
    return std::nullopt;
  });
  w->InstallFilter([&](const Message& m) -> std::optional<std::intptr_t> {
    if (m.id == pf::WM_SYSCOMMAND) w.reset();
    return std::nullopt;
  });
  EXPECT_EQ(ws.SendMessage(h, {pf::WM_SYSCOMMAND, pf::SC_CLOSE, 0}), 0);
  EXPECT_EQ(olderCalls, 0);
  EXPECT_EQ(ws.Find(h), nullptr);
  EXPECT_EQ(ws.delivered.size(), 1u);  // no WM_CLOSE to a window that is gone
}

// ---- Queue.

TEST_F(FakeWindowSystemTest, PostQueuesSendRunsNowAndProcessMessagesIsOneDrain) {
  // a's filter answers 1 to everything and posts WM_USER + 2 while handling WM_USER + 1. This
  // shows that a drain leaves messages posted during it for the next drain.
  auto a = ws.CreateWindow({});
  auto b = ws.CreateWindow({});
  std::vector<std::uint32_t> seen;
  a->InstallFilter([&](const Message& m) -> std::optional<std::intptr_t> {
    seen.push_back(m.id);
    if (m.id == pf::WM_USER + 1) ws.PostMessage(a->Handle(), {pf::WM_USER + 2});
    return 1;
  });

  ws.PostMessage(a->Handle(), {pf::WM_USER + 1, 3, -4});
  ws.PostMessage(b->Handle(), {pf::WM_USER + 9});
  ws.PostMessage(0xDEAD, {pf::WM_USER + 9});  // no such window: dropped
  EXPECT_TRUE(seen.empty());
  auto posted = ws.Posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].window, a->Handle());
  EXPECT_EQ(posted[0].message.wParam, 3u);
  EXPECT_EQ(posted[0].message.lParam, -4);
  // Messages from PostMessage are not marked as input, unlike injected ones.
  EXPECT_FALSE(posted[0].input);

  EXPECT_EQ(ws.SendMessage(a->Handle(), {pf::WM_USER + 5}), 1);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{pf::WM_USER + 5}));

  b.reset();  // its message is dropped at delivery
  ws.ProcessMessages();
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{pf::WM_USER + 5, pf::WM_USER + 1}));
  ASSERT_EQ(ws.Posted().size(), 1u);  // posted during the drain: waits for the next one
  ws.ProcessMessages();
  EXPECT_EQ(seen.back(), pf::WM_USER + 2);
  EXPECT_TRUE(ws.Posted().empty());
  // The three are the sent message, WM_USER + 1 and WM_USER + 2; b's dropped message never counts.
  EXPECT_EQ(ws.delivered.size(), 3u);
}

// ---- Timers and the loop.

TEST_F(FakeWindowSystemTest, TimersFireAtExactVirtualTimes) {
  // Trace from tick 1000: fast fires at 1100 and 1200, where its interval becomes 250 counted from
  // 1200, so it fires at 1450 and 1700, and its fourth firing disables it. slow fires every 200 up
  // to 1600, once fires at 1200 and destroys itself, and never has interval 0 and does not fire.
  // Timers due at the same time fire in creation order.
  std::vector<std::pair<std::string, std::uint32_t>> log;
  std::unique_ptr<pf::Timer> fast, slow, once, never;
  int fastCount = 0;
  fast = ws.CreateTimer([&] {
    log.emplace_back("fast", tick);
    if (++fastCount == 2) fast->SetInterval(250);  // restarts from now
    if (fastCount == 4) fast->SetEnabled(false);
  });
  slow = ws.CreateTimer([&] { log.emplace_back("slow", tick); });
  once = ws.CreateTimer([&] {
    log.emplace_back("once", tick);
    once.reset();  // a handler may destroy its own timer
  });
  never = ws.CreateTimer([&] { log.emplace_back("never", tick); });
  // A new timer starts at 1000 ms and disabled.
  EXPECT_EQ(fast->Interval(), 1000u);
  EXPECT_FALSE(fast->Enabled());
  fast->SetInterval(100);
  fast->SetEnabled(true);
  slow->SetInterval(200);
  slow->SetEnabled(true);
  once->SetInterval(200);
  once->SetEnabled(true);
  never->SetInterval(0);
  never->SetEnabled(true);

  EXPECT_EQ(ws.RunFor(700), LoopEnd::TimeLimit);
  EXPECT_EQ(tick, 1700u);
  using L = std::vector<std::pair<std::string, std::uint32_t>>;
  EXPECT_EQ(log, (L{{"fast", 1100},
                    {"fast", 1200},
                    {"slow", 1200},
                    {"once", 1200},
                    {"slow", 1400},
                    {"fast", 1450},
                    {"slow", 1600},
                    {"fast", 1700}}));
  // Only slow is still enabled, next due at 1800.
  EXPECT_EQ(ws.NextTimerDue(), std::optional<std::uint32_t>(1800u));

  // Overdue after a long pause: fires once per drain, then counts from the firing time.
  log.clear();
  // slow was due at 1800, yet at 2700 it fires once rather than five times. The second drain finds
  // nothing due, and the next firing is 2700 + 200.
  ws.Sleep(1000);
  ws.ProcessMessages();
  ws.ProcessMessages();
  EXPECT_EQ(log, (L{{"slow", 2700}}));
  EXPECT_EQ(ws.NextTimerDue(), std::optional<std::uint32_t>(2900u));
}

// With nothing enabled, the loop ends Idle without moving time. The 500 ms timer fires at 1500,
// 2000 and 2500 and quits. The 10 000 limit then runs to 12 500 with 20 more firings, making 23.
// RunUntil stops at 13 500 after two more, and the failing predicate uses its whole 1200, reaching
// 14 700.
TEST_F(FakeWindowSystemTest, LoopEndsOnQuitIdleLimitOrPredicate) {
  EXPECT_EQ(ws.RunFor(0), LoopEnd::TimeLimit);
  ws.RunMessageLoop();  // nothing can happen
  EXPECT_EQ(ws.LastLoopEnd(), LoopEnd::Idle);
  EXPECT_EQ(tick, 1000u);

  int fired = 0;
  auto timer = ws.CreateTimer([&] {
    if (++fired == 3) ws.Quit();
  });
  timer->SetInterval(500);
  timer->SetEnabled(true);
  ws.RunMessageLoop();
  EXPECT_EQ(ws.LastLoopEnd(), LoopEnd::Quit);
  EXPECT_EQ(tick, 2500u);

  ws.loopLimitMs = 10'000;
  ws.RunMessageLoop();
  EXPECT_EQ(ws.LastLoopEnd(), LoopEnd::TimeLimit);
  EXPECT_EQ(tick, 12'500u);
  EXPECT_EQ(fired, 23);

  EXPECT_TRUE(ws.RunUntil([&] { return fired == 25; }, 5000));
  EXPECT_EQ(tick, 13'500u);
  EXPECT_FALSE(ws.RunUntil([] { return false; }, 1200));
  EXPECT_EQ(tick, 14'700u);

  // A Quit with no loop running ends the next loop at once.
  ws.Quit();
  EXPECT_EQ(ws.RunFor(5000), LoopEnd::Quit);
  EXPECT_EQ(tick, 14'700u);
}

// A worker that hands a transition-like job to the GUI thread, waits for it, then posts
// its completion through the GUI thread, while a fast timer keeps firing.
TEST_F(FakeWindowSystemTest, WorkerHandOverIsDeterministicInsideTheLoop) {
  // Builds a fresh system and clock for each run, so every run starts from tick 0 and its log can
  // be compared exactly.
  auto run = [](std::vector<std::string>& log) {
    std::uint32_t clock = 0;
    FakeWindowSystem ws(clock);
    auto player = ws.CreateWindow({});
    const WindowHandle h = player->Handle();
    player->InstallFilter([&](const Message& m) -> std::optional<std::intptr_t> {
      log.push_back("msg " + std::to_string(m.id) + " @" + std::to_string(clock));
      if (m.id == pf::MSG_TRANSITION_DONE) ws.Quit();
      return 0;
    });
    auto timer = ws.CreateTimer([&] { log.push_back("timer @" + std::to_string(clock)); });
    timer->SetInterval(10);
    timer->SetEnabled(true);
    // At tick 25 the kick timer starts a worker and posts WM_USER + 1. The worker's job runs on
    // the GUI thread, and its completion is posted through a second GUI-thread task only after the
    // worker sees the job finished.
    auto kick = ws.CreateTimer([&] {
      ws.StartThread([&ws, h, &log] {
        std::promise<void> finished;
        ws.RunOnGuiThread([&] {
          for (int step = 0; step < 3; ++step) {
            log.push_back("step " + std::to_string(step));
            ws.Sleep(7);
            ws.ProcessMessages();
          }
          finished.set_value();
        });
        finished.get_future().wait();
        ws.RunOnGuiThread([&ws, h] { ws.PostMessage(h, {pf::MSG_TRANSITION_DONE}); });
      });
      ws.PostMessage(h, {pf::WM_USER + 1});
    });
    kick->SetInterval(25);
    kick->SetEnabled(true);
    ws.RunMessageLoop();
    EXPECT_EQ(ws.LastLoopEnd(), LoopEnd::Quit);
    EXPECT_EQ(ws.LiveThreads(), 0u);
  };

  std::vector<std::string> first;
  run(first);
  // The steps pump what was queued before the job started and the timers that fall due.
  const std::vector<std::string> expected = {"timer @10",
                                             "timer @20",
                                             "step 0",
                                             "msg " + std::to_string(pf::WM_USER + 1) + " @32",
                                             "timer @32",
                                             "step 1",
                                             "step 2",
                                             "timer @46",
                                             "msg " + std::to_string(pf::MSG_TRANSITION_DONE) + " @46"};
  // Trace: the 10 ms timer fires at 10 and 20, and the job starts at 25. Step 0's sleep reaches
  // 32, where the drain delivers WM_USER + 1 and then the timer overdue since 30, next due at 42.
  // Step 1's drain at 39 finds nothing. Step 2's drain at 46 fires the timer, then the done
  // message arrives at 46 and quits before the kick timer's 50.
  EXPECT_EQ(first, expected);
  // Twenty more runs must give the same log, so thread scheduling may not change the order.
  for (int i = 0; i < 20; ++i) {
    std::vector<std::string> again;
    run(again);
    ASSERT_EQ(again, expected) << "run " << i;
  }
}

// The worker blocks until its GUI task runs, and no loop runs here, so leaving scope must run that
// task and let the thread end.
TEST(FakeWindowSystemShutdown, FinishesWorkThatLiveThreadsHandedOver) {
  std::uint32_t clock = 0;
  bool ran = false;
  {
    FakeWindowSystem ws(clock);
    ws.StartThread([&] {
      std::promise<void> done;
      ws.RunOnGuiThread([&] {
        ran = true;
        done.set_value();
      });
      done.get_future().wait();
    });
    EXPECT_EQ(ws.LiveThreads(), 1u);
    EXPECT_EQ(ws.PendingTasks(), 1u);
  }  // no loop ever ran: the destructor must neither hang nor drop the work
  EXPECT_TRUE(ran);
}

// ---- Pixels.

TEST_F(FakeWindowSystemTest, PresentCopiesExactlyThePresentedPixels) {
  // The window's screen copy starts from the surface's 0x111111. Later surface changes reach it
  // only through Present.
  gfx::Bitmap surface(40, 30, 0x111111);
  auto w = ws.CreateWindow({});
  w->SetBounds({5, 5, 45, 35});
  w->SetSurface(&surface);
  FakeWindow& fw = Fake(w);
  ws.ProcessMessages();
  EXPECT_EQ(fw.Repaints(), 0);  // hidden windows are not painted
  w->SetVisible(true);
  ws.ProcessMessages();
  EXPECT_EQ(fw.Repaints(), 1);
  EXPECT_EQ(fw.Screen().GetPixel(39, 29), 0x111111u);

  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) surface.SetPixel(x, y, gfx::MakePixel(x, y, 200));
  }
  const gfx::Rect rect{30, 20, 60, 60};  // reaches past the window
  const gfx::Region ellipse = gfx::Region::FromEllipse({2, 3, 17, 14});
  w->Present(rect);
  w->Present(ellipse);
  ws.ProcessMessages();

  ASSERT_EQ(fw.Presents().size(), 2u);
  EXPECT_EQ(fw.Presents()[0].rect, std::optional<gfx::Rect>(rect));
  EXPECT_EQ(fw.Presents()[1].area, ellipse);
  EXPECT_FALSE(fw.Presents()[1].rect.has_value());
  ASSERT_EQ(fw.Screen().Width(), 40);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      // A pixel shows the new surface only where the rectangle or the ellipse covers it. The part
      // of the rectangle beyond the 40 by 30 window is clipped.
      const bool shown = rect.Contains(x, y) || ellipse.Contains(x, y);
      ASSERT_EQ(fw.Screen().GetPixel(x, y), shown ? surface.GetPixel(x, y) : 0x111111u) << x << "," << y;
    }
  }

  // No surface: the window shows black; growing the window repaints all of it.
  w->SetSurface(nullptr);
  w->SetBounds({5, 5, 55, 35});
  ws.ProcessMessages();
  EXPECT_EQ(fw.Repaints(), 2);
  EXPECT_EQ(fw.Screen().Width(), 50);
  EXPECT_EQ(fw.Screen().GetPixel(35, 25), gfx::kBlack);
}

// ---- Windows and input.

TEST_F(FakeWindowSystemTest, ZOrderAndMouseTargetsFollowTheWindows) {
  // Children stack by the order they were shown, the latest in front. other covers (20,20)-(80,80)
  // over child's (10,10)-(50,50), so their overlap at (30,30) belongs to other until child is
  // raised.
  auto main = Shown({0, 0, 100, 100});
  auto child = Shown({10, 10, 50, 50}, main.get());
  auto other = Shown({20, 20, 80, 80}, main.get());
  auto popup = Shown({300, 300, 320, 320});
  const WindowHandle m = main->Handle(), c = child->Handle(), o = other->Handle(), p = popup->Handle();
  EXPECT_NE(m, 0u);
  EXPECT_EQ(ws.ZOrder(m), (std::vector<WindowHandle>{o, c}));
  EXPECT_EQ(ws.WindowAt({30, 30}), o);
  child->BringToFront();
  EXPECT_EQ(ws.ZOrder(m), (std::vector<WindowHandle>{c, o}));
  EXPECT_EQ(ws.WindowAt({30, 30}), c);
  EXPECT_EQ(ws.WindowAt({60, 60}), o);
  EXPECT_EQ(ws.WindowAt({95, 95}), m);
  EXPECT_EQ(ws.WindowAt({500, 500}), 0u);
  EXPECT_EQ(ws.KeyTarget(), p);  // shown last

  // Full screen: above everything, holds keys and the mouse everywhere.
  main->SetFullScreen(true);
  // Child bounds are relative to main, so after the move child covers (260,260)-(300,300) and
  // other (270,270)-(330,330) on screen. other wins over the popup at (310,310), and the
  // full-screen main takes (0,0) outside its bounds.
  main->SetBounds({250, 250, 400, 400});
  EXPECT_EQ(ws.KeyTarget(), m);
  EXPECT_EQ(ws.WindowAt({310, 310}), o);  // not the popup below
  EXPECT_EQ(ws.WindowAt({340, 340}), m);
  EXPECT_EQ(ws.WindowAt({275, 275}), c);
  EXPECT_EQ(ws.WindowAt({0, 0}), m);
  child->SendToBack();
  EXPECT_EQ(ws.ZOrder(m), (std::vector<WindowHandle>{o, c}));
  // A hidden window removes its children from hit tests and gives up the keys.
  main->SetVisible(false);
  EXPECT_EQ(ws.WindowAt({275, 275}), 0u);
  EXPECT_EQ(ws.KeyTarget(), p);

  // A window inside another program's window sits at that window's place.
  ws.AddForeignWindow(77, {1000, 500, 1152, 612});
  EXPECT_EQ(ws.ForeignWindowRect(77), (gfx::Rect{1000, 500, 1152, 612}));
  EXPECT_TRUE(ws.ForeignWindowRect(78).IsEmpty());
  // Parent handle 77 names the foreign window, so the preview's (0,0) maps to that window's corner
  // (1000,500).
  auto preview = ws.CreateWindow({nullptr, 77});
  preview->SetBounds({0, 0, 152, 112});
  preview->SetVisible(true);
  EXPECT_EQ(Fake(preview).ScreenRect(), (gfx::Rect{1000, 500, 1152, 612}));
  EXPECT_EQ(ws.ZOrder(0, 77), (std::vector<WindowHandle>{preview->Handle()}));
  EXPECT_EQ(ws.WindowAt({1001, 611}), preview->Handle());
}

// With main full screen and child at (100,50) inside it, the cursor at (110,60) is (10,10) in
// child's client coordinates. The drag to (20,30) goes to main with the left button still in
// wParam 1. The double click aimed at child reports the cursor as (20-100, 30-50) = (-80,-20).
TEST_F(FakeWindowSystemTest, InjectedInputArrivesAsADeviceWouldSendIt) {
  auto main = Shown({0, 0, 640, 480});
  main->SetFullScreen(true);
  auto child = Shown({100, 50, 300, 250}, main.get());
  const WindowHandle m = main->Handle(), c = child->Handle();

  EXPECT_EQ(ws.Key('A', 'A'), m);
  EXPECT_EQ(ws.Key(pf::VK_F1), m);
  EXPECT_EQ(ws.MouseMove({110, 60}), c);
  EXPECT_EQ(ws.CursorPos(), (gfx::Point{110, 60}));
  EXPECT_EQ(ws.MouseDown(MouseButton::Left), c);
  EXPECT_EQ(ws.MouseMove({20, 30}), m);
  EXPECT_EQ(ws.MouseUp(MouseButton::Left), m);
  EXPECT_EQ(ws.DoubleClick(MouseButton::Right, c), c);
  EXPECT_EQ(ws.CloseRequest(), m);
  EXPECT_TRUE(ws.Posted().front().input);
  EXPECT_TRUE(ws.delivered.empty());  // input waits for the loop
  ws.ProcessMessages();

  struct Expect {
    WindowHandle window;
    std::uint32_t id;
    std::uintptr_t wParam;
    std::intptr_t lParam;
  };
  // Key-ups carry the usual Win32 previous-state and transition bits over a repeat count of 1.
  // Each mouse move is preceded by WM_SETCURSOR with hit-test 1 and the mouse message in the high
  // word. F1 gets WM_HELP between its down and up, and the close request sends WM_CLOSE after the
  // unanswered SC_CLOSE.
  const std::vector<Expect> expected = {
      {m, pf::WM_KEYDOWN, 'A', 1},
      {m, pf::WM_CHAR, 'A', 1},
      {m, pf::WM_KEYUP, 'A', 0xC0000001},
      {m, pf::WM_KEYDOWN, pf::VK_F1, 1},
      {m, pf::WM_HELP, 0, 0},
      {m, pf::WM_KEYUP, pf::VK_F1, 0xC0000001},
      {c, pf::WM_SETCURSOR, c, 1 | (pf::WM_MOUSEMOVE << 16)},
      {c, pf::WM_MOUSEMOVE, 0, pf::MakePointParam(10, 10)},
      {c, pf::WM_LBUTTONDOWN, 1, pf::MakePointParam(10, 10)},
      {m, pf::WM_SETCURSOR, m, 1 | (pf::WM_MOUSEMOVE << 16)},
      {m, pf::WM_MOUSEMOVE, 1, pf::MakePointParam(20, 30)},
      {m, pf::WM_LBUTTONUP, 0, pf::MakePointParam(20, 30)},
      {c, pf::WM_RBUTTONDOWN, 2, pf::MakePointParam(-80, -20)},
      {c, pf::WM_RBUTTONUP, 0, pf::MakePointParam(-80, -20)},
      {c, pf::WM_RBUTTONDBLCLK, 2, pf::MakePointParam(-80, -20)},
      {c, pf::WM_RBUTTONUP, 0, pf::MakePointParam(-80, -20)},
      {m, pf::WM_SYSCOMMAND, pf::SC_CLOSE, 0},
      {m, pf::WM_CLOSE, 0, 0},
  };
  ASSERT_EQ(ws.delivered.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& d = ws.delivered[i];
    EXPECT_EQ(d.window, expected[i].window) << i;
    EXPECT_EQ(d.message.id, expected[i].id) << i;
    EXPECT_EQ(d.message.wParam, expected[i].wParam) << i;
    EXPECT_EQ(d.message.lParam, expected[i].lParam) << i;
  }

  // Cursor display counter.
  EXPECT_EQ(ws.ShowCursor(false), -1);
  EXPECT_FALSE(ws.CursorShown());
  EXPECT_EQ(ws.ShowCursor(true), 0);
  EXPECT_TRUE(ws.CursorShown());
}

// The menu opens only when WM_RBUTTONUP goes unanswered. An unknown label leaves it open, a known
// label runs its action and closes it, and an empty menu never opens.
TEST_F(FakeWindowSystemTest, RightClickOpensThePopupMenuUnlessAFilterTakesIt) {
  auto w = Shown({0, 0, 100, 100});
  std::vector<std::string> clicked;
  w->SetPopupMenu(
      {{"Settings", [&] { clicked.push_back("Settings"); }}, {"Exit", [&] { clicked.push_back("Exit"); }}});
  bool swallow = true;
  w->InstallFilter([&](const Message& m) -> std::optional<std::intptr_t> {
    if (m.id == pf::WM_RBUTTONUP && swallow) return 0;
    return std::nullopt;
  });

  ws.MouseMove({5, 5});
  ws.Click(MouseButton::Right);
  ws.ProcessMessages();
  EXPECT_EQ(ws.OpenMenu(), 0u);
  EXPECT_FALSE(ws.ClickMenuItem("Exit"));

  swallow = false;
  ws.Click(MouseButton::Right);
  ws.ProcessMessages();
  EXPECT_EQ(ws.OpenMenu(), w->Handle());
  EXPECT_FALSE(ws.ClickMenuItem("Nothing"));
  EXPECT_TRUE(ws.ClickMenuItem("Exit"));
  EXPECT_EQ(ws.OpenMenu(), 0u);
  EXPECT_EQ(clicked, (std::vector<std::string>{"Exit"}));

  w->SetPopupMenu({});
  ws.Click(MouseButton::Right);
  ws.ProcessMessages();
  EXPECT_EQ(ws.OpenMenu(), 0u);
}

// Monitors as X11 arranges them, the primary right of another one: the display answers with
// the primary's corner at (0, 0), and captures read the same pixels either way.
TEST(FakeDisplay, ThePrimaryMonitorLiesAtTheOrigin) {
  // Monitors are given in X11 coordinates with the primary first. The display shifts them left by
  // 640 so that the primary starts at 0.
  platform::fake::FakeDisplay display;
  display.monitors = {{640, 0, 1440, 600}, {0, 0, 640, 480}};
  display.desktop = gfx::Bitmap(1440, 600, 0x111111);
  display.desktop.Fill({640, 0, 1440, 600}, 0x222222);
  EXPECT_EQ(display.Monitors(), (std::vector<gfx::Rect>{{0, 0, 800, 600}, {-640, 0, 0, 480}}));
  EXPECT_EQ(display.VirtualScreen(), (gfx::Rect{-640, 0, 800, 600}));
  // The 4 by 4 capture straddles the corner. Column 0 is x -2 (X11 638) on the left monitor, row 3
  // is y 481, below that monitor's 480 height, and column 3 is x 1 on the primary.
  const gfx::Bitmap shot = display.Capture({-2, 478, 2, 482});
  EXPECT_EQ(shot.GetPixel(0, 0), 0x111111u);  // the left monitor
  EXPECT_EQ(shot.GetPixel(0, 3), 0u);         // below it, on no monitor
  EXPECT_EQ(shot.GetPixel(3, 3), 0x222222u);  // the primary
}

}  // namespace
