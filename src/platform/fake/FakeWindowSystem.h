#pragma once
// Windows, message loop, timers and threads without a screen, for tests.
//
// Time is the virtual clock the backend shares with FakeSystem (milliseconds, a 32-bit tick
// count); only Sleep and the idle message loop move it. Each window keeps its own screen: a
// bitmap of its size that Present and repaints copy the surface into, so a test reads back
// exactly what the window shows. Input from the test goes into the queue like a real
// device's and is handled by the next ProcessMessages or message loop.
//
// Determinism with real threads: before every drain of the queue, and before the idle loop
// moves the clock, the backend waits until each thread from StartThread has either ended or
// has work of its own waiting on (or running in) the GUI thread. A started thread may block
// only on work it handed to the GUI thread, which is what a synchronised call does.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/WindowSystem.h"

namespace platform::fake {

class FakeWindowSystem;

enum class MouseButton { Left, Right, Middle };

// One call of Present: the area in window coordinates, and the rectangle when Present was
// given one.
struct Presentation {
  gfx::Region area;
  std::optional<gfx::Rect> rect;
};

class FakeWindow : public Window {
 public:
  ~FakeWindow() override;

  WindowHandle Handle() const override { return handle_; }
  gfx::Rect Bounds() const override { return bounds_; }
  void SetBounds(const gfx::Rect& bounds) override;
  bool IsVisible() const override { return visible_; }
  void SetVisible(bool visible) override;
  void BringToFront() override;
  void SendToBack() override;
  void SetCaption(const std::string& caption) override { caption_ = caption; }
  void SetFullScreen(bool fullScreen) override { fullScreen_ = fullScreen; }
  void SetSurface(const gfx::Bitmap* surface) override;
  void Present(const gfx::Rect& rect) override;
  void Present(const gfx::Region& region) override;
  int InstallFilter(MessageFilter filter) override;
  void RemoveFilter(int id) override;
  void SetPopupMenu(std::vector<MenuItem> items) override;

  // For tests.
  WindowHandle Parent() const { return parent_; }
  std::uint32_t ForeignParent() const { return foreignParent_; }
  bool IsFullScreen() const { return fullScreen_; }
  const std::string& Caption() const { return caption_; }
  const gfx::Bitmap* Surface() const { return surface_; }
  // What the window shows, in window coordinates, as large as its bounds.
  const gfx::Bitmap& Screen() const { return screen_; }
  // Every Present call, in order.
  const std::vector<Presentation>& Presents() const { return presents_; }
  // Whole-window repaints from the surface (after showing, resizing or a new surface), done
  // by the next drain of the queue.
  int Repaints() const { return repaints_; }
  const std::vector<MenuItem>& PopupMenu() const { return menu_; }
  // Bounds on the screen: a child sits inside its parent, a foreign child inside the
  // registered rectangle of its foreign parent.
  gfx::Rect ScreenRect() const;

 private:
  friend class FakeWindowSystem;
  FakeWindow(FakeWindowSystem* system, WindowHandle handle, WindowHandle parent, std::uint32_t foreignParent);
  void ShowFromSurface(const gfx::Region& area);
  void Invalidate() { needsRepaint_ = true; }

  FakeWindowSystem* system_;  // null once the system is gone
  WindowHandle handle_;
  WindowHandle parent_;
  std::uint32_t foreignParent_;
  gfx::Rect bounds_;
  bool visible_ = false;
  bool fullScreen_ = false;
  std::uint64_t shownAt_ = 0;  // order of the last show, for the input target
  std::string caption_;
  const gfx::Bitmap* surface_ = nullptr;
  gfx::Bitmap screen_;
  bool needsRepaint_ = false;
  int repaints_ = 0;
  std::vector<Presentation> presents_;
  FilterChain filters_;
  std::vector<MenuItem> menu_;
};

class FakeWindowSystem : public WindowSystem {
 public:
  // `clock` is the virtual tick count (FakeSystem::tick); it must outlive this object.
  explicit FakeWindowSystem(std::uint32_t& clock);
  // Waits for the started threads, running the work they hand over meanwhile, and joins them.
  ~FakeWindowSystem() override;
  FakeWindowSystem(const FakeWindowSystem&) = delete;
  FakeWindowSystem& operator=(const FakeWindowSystem&) = delete;

  std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;
  gfx::Rect ForeignWindowRect(std::uint32_t id) override;
  void PostMessage(WindowHandle window, const Message& message) override;
  std::intptr_t SendMessage(WindowHandle window, const Message& message) override;
  // Runs until Quit, until nothing can happen any more (no message, no enabled timer, no
  // started thread) or until `loopLimitMs` of virtual time have passed.
  void RunMessageLoop() override;
  // Ends the innermost running loop; with none running, the next loop ends at once.
  void Quit() override;
  // One drain: the queue as it stands at the call (what that posts waits for the next
  // drain), then pending repaints, then the timers already due, each at most once.
  void ProcessMessages() override;
  // Moves the virtual clock only; what falls due runs at the next drain.
  void Sleep(std::uint32_t ms) override;
  // The virtual clock, which has whole milliseconds only.
  std::uint64_t SteadyMicros() override { return Now() * 1000; }
  // Moves the virtual clock to the first millisecond at or after `deadline`, and then
  // `wakeLateMs` further, as a busy machine wakes a sleeper late.
  void SleepUntil(std::uint64_t deadline) override;
  std::uint32_t wakeLateMs = 0;
  // An interval of 0 never fires, as with the class library's timers.
  std::unique_ptr<Timer> CreateTimer(std::function<void()> onTimer) override;
  void StartThread(std::function<void()> body) override;
  void RunOnGuiThread(std::function<void()> task) override;
  gfx::Point CursorPos() override { return cursor_; }
  // Moves the cursor without producing mouse messages.
  void SetCursorPos(const gfx::Point& point) override { cursor_ = point; }
  int ShowCursor(bool show) override { return cursorCount_ += show ? 1 : -1; }

  // ---- Driving the loop from a test.

  enum class LoopEnd { Quit, Idle, TimeLimit, Predicate, Busy };
  // Virtual time one RunMessageLoop call may take; nullopt for none.
  std::optional<std::uint32_t> loopLimitMs = 3'600'000;
  // Runs the loop for `ms` of virtual time; the clock ends exactly `ms` later unless Quit
  // (or a Sleep inside a handler) ends it elsewhere.
  LoopEnd RunFor(std::uint32_t ms);
  // Runs the loop until `done` holds (checked before every drain), at most `limitMs`.
  bool RunUntil(const std::function<bool()>& done, std::uint32_t limitMs);
  // How the last loop ended.
  LoopEnd LastLoopEnd() const { return lastEnd_; }

  // ---- Windows.

  FakeWindow* Find(WindowHandle handle) const;
  // Children of `parent` (0: the top-level windows), topmost first. Windows inside a
  // foreign window are listed with `foreignParent`.
  std::vector<WindowHandle> ZOrder(WindowHandle parent = 0, std::uint32_t foreignParent = 0) const;
  // Where keys go: the topmost visible full-screen window, else the last shown visible one.
  WindowHandle KeyTarget() const;
  // Where the mouse at `screen` goes: the deepest visible window under it, full-screen
  // windows above all others; off every window, the topmost full-screen window (it holds
  // the mouse), else none.
  WindowHandle WindowAt(const gfx::Point& screen) const;

  void AddForeignWindow(std::uint32_t id, const gfx::Rect& rect) { foreign_[id] = rect; }
  void RemoveForeignWindow(std::uint32_t id) { foreign_.erase(id); }

  // The window whose popup menu a right click opened, 0 when none is open.
  WindowHandle OpenMenu() const { return openMenu_; }
  // Clicks the item of the open menu with this text (the menu closes first); false when no
  // menu is open or it has no such item.
  bool ClickMenuItem(const std::string& text);

  // ---- Input. Each call queues what a real device would produce and returns the window
  // it goes to (`to`, or the default target when `to` is 0); nothing is queued for 0.

  // WM_KEYDOWN, then WM_CHAR when `character` is not 0.
  WindowHandle KeyDown(std::uintptr_t vk, std::uintptr_t character = 0, WindowHandle to = 0);
  WindowHandle KeyUp(std::uintptr_t vk, WindowHandle to = 0);
  // KeyDown then KeyUp.
  WindowHandle Key(std::uintptr_t vk, std::uintptr_t character = 0, WindowHandle to = 0);
  // Moves the cursor to `screen`, then WM_SETCURSOR and WM_MOUSEMOVE (client coordinates).
  WindowHandle MouseMove(const gfx::Point& screen, WindowHandle to = 0);
  // At the cursor.
  WindowHandle MouseDown(MouseButton button, WindowHandle to = 0);
  WindowHandle MouseUp(MouseButton button, WindowHandle to = 0);
  WindowHandle Click(MouseButton button, WindowHandle to = 0);
  // Down, up, double click, up, as a real double click arrives.
  WindowHandle DoubleClick(MouseButton button, WindowHandle to = 0);
  // A close request from the window manager (Alt+F4): WM_SYSCOMMAND SC_CLOSE.
  WindowHandle CloseRequest(WindowHandle to = 0);

  // ---- Inspection.

  struct Queued {
    WindowHandle window;
    Message message;
    bool input;  // from a device, not posted by the program
  };
  // The messages waiting in the queue, in delivery order (work for the GUI thread left out).
  std::vector<Queued> Posted() const;
  std::size_t PendingTasks() const;

  struct Delivery {
    WindowHandle window;
    Message message;
    bool queued;  // posted or input; false when sent
    std::intptr_t result;
  };
  // Every message that reached a window's filters, in the order it arrived there (a message
  // sent from a handler comes after the message being handled). Tests may clear it.
  std::vector<Delivery> delivered;

  // The earliest tick an enabled timer fires at.
  std::optional<std::uint32_t> NextTimerDue();

  int CursorCount() const { return cursorCount_; }
  bool CursorShown() const { return cursorCount_ >= 0; }
  std::size_t LiveThreads() const;

 private:
  friend class FakeWindow;
  class FakeTimer;
  struct TimerState;
  struct ThreadRecord;
  struct Item {
    std::uint64_t seq;
    WindowHandle window;
    Message message;
    bool input;
    std::function<void()> task;  // set for work handed to the GUI thread
    std::shared_ptr<ThreadRecord> from;
  };

  std::uint64_t Now();
  void AdvanceTo(std::uint64_t when);
  std::optional<std::uint64_t> NextDue();
  std::intptr_t Deliver(WindowHandle window, const Message& message, bool queued);
  void Enqueue(WindowHandle window, const Message& message, bool input);
  void RunItem(Item& item);
  void RepaintPending();
  void FireDueTimers();
  bool HasPendingWork();
  void WaitForThreads();
  LoopEnd Loop(std::optional<std::uint64_t> limit, bool runToLimit, const std::function<bool()>& done);
  void RequireGuiThread(const char* what) const;
  bool ShowsOnScreen(const FakeWindow& window) const;
  WindowHandle Descend(WindowHandle window, const gfx::Point& screen) const;
  WindowHandle MouseButtonMessage(MouseButton button, bool down, bool dbl, WindowHandle to);
  void Unregister(FakeWindow* window);

  std::uint32_t& clock_;
  std::uint32_t lastClock_;
  std::uint64_t now_ = 0;
  std::thread::id guiThread_;

  std::map<WindowHandle, FakeWindow*> windows_;
  std::vector<WindowHandle> zorder_;  // topmost first, all windows
  WindowHandle nextHandle_ = 0x100;
  std::uint64_t showCounter_ = 0;
  std::map<std::uint32_t, gfx::Rect> foreign_;
  WindowHandle openMenu_ = 0;

  std::map<int, TimerState*> timers_;
  int nextTimerId_ = 1;

  gfx::Point cursor_;
  int cursorCount_ = 0;
  std::uintptr_t buttons_ = 0;

  bool quit_ = false;
  LoopEnd lastEnd_ = LoopEnd::Idle;

  // Shared with the started threads.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  std::uint64_t nextSeq_ = 0;
  std::vector<std::shared_ptr<ThreadRecord>> threads_;
};

}  // namespace platform::fake
