#pragma once
// Windows, the message loop, timers and threads over the Win32 API: one HWND per window of one
// registered class, painted from the window's surface with SetDIBitsToDevice; its native
// messages, already in the seam's numbers, run through the window's filters.
//
// A window's handle is its HWND, so the other services can use it directly. Build it on the
// thread that runs the message loop: its windows and timers belong to that thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/WindowSystem.h"
#include "platform/WorkerThreads.h"

namespace platform::win32 {

class Win32Window;

class Win32WindowSystem : public WindowSystem {
 public:
  Win32WindowSystem();
  ~Win32WindowSystem() override;
  Win32WindowSystem(const Win32WindowSystem&) = delete;
  Win32WindowSystem& operator=(const Win32WindowSystem&) = delete;

  std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;
  gfx::Rect ForeignWindowRect(std::uint32_t id) override;

  void PostMessage(WindowHandle window, const Message& message) override;
  std::intptr_t SendMessage(WindowHandle window, const Message& message) override;

  void RunMessageLoop() override;
  void Quit() override;
  void ProcessMessages() override;
  void Sleep(std::uint32_t ms) override;
  std::uint64_t SteadyMicros() override;
  void SleepUntil(std::uint64_t deadline) override;

  std::unique_ptr<Timer> CreateTimer(std::function<void()> onTimer) override;

  void StartThread(std::function<void()> body) override;
  void RunOnGuiThread(std::function<void()> task) override;

  gfx::Point CursorPos() override;
  void SetCursorPos(const gfx::Point& point) override;
  int ShowCursor(bool show) override;

  // Ours when the handle is one of this system's live windows.
  Win32Window* Find(WindowHandle handle) const;
  // The hidden host window's procedure hands its timer and task messages here.
  void HostMessage(std::uint32_t id, std::uintptr_t wParam);

 private:
  friend class Win32Window;
  friend class Win32WindowTimer;
  struct Host;

  void Forget(WindowHandle handle);
  void RunTasks();
  // Input the core posted itself, told apart from the device's when it arrives.
  void NotePosted(WindowHandle window, const Message& message);
  bool TakePosted(WindowHandle window, const Message& message);

  std::unique_ptr<Host> host_;
  std::map<WindowHandle, Win32Window*> windows_;
  std::multimap<WindowHandle, Message> postedInput_;
  bool quitPending_ = false;

  std::mutex tasksMutex_;
  std::deque<std::function<void()>> tasks_;
  bool closing_ = false;
  WorkerThreads threads_;
};

}  // namespace platform::win32
