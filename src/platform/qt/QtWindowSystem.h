#pragma once
// Windows, the message loop, timers and threads over Qt Widgets: one QWidget per window,
// painted from the window's surface, its native input turned into Windows messages.
//
// It makes no Qt object until it is first used, so it may be built before the application
// object; windows and timers need the application.

#include <cstdint>
#include <map>
#include <memory>

#include "platform/WindowSystem.h"
#include "platform/WorkerThreads.h"

class QWidget;

namespace platform::qt {

class QtWindow;

class QtWindowSystem : public WindowSystem {
 public:
  QtWindowSystem();
  ~QtWindowSystem() override;
  QtWindowSystem(const QtWindowSystem&) = delete;
  QtWindowSystem& operator=(const QtWindowSystem&) = delete;

  std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;
  gfx::Rect ForeignWindowRect(std::uint32_t id) override;

  void PostMessage(WindowHandle window, const Message& message) override;
  std::intptr_t SendMessage(WindowHandle window, const Message& message) override;

  void RunMessageLoop() override;
  void Quit() override;
  void ProcessMessages() override;
  // Both wait for an absolute deadline of the monotonic clock: a relative sleep adds its
  // overshoot to every step.
  void Sleep(std::uint32_t ms) override;
  std::uint64_t SteadyMicros() override;
  void SleepUntil(std::uint64_t deadline) override;

  std::unique_ptr<Timer> CreateTimer(std::function<void()> onTimer) override;

  void StartThread(std::function<void()> body) override;
  void RunOnGuiThread(std::function<void()> task) override;

  gfx::Point CursorPos() override;
  void SetCursorPos(const gfx::Point& point) override;
  int ShowCursor(bool show) override;

  // The widget that shows one of our windows, for services that draw into it (video) or
  // build dialogs on it; null once Qt has destroyed it together with its parent.
  static QWidget* WidgetOf(const Window& window);
  QWidget* WidgetOf(WindowHandle handle) const;
  // The X11 window of one of our windows, handed to a video sink: from now on Qt leaves its
  // pixels to the sink. 0 without one (no such window, or not on X11).
  std::uint64_t VideoWindowId(WindowHandle handle);

 private:
  friend class QtWindow;

  QtWindow* Find(WindowHandle handle) const;
  void Forget(WindowHandle handle);
  bool CursorHidden() const { return cursorCount_ < 0; }

  std::map<WindowHandle, QtWindow*> windows_;
  WindowHandle nextHandle_ = 1;
  int cursorCount_ = 0;
  bool quitPending_ = false;
  // Work queued for the GUI thread checks this first: the system may be gone by then.
  std::shared_ptr<bool> alive_;
  WorkerThreads threads_;
};

}  // namespace platform::qt
