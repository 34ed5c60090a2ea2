// The Win32 window system on a real (Wine) desktop: pixels on the screen, messages through the
// filters, timers, the hand-over to the GUI thread and the preview's foreign parent.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <vector>

#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32Display.h"
#include "platform/win32/Win32WindowSystem.h"

namespace platform::win32 {
namespace {

// Each colour leaves the top byte at zero, because the tests compare these values directly with
// pixels captured from the screen.
constexpr gfx::Pixel kRed = 0x00FF0000u;
constexpr gfx::Pixel kBlue = 0x000000FFu;
constexpr gfx::Pixel kGreen = 0x0000FF00u;
constexpr gfx::Pixel kWhite = 0x00FFFFFFu;

// Converts the window's opaque handle so that plain Win32 calls such as ClientToScreen, GetParent
// and IsWindow can be made on it.
HWND Hwnd(const Window& window) { return reinterpret_cast<HWND>(window.Handle()); }

class Win32WindowSystemTest : public ::testing::Test {
 protected:
  // Handles messages until `done` holds or about fifteen seconds have passed: Wine on a busy
  // machine may take seconds to show a window.
  bool PumpUntil(const std::function<bool()>& done) {
    // Messages are handled before each check, so a condition that already holds returns after one
    // pass without sleeping.
    for (int i = 0; i < 1500; ++i) {
      windows.ProcessMessages();
      if (done()) return true;
      windows.Sleep(10);
    }
    return false;
  }

  // What the screen shows at `point` of `window`'s client area.
  gfx::Pixel ScreenAt(const Window& window, std::int32_t x, std::int32_t y) {
    POINT at{x, y};
    // ClientToScreen maps the client point to screen coordinates, so the capture follows the
    // window wherever the desktop actually placed it.
    ClientToScreen(Hwnd(window), &at);
    return display.Capture(gfx::Rect::FromSize(at.x, at.y, 1, 1)).GetPixel(0, 0);
  }

  // A full-screen window of `bounds` showing `surface`, once the screen shows its first pixel.
  std::unique_ptr<Window> ShownWindow(const gfx::Rect& bounds, const gfx::Bitmap& surface) {
    // An empty options struct gives a top-level window with no parent and no foreign parent.
    auto window = windows.CreateWindow({});
    window->SetBounds(bounds);
    window->SetFullScreen(true);
    // The window reads the caller's bitmap later, when it presents, as the first test shows by
    // filling the surface after showing it, so the bitmap must stay alive while it is set.
    window->SetSurface(&surface);
    window->SetVisible(true);
    const gfx::Pixel first = surface.GetPixel(0, 0);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only return from functions that
    // return void.
    EXPECT_TRUE(PumpUntil([&] { return ScreenAt(*window, 0, 0) == first; }));
    return window;
  }

  Win32WindowSystem windows;
  Win32Display display;
};

// A surface with a red left half and a blue right half.
void Halves(gfx::Bitmap& surface) {
  // For the 80-pixel width below, the blue fill runs from x 40 up to 80, so column 39 is the last
  // red one and column 40 the first blue one.
  surface.Fill(kRed);
  surface.Fill({surface.Width() / 2, 0, surface.Width(), surface.Height()}, kBlue);
}

TEST_F(Win32WindowSystemTest, PresentsTheSurfaceAndOnlyWhatChanged) {
  gfx::Bitmap surface(80, 60);
  Halves(surface);
  auto window = ShownWindow(gfx::Rect::FromSize(100, 120, 80, 60), surface);
  EXPECT_EQ(window->Bounds(), gfx::Rect::FromSize(100, 120, 80, 60));
  // The window's bounds are used directly as the screen rectangle to capture, so the check also
  // covers where the window was placed.
  const gfx::Bitmap shot = display.Capture(gfx::Rect::FromSize(100, 120, 80, 60));
  EXPECT_EQ(shot.GetPixel(5, 5), kRed);
  EXPECT_EQ(shot.GetPixel(39, 59), kRed);
  EXPECT_EQ(shot.GetPixel(40, 0), kBlue);
  EXPECT_EQ(shot.GetPixel(79, 59), kBlue);

  // Changed everywhere, presented in one rectangle: the rest keeps the old pixels.
  surface.Fill(kGreen);
  // The rectangle is given by its edges, so it covers x 10 to 29 and y 10 to 19; that is why
  // (29,19) turns green while (30,20) and (9,10) stay red.
  window->Present(gfx::Rect{10, 10, 30, 20});
  ASSERT_TRUE(PumpUntil([&] { return ScreenAt(*window, 10, 10) == kGreen; }));
  EXPECT_EQ(ScreenAt(*window, 29, 19), kGreen);
  EXPECT_EQ(ScreenAt(*window, 30, 20), kRed);
  EXPECT_EQ(ScreenAt(*window, 9, 10), kRed);
  EXPECT_EQ(ScreenAt(*window, 60, 30), kBlue);

  // A region: its rectangles show, the gap between them does not.
  const gfx::Rect parts[] = {{0, 40, 10, 50}, {60, 40, 70, 50}};
  // Rows 40 to 49 are presented at x 0 to 9 and x 60 to 69; x 30 (the red half) and x 50 (the blue
  // half) lie in the gap and keep their old colours.
  window->Present(gfx::Region::FromRects(parts));
  ASSERT_TRUE(PumpUntil([&] { return ScreenAt(*window, 65, 45) == kGreen; }));
  EXPECT_EQ(ScreenAt(*window, 5, 45), kGreen);
  EXPECT_EQ(ScreenAt(*window, 30, 45), kRed);
  EXPECT_EQ(ScreenAt(*window, 50, 45), kBlue);
}

TEST_F(Win32WindowSystemTest, PresentsARegionOfManyRectanglesThroughAClip) {
  gfx::Bitmap surface(100, 100, kRed);
  auto window = ShownWindow(gfx::Rect::FromSize(300, 100, 100, 100), surface);
  // A chequerboard of 10 x 10 cells: far more rectangles than are drawn one by one.
  std::vector<gfx::Rect> cells;
  for (int y = 0; y < 10; ++y)
    for (int x = (y % 2); x < 10; x += 2) cells.push_back(gfx::Rect::FromSize(x * 10, y * 10, 10, 10));
  surface.Fill(kWhite);
  window->Present(gfx::Region::FromRects(cells));
  // Cell (9,9) is even and is the last one added, so its turning white is the sign to stop
  // waiting.
  ASSERT_TRUE(PumpUntil([&] { return ScreenAt(*window, 95, 95) == kWhite; }));
  const gfx::Bitmap shot = display.Capture(gfx::Rect::FromSize(300, 100, 100, 100));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const gfx::Pixel expected = (x + y) % 2 == 0 ? kWhite : kRed;
      EXPECT_EQ(shot.GetPixel(x * 10 + 5, y * 10 + 5), expected) << x << "," << y;
    }
  }
}

TEST_F(Win32WindowSystemTest, PresentsViewsWithWideAndUpwardRows) {
  // The same 40 x 30 picture as a view with padded rows and as one stored bottom-up.
  constexpr int kWidth = 40, kHeight = 30, kPadded = (kWidth + 8) * 4;
  std::vector<std::uint8_t> memory(std::size_t(kPadded) * kHeight, 0x77);
  struct Case {
    const char* name;
    gfx::Bitmap view;
  };
  std::vector<Case> cases;
  cases.push_back({"padded", gfx::Bitmap::Wrap(memory.data(), kWidth, kHeight, kPadded)});
  // The view starts at the last row in memory and uses a negative pitch, so view row 0 is the
  // highest address and rows run upwards through the buffer.
  cases.push_back({"bottom-up", gfx::Bitmap::Wrap(memory.data() + std::size_t(kPadded) * (kHeight - 1),
                                                  kWidth, kHeight, -kPadded)});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.view.Fill(kBlue);
    // These are the view's top rows, which for the bottom-up case are the last rows in memory.
    c.view.Fill({0, 0, kWidth, 5}, kRed);  // the top rows
    auto window = ShownWindow(gfx::Rect::FromSize(500, 300, kWidth, kHeight), c.view);
    // Row 4 is the last red row and row 5 the first blue one, so a flipped or misaligned copy
    // fails at least one of these three checks.
    EXPECT_EQ(ScreenAt(*window, 39, 4), kRed);
    EXPECT_EQ(ScreenAt(*window, 0, 5), kBlue);
    EXPECT_EQ(ScreenAt(*window, 39, 29), kBlue);
  }
}

TEST_F(Win32WindowSystemTest, WithoutASurfaceTheWindowIsBlack) {
  gfx::Bitmap surface(20, 20, kWhite);
  // The 20 × 20 surface covers only the top-left quarter of the 40 × 40 window; the wait inside
  // ShownWindow checks pixel (0,0), which lies inside the surface.
  auto window = ShownWindow(gfx::Rect::FromSize(560, 100, 40, 40), surface);
  // Outside the smaller surface, and everywhere once it is taken away.
  EXPECT_EQ(ScreenAt(*window, 30, 30), 0u);
  window->SetSurface(nullptr);
  // The removal only shows once messages are handled, so the test pumps until the screen turns
  // black.
  EXPECT_TRUE(PumpUntil([&] { return ScreenAt(*window, 5, 5) == 0u; }));
}

TEST_F(Win32WindowSystemTest, MessagesRunThroughTheFiltersNewestFirst) {
  auto window = windows.CreateWindow({});
  std::vector<std::string> seen;
  window->InstallFilter([&](const Message& m) -> std::optional<std::intptr_t> {
    seen.push_back("old " + std::to_string(m.id - WM_USER) + ":" + std::to_string(m.wParam));
    return std::nullopt;
  });
  window->InstallFilter([&](const Message& m) -> std::optional<std::intptr_t> {
    // Only the newer filter skips system messages; the older one records every message that
    // reaches it.
    if (m.id < WM_USER) return std::nullopt;
    seen.push_back("new " + std::to_string(m.id - WM_USER) + ":" + std::to_string(m.wParam));
    if (m.id == WM_USER + 3) return 42;  // answered: the older filter never sees it
    return std::nullopt;
  });
  windows.PostMessage(window->Handle(), {WM_USER + 1, 1, 0});
  windows.PostMessage(window->Handle(), {WM_USER + 2, 2, 0});
  // A sent message is handled at once, ahead of the two posted ones that wait in the queue until
  // ProcessMessages, which is why "new 3:3" comes first in the expected order.
  EXPECT_EQ(windows.SendMessage(window->Handle(), {WM_USER + 3, 3, 0}), 42);
  // A user message that no filter answers gets the default result of 0 after passing both filters.
  EXPECT_EQ(windows.SendMessage(window->Handle(), {WM_USER + 4, 4, 0}), 0);
  // Another service posts with the plain API.
  PostMessageW(Hwnd(*window), WM_USER + 5, 5, 0);
  windows.ProcessMessages();
  EXPECT_EQ(seen, (std::vector<std::string>{"new 3:3", "new 4:4", "old 4:4", "new 1:1", "old 1:1", "new 2:2",
                                            "old 2:2", "new 5:5", "old 5:5"}));
}

TEST_F(Win32WindowSystemTest, UnansweredMessagesGetTheDefaultTreatmentAndNeverDestroyTheWindow) {
  auto window = windows.CreateWindow({});
  std::vector<Message> seen;
  window->InstallFilter([&](const Message& m) -> std::optional<std::intptr_t> {
    if (m.id == WM_CLOSE || m.id == WM_HELP || m.id == WM_SYSCOMMAND || m.id == WM_KEYDOWN ||
        m.id == WM_SYSKEYDOWN || m.id == WM_CHAR)
      seen.push_back(m);
    return std::nullopt;
  });
  const HWND hwnd = Hwnd(*window);
  struct Case {
    const char* name;
    UINT id;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<std::uint32_t> expected;
  };
  // Unanswered messages lead to follow-up messages: SC_CLOSE becomes WM_CLOSE, F1 becomes WM_HELP,
  // and Alt+F4 becomes a system command and then WM_CLOSE, yet WM_CLOSE never destroys the window.
  const Case cases[] = {
      {"system close", WM_SYSCOMMAND, SC_CLOSE, 0, {WM_SYSCOMMAND, WM_CLOSE}},
      {"close", WM_CLOSE, 0, 0, {WM_CLOSE}},
      {"F1", WM_KEYDOWN, VK_F1, 1, {WM_KEYDOWN, WM_HELP}},
      {"Alt+F4", WM_SYSKEYDOWN, VK_F4, 1 | kKeyAltDown, {WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    SendMessageW(hwnd, c.id, c.wParam, c.lParam);
    std::vector<std::uint32_t> ids;
    for (const Message& m : seen) ids.push_back(m.id);
    EXPECT_EQ(ids, c.expected);
    EXPECT_TRUE(IsWindow(hwnd));
  }

  // Typed characters arrive in the 8-bit code page; the core's own posts arrive as posted.
  ASSERT_EQ(GetACP(), 1252u);
  seen.clear();
  SendMessageW(hwnd, WM_CHAR, L'A', 1);
  SendMessageW(hwnd, WM_CHAR, 0x20AC, 1);  // the euro sign
  SendMessageW(hwnd, WM_CHAR, 0x4E2D, 1);  // not in the code page
  // A posted 0x80 is passed on unchanged, not converted a second time.
  windows.PostMessage(window->Handle(), {WM_CHAR, 0x80, 1});
  windows.ProcessMessages();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].wParam, std::uintptr_t('A'));
  EXPECT_EQ(seen[1].wParam, 0x80u);
  EXPECT_EQ(seen[2].wParam, std::uintptr_t('?'));
  EXPECT_EQ(seen[3].wParam, 0x80u);
}

TEST_F(Win32WindowSystemTest, AFilterMayDestroyItsWindow) {
  auto window = windows.CreateWindow({});
  const WindowHandle handle = window->Handle();
  window->InstallFilter([&](const Message& m) -> std::optional<std::intptr_t> {
    // The filter destroys its own window while one of its messages is being dispatched; the post
    // queued after it must then be dropped without touching the freed object.
    if (m.id == WM_CLOSE) window.reset();
    return std::nullopt;
  });
  windows.PostMessage(handle, {WM_SYSCOMMAND, SC_CLOSE, 0});
  windows.PostMessage(handle, {WM_USER + 1, 0, 0});
  windows.ProcessMessages();
  EXPECT_EQ(window, nullptr);
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(handle)));
  // Gone: messages to it are dropped.
  EXPECT_EQ(windows.SendMessage(handle, {WM_USER + 1, 0, 0}), 0);
  windows.PostMessage(handle, {WM_USER + 1, 0, 0});
  windows.ProcessMessages();
}

TEST_F(Win32WindowSystemTest, TimersFireWhileEnabledAndMayDestroyThemselves) {
  int ticks = 0, idle = 0;
  std::unique_ptr<Timer> timer;
  timer = windows.CreateTimer([&] {
    // The timer deletes itself from inside its own callback on the third tick, so no fourth tick
    // may follow.
    if (++ticks == 3) timer.reset();
  });
  // A new timer has a 1000 ms interval and is disabled until SetEnabled(true).
  EXPECT_EQ(timer->Interval(), 1000u);
  EXPECT_FALSE(timer->Enabled());
  timer->SetInterval(15);
  timer->SetEnabled(true);
  auto disabled = windows.CreateTimer([&] { ++idle; });
  disabled->SetInterval(10);
  auto zero = windows.CreateTimer([&] { ++idle; });
  // An enabled timer with a zero interval is expected never to fire, the same as the one that was
  // never enabled; both add to `idle`, which must stay 0.
  zero->SetInterval(0);
  zero->SetEnabled(true);
  auto stop = windows.CreateTimer([&] { windows.Quit(); });
  // At 300 ms the loop ends, leaving ample time for three 15 ms ticks.
  stop->SetInterval(300);
  stop->SetEnabled(true);
  windows.RunMessageLoop();
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(timer, nullptr);
  EXPECT_EQ(idle, 0);
}

TEST_F(Win32WindowSystemTest, AQuitBeforeTheLoopEndsItAtOnce) {
  windows.Quit();
  windows.RunMessageLoop();  // returns
  int ran = 0;
  windows.RunOnGuiThread([&] {
    ++ran;
    windows.Quit();
  });
  // If the first Quit were still pending, this loop could end before the task ran, leaving `ran`
  // at 0.
  windows.RunMessageLoop();
  EXPECT_EQ(ran, 1);
}

TEST_F(Win32WindowSystemTest, WorkersHandTasksToTheGuiThreadInOrder) {
  const DWORD gui = GetCurrentThreadId();
  std::vector<int> order;
  std::atomic<DWORD> ranOn{0}, workerId{0};
  windows.StartThread([&] {
    workerId = GetCurrentThreadId();
    // `i` is captured by value because each task runs later; `order` needs no lock because only
    // the GUI thread touches it.
    for (int i = 0; i < 50; ++i) windows.RunOnGuiThread([&order, i] { order.push_back(i); });
    // Waits for its task, as a synchronising worker does.
    std::promise<void> done;
    windows.RunOnGuiThread([&] {
      ranOn = GetCurrentThreadId();
      done.set_value();
    });
    // The worker blocks until the GUI thread has run its task, so the Quit task is queued only
    // after all 51 earlier tasks have run in order.
    done.get_future().wait();
    windows.RunOnGuiThread([&] { windows.Quit(); });
  });
  windows.RunMessageLoop();
  EXPECT_EQ(ranOn.load(), gui);
  EXPECT_NE(workerId.load(), gui);
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

// The system is destroyed while a worker still waits on a queued task, and the destruction must
// free that worker rather than leave it blocked.
TEST_F(Win32WindowSystemTest, ASystemGoingAwayReleasesAWaitingWorker) {
  std::promise<bool> outcome;
  std::atomic<bool> queued{false}, ran{false};
  {
    Win32WindowSystem local;
    local.StartThread([&] {
      // Only the task holds the promise, so dropping the task breaks it.
      auto done = std::make_shared<std::promise<void>>();
      std::future<void> finished = done->get_future();
      local.RunOnGuiThread([&ran, done = std::move(done)] {
        ran = true;
        done->set_value();
      });
      queued = true;
      try {
        finished.get();
        outcome.set_value(true);
      } catch (const std::future_error&) {
        outcome.set_value(false);  // dropped, never run
      }
    });
    while (!queued) ::Sleep(1);
  }
  auto result = outcome.get_future();
  // The 5-second limit turns a worker that was never released into a failure instead of a hang.
  ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_FALSE(result.get());
  EXPECT_FALSE(ran);
}

TEST_F(Win32WindowSystemTest, ChildrenSitInTheirParentsClientArea) {
  auto parent = windows.CreateWindow({});
  parent->SetBounds(gfx::Rect::FromSize(50, 60, 200, 100));
  auto child = windows.CreateWindow({.parent = parent.get()});
  // The child's bounds are relative to the parent's client area, not to the screen, and read back
  // unchanged.
  child->SetBounds(gfx::Rect::FromSize(10, 20, 30, 40));
  EXPECT_EQ(GetParent(Hwnd(*child)), Hwnd(*parent));
  EXPECT_EQ(child->Bounds(), gfx::Rect::FromSize(10, 20, 30, 40));
  child->SetVisible(true);
  // Its own flag, while the parent is hidden.
  EXPECT_TRUE(child->IsVisible());
  EXPECT_FALSE(parent->IsVisible());
  // Destroying the parent takes the native child along; the child object stays usable.
  parent.reset();
  EXPECT_EQ(child->Bounds(), gfx::Rect{});
  child->SetVisible(true);
  child->Present(gfx::Rect{0, 0, 5, 5});
  EXPECT_FALSE(child->IsVisible());
}

TEST_F(Win32WindowSystemTest, APreviewIsAChildOfTheForeignWindow) {
  HWND foreign = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 200, 150, 300, 200, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(foreign, nullptr);
  // The foreign parent is named by the handle as a 32-bit number, the form both ForeignWindowRect
  // and the foreignParent option take.
  const auto id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(foreign));
  const gfx::Rect host = windows.ForeignWindowRect(id);
  EXPECT_EQ(host, gfx::Rect::FromSize(200, 150, 300, 200));

  auto preview = windows.CreateWindow({.foreignParent = id});
  // Bounds are relative to the host's client area, so (0,0) with the host's size fills the host;
  // the screen rectangle is checked to lie inside it.
  preview->SetBounds(gfx::Rect::FromSize(0, 0, host.Width(), host.Height()));
  gfx::Bitmap surface(host.Width(), host.Height(), kGreen);
  preview->SetSurface(&surface);
  preview->SetVisible(true);
  EXPECT_EQ(GetParent(Hwnd(*preview)), foreign);
  EXPECT_EQ(preview->Bounds(), gfx::Rect::FromSize(0, 0, 300, 200));
  RECT inScreen;
  GetWindowRect(Hwnd(*preview), &inScreen);
  EXPECT_TRUE(host.Contains(gfx::Rect{inScreen.left, inScreen.top, inScreen.right, inScreen.bottom}));
  EXPECT_TRUE(PumpUntil([&] { return ScreenAt(*preview, 150, 100) == kGreen; }));

  // The host closes the preview by destroying its window.
  DestroyWindow(foreign);
  // After the host is destroyed, its rectangle reads as empty, the preview's bounds as empty, and
  // Present must still be harmless.
  EXPECT_TRUE(windows.ForeignWindowRect(id).IsEmpty());
  EXPECT_EQ(preview->Bounds(), gfx::Rect{});
  preview->Present(gfx::Rect{0, 0, 10, 10});
}

TEST_F(Win32WindowSystemTest, AWindowForAMissingForeignParentNeverShows) {
  HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  DestroyWindow(gone);
  const auto id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(gone));
  EXPECT_TRUE(windows.ForeignWindowRect(id).IsEmpty());
  // A destroyed handle and id 0 both give an empty rectangle.
  EXPECT_TRUE(windows.ForeignWindowRect(0).IsEmpty());
  auto orphan = windows.CreateWindow({.foreignParent = id});
  // With no host to attach to, SetVisible leaves the window hidden both by its own flag and
  // natively.
  orphan->SetVisible(true);
  EXPECT_FALSE(orphan->IsVisible());
  EXPECT_FALSE(IsWindowVisible(Hwnd(*orphan)));
}

TEST_F(Win32WindowSystemTest, CursorCountsAndMoves) {
  const int shown = windows.ShowCursor(true);
  // ShowCursor returns the new display count, one lower after each hide and one higher after each
  // show, as the Win32 call does.
  EXPECT_EQ(windows.ShowCursor(false), shown - 1);
  EXPECT_EQ(windows.ShowCursor(false), shown - 2);
  EXPECT_EQ(windows.ShowCursor(true), shown - 1);
  EXPECT_EQ(windows.ShowCursor(true), shown);
  // The cursor is left hidden before it is moved, and the position still reads back exactly.
  windows.ShowCursor(false);
  windows.SetCursorPos({123, 234});
  EXPECT_EQ(windows.CursorPos(), (gfx::Point{123, 234}));
}

TEST_F(Win32WindowSystemTest, SleepingReachesItsDeadline) {
  const std::uint64_t start = windows.SteadyMicros();
  // The steps are in microseconds: 0.3 ms, 2.5 ms and 12 ms.
  for (std::uint64_t step : {300u, 2500u, 12000u}) {
    const std::uint64_t deadline = windows.SteadyMicros() + step;
    windows.SleepUntil(deadline);
    EXPECT_GE(windows.SteadyMicros(), deadline);
  }
  // Sleep takes milliseconds, so the final check needs at least 300 + 2500 + 12000 + 5000 = 19800
  // µs since `start`.
  windows.Sleep(5);
  EXPECT_GE(windows.SteadyMicros(), start + 300 + 2500 + 12000 + 5000);
}

}  // namespace
}  // namespace platform::win32
