#pragma once
// Windows, the message loop, timers and the one hand-over point between threads.
//
// Everything here belongs to the GUI thread, except WindowSystem::RunOnGuiThread, the only
// call another thread may make. Messages carry Windows numbers (Messages.h); a message sent
// or posted to a window runs through that window's filters, newest first, until one answers;
// what none answers gets the default treatment of WindowFilters.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/Bitmap.h"
#include "gfx/Point.h"
#include "gfx/Rect.h"
#include "gfx/Region.h"
#include "platform/Messages.h"
#include "platform/WindowFilters.h"

namespace platform {

using WindowHandle = std::uintptr_t;  // 0 is no window

struct MenuItem {
  std::string text;
  std::function<void()> onClick;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual WindowHandle Handle() const = 0;

  // Position and size: in the parent's client coordinates for a child, else on the screen.
  virtual gfx::Rect Bounds() const = 0;
  virtual void SetBounds(const gfx::Rect& bounds) = 0;

  virtual bool IsVisible() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void BringToFront() = 0;
  virtual void SendToBack() = 0;
  virtual void SetCaption(const std::string& caption) = 0;

  // Covers its bounds above every other window and takes the keyboard and mouse, also under
  // a window manager. For the full-screen show only.
  virtual void SetFullScreen(bool fullScreen) = 0;

  // The picture the window shows, in window coordinates; the window repaints from it
  // whenever the system asks. Not owned; it must outlive the window or be replaced first.
  // Without one the window shows black.
  virtual void SetSurface(const gfx::Bitmap* surface) = 0;

  // The surface changed inside `rect` (or `region`): show those pixels. Only these are
  // copied to the screen, at the latest by the next ProcessMessages.
  virtual void Present(const gfx::Rect& rect) = 0;
  virtual void Present(const gfx::Region& region) = 0;

  // Puts `filter` in front of the filters installed before; the id removes it again.
  virtual int InstallFilter(MessageFilter filter) = 0;
  virtual void RemoveFilter(int id) = 0;

  // A right click opens this menu; an empty list removes it.
  virtual void SetPopupMenu(std::vector<MenuItem> items) = 0;
};

struct WindowOptions {
  Window* parent = nullptr;         // a child of one of our windows
  std::uint32_t foreignParent = 0;  // a child of another program's window (preview), by id
};

class Timer {
 public:
  virtual ~Timer() = default;
  // Interval in milliseconds; setting it restarts a running timer.
  virtual void SetInterval(std::uint32_t ms) = 0;
  virtual std::uint32_t Interval() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // A new hidden window. Unanswered messages give 0 after the default treatment
  // (DefaultFollowUp). A native close request (window manager, Alt+F4) arrives as
  // WM_SYSCOMMAND SC_CLOSE.
  virtual std::unique_ptr<Window> CreateWindow(const WindowOptions& options) = 0;

  // Geometry of another program's window (the preview parent); empty when unknown.
  virtual gfx::Rect ForeignWindowRect(std::uint32_t id) = 0;

  // Queues the message for the window; it is handled by the message loop later.
  // Messages to a window that no longer exists are dropped.
  virtual void PostMessage(WindowHandle window, const Message& message) = 0;
  // Runs the message through the window's filters now and returns the answer.
  virtual std::intptr_t SendMessage(WindowHandle window, const Message& message) = 0;

  // Handles events until Quit.
  virtual void RunMessageLoop() = 0;
  virtual void Quit() = 0;
  // Handles what is pending now (input, posted messages, due timers, painting) and returns.
  virtual void ProcessMessages() = 0;
  // Pauses the GUI thread.
  virtual void Sleep(std::uint32_t ms) = 0;
  // A steady clock in microseconds from an arbitrary origin; it never goes back. Paces the
  // transition steps, which need better than the millisecond tick count.
  virtual std::uint64_t SteadyMicros() = 0;
  // Pauses the GUI thread until SteadyMicros reaches `deadline`; at once when it has.
  virtual void SleepUntil(std::uint64_t deadline) = 0;

  // A timer on the GUI thread, disabled, interval 1000 ms.
  virtual std::unique_ptr<Timer> CreateTimer(std::function<void()> onTimer) = 0;

  // Starts `body` on a new thread that nobody joins; the backend knows it is running.
  virtual void StartThread(std::function<void()> body) = 0;
  // ANY THREAD: queues `task` to run on the GUI thread inside the message loop.
  virtual void RunOnGuiThread(std::function<void()> task) = 0;

  // The mouse cursor, in screen coordinates: the display's, with the primary monitor's
  // top-left corner at (0, 0) (Display.h).
  virtual gfx::Point CursorPos() = 0;
  virtual void SetCursorPos(const gfx::Point& point) = 0;
  // The display counter: show increments, hide decrements; the cursor shows while it is
  // 0 or more. Returns the new count.
  virtual int ShowCursor(bool show) = 0;
};

}  // namespace platform
