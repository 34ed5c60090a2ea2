#include "platform/win32/Win32WindowSystem.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Exception.h"
#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32Text.h"
#include "platform/win32/Win32Window.h"

namespace platform::win32 {

namespace {

constexpr wchar_t kHostClass[] = L"ZemraHost";
// Work for the GUI thread is waiting in the queue.
constexpr UINT kRunTasks = WM_APP + 1;

// How long the end of the system waits for threads still running.
constexpr auto kThreadGrace = std::chrono::milliseconds(1000);

// A message that posts itself again must not hold ProcessMessages forever.
constexpr int kMaxMessagesPerDrain = 10000;

// Not in every SDK's headers; Windows 10 1803 and later know it.
constexpr DWORD kHighResolutionTimer = 0x00000002;

HWND ToHwnd(WindowHandle handle) { return reinterpret_cast<HWND>(handle); }

bool IsInputMessage(std::uint32_t id) {
  return id == WM_KEYDOWN || id == WM_KEYUP || id == WM_SYSKEYDOWN || id == WM_CHAR ||
         (id >= WM_MOUSEMOVE && id <= WM_MBUTTONDBLCLK);
}

bool SameMessage(const Message& a, const Message& b) {
  return a.id == b.id && a.wParam == b.wParam && a.lParam == b.lParam;
}

}  // namespace

// ---- timers ------------------------------------------------------------------------------

// A SetTimer timer of the hidden host window: it runs while enabled with an interval above 0.
class Win32WindowTimer final : public Timer {
 public:
  Win32WindowTimer(Win32WindowSystem& system, UINT_PTR id, std::function<void()> onTimer)
      : system_(&system), id_(id), onTimer_(std::make_shared<std::function<void()>>(std::move(onTimer))) {}
  ~Win32WindowTimer() override;

  void SetInterval(std::uint32_t ms) override {
    interval_ = ms;
    Update();
  }
  std::uint32_t Interval() const override { return interval_; }
  void SetEnabled(bool enabled) override {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Update();
  }
  bool Enabled() const override { return enabled_; }

  void Fire() {
    // A WM_TIMER already queued when the timer stopped comes anyway.
    if (!enabled_ || interval_ == 0) return;
    // A copy: the handler may destroy its own timer.
    const std::shared_ptr<std::function<void()>> onTimer = onTimer_;
    if (*onTimer) (*onTimer)();
  }
  void ForgetSystem() { system_ = nullptr; }

 private:
  void Update();

  Win32WindowSystem* system_;
  const UINT_PTR id_;
  std::shared_ptr<std::function<void()>> onTimer_;
  std::uint32_t interval_ = 1000;
  bool enabled_ = false;
};

struct Win32WindowSystem::Host {
  HWND hwnd = nullptr;
  std::map<UINT_PTR, Win32WindowTimer*> timers;
  UINT_PTR nextTimerId = 1;
  LARGE_INTEGER frequency{};
  HANDLE waitTimer = nullptr;  // high resolution, where the system has one
  bool periodRaised = false;
};

void Win32WindowTimer::Update() {
  if (system_ == nullptr) return;
  const HWND host = system_->host_->hwnd;
  if (enabled_ && interval_ > 0) {
    // Setting it again restarts it.
    SetTimer(host, id_, std::clamp<UINT>(interval_, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM), nullptr);
  } else {
    KillTimer(host, id_);
  }
}

Win32WindowTimer::~Win32WindowTimer() {
  if (system_ == nullptr) return;
  KillTimer(system_->host_->hwnd, id_);
  system_->host_->timers.erase(id_);
}

// ---- the system --------------------------------------------------------------------------

namespace {

LRESULT CALLBACK HostProcedure(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam) {
  auto* system = reinterpret_cast<Win32WindowSystem*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (system == nullptr || (id != WM_TIMER && id != kRunTasks))
    return DefWindowProcW(hwnd, id, wParam, lParam);
  system->HostMessage(id, wParam);
  return 0;
}

void DpiAware() {
  // Pixels are the screen's own, not scaled by the system: a full-screen show covers the
  // monitor exactly and a snapshot reads what it shows. Looked up, as older systems lack it.
  using SetAware = BOOL(WINAPI*)();
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto set =
      user32 != nullptr
          ? reinterpret_cast<SetAware>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")))
          : nullptr;
  if (set != nullptr) set();
}

}  // namespace

Win32WindowSystem::Win32WindowSystem() : host_(std::make_unique<Host>()) {
  static const bool ready = [] {
    DpiAware();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = HostProcedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHostClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!ready) throw Exception("cannot register the host window class");
  host_->hwnd = CreateWindowExW(0, kHostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (host_->hwnd == nullptr) throw Exception("cannot create the host window: " + ErrorText(GetLastError()));
  SetWindowLongPtrW(host_->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  QueryPerformanceFrequency(&host_->frequency);
  host_->waitTimer = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
}

Win32WindowSystem::~Win32WindowSystem() {
  // Work queued for the GUI thread is dropped; a worker waiting for its task learns so when
  // the task is destroyed, and may end.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(tasksMutex_);
    closing_ = true;
    dropped.swap(tasks_);
  }
  dropped.clear();
  threads_.WaitAll(kThreadGrace);
  for (auto& [handle, window] : windows_) window->ForgetSystem();
  for (auto& [id, timer] : host_->timers) {
    KillTimer(host_->hwnd, id);
    timer->ForgetSystem();
  }
  SetWindowLongPtrW(host_->hwnd, GWLP_USERDATA, 0);
  DestroyWindow(host_->hwnd);
  if (host_->waitTimer != nullptr) CloseHandle(host_->waitTimer);
  if (host_->periodRaised) timeEndPeriod(1);
}

void Win32WindowSystem::HostMessage(std::uint32_t id, std::uintptr_t wParam) {
  if (id == kRunTasks) {
    RunTasks();
    return;
  }
  auto& timers = host_->timers;
  auto it = timers.find(wParam);
  if (it != timers.end()) it->second->Fire();
}

Win32Window* Win32WindowSystem::Find(WindowHandle handle) const {
  auto it = windows_.find(handle);
  return it != windows_.end() ? it->second : nullptr;
}

void Win32WindowSystem::Forget(WindowHandle handle) {
  windows_.erase(handle);
  postedInput_.erase(handle);
}

std::unique_ptr<Window> Win32WindowSystem::CreateWindow(const WindowOptions& options) {
  auto window = std::make_unique<Win32Window>(*this, options);
  windows_[window->Handle()] = window.get();
  return window;
}

gfx::Rect Win32WindowSystem::ForeignWindowRect(std::uint32_t id) {
  const HWND hwnd = reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(id)));
  if (id == 0 || !IsWindow(hwnd)) return {};
  // The client area, where a child lies, on the screen.
  RECT r;
  if (!GetClientRect(hwnd, &r)) return {};
  MapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right, r.bottom};
}

// ---- messages ----------------------------------------------------------------------------

void Win32WindowSystem::NotePosted(WindowHandle window, const Message& message) {
  if (IsInputMessage(message.id)) postedInput_.emplace(window, message);
}

bool Win32WindowSystem::TakePosted(WindowHandle window, const Message& message) {
  auto [first, last] = postedInput_.equal_range(window);
  for (auto it = first; it != last; ++it) {
    if (SameMessage(it->second, message)) {
      postedInput_.erase(it);
      return true;
    }
  }
  return false;
}

void Win32WindowSystem::PostMessage(WindowHandle window, const Message& message) {
  // Only to our own windows: a handle of a window gone meanwhile may name another's now.
  if (Find(window) == nullptr) return;
  NotePosted(window, message);
  if (!PostMessageW(ToHwnd(window), message.id, message.wParam, message.lParam)) TakePosted(window, message);
}

std::intptr_t Win32WindowSystem::SendMessage(WindowHandle window, const Message& message) {
  if (Find(window) == nullptr) return 0;
  NotePosted(window, message);
  const LRESULT answer = SendMessageW(ToHwnd(window), message.id, message.wParam, message.lParam);
  // A window gone meanwhile never saw it.
  TakePosted(window, message);
  return answer;
}

void Win32WindowSystem::RunMessageLoop() {
  // A quit asked for before the loop runs ends it at once, as a queued quit message would.
  MSG msg;
  while (!quitPending_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  quitPending_ = false;
}

void Win32WindowSystem::Quit() {
  quitPending_ = true;
  // Wakes a loop waiting for a message.
  PostMessageW(host_->hwnd, WM_NULL, 0, 0);
}

void Win32WindowSystem::ProcessMessages() {
  MSG msg;
  for (int i = 0; i < kMaxMessagesPerDrain && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      // Someone else's quit ends our loop.
      quitPending_ = true;
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// ---- time --------------------------------------------------------------------------------

void Win32WindowSystem::Sleep(std::uint32_t ms) { SleepUntil(SteadyMicros() + std::uint64_t{ms} * 1000); }

std::uint64_t Win32WindowSystem::SteadyMicros() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const auto count = static_cast<std::uint64_t>(now.QuadPart);
  const auto frequency = static_cast<std::uint64_t>(host_->frequency.QuadPart);
  if (frequency == 0) return std::uint64_t{GetTickCount()} * 1000;
  // In two parts, so that a long uptime never overflows the product.
  return count / frequency * 1'000'000 + count % frequency * 1'000'000 / frequency;
}

void Win32WindowSystem::SleepUntil(std::uint64_t deadline) {
  for (;;) {
    const std::uint64_t now = SteadyMicros();
    if (now >= deadline) return;
    const std::uint64_t remaining = deadline - now;
    if (host_->waitTimer != nullptr) {
      LARGE_INTEGER due;
      due.QuadPart = -static_cast<LONGLONG>(remaining * 10);  // relative, in 100 ns
      if (SetWaitableTimer(host_->waitTimer, &due, 0, nullptr, nullptr, FALSE) &&
          WaitForSingleObject(host_->waitTimer, INFINITE) == WAIT_OBJECT_0) {
        continue;
      }
      CloseHandle(host_->waitTimer);
      host_->waitTimer = nullptr;
    }
    if (!host_->periodRaised) {
      // Without the finer tick a sleep lasts up to a whole 15.6 ms period.
      host_->periodRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
    }
    if (remaining >= 1000) {
      ::Sleep(static_cast<DWORD>(std::min<std::uint64_t>(remaining / 1000, INFINITE - 1)));
    } else {
      SwitchToThread();
    }
  }
}

// ---- timers, threads ---------------------------------------------------------------------

std::unique_ptr<Timer> Win32WindowSystem::CreateTimer(std::function<void()> onTimer) {
  const UINT_PTR id = host_->nextTimerId++;
  auto timer = std::make_unique<Win32WindowTimer>(*this, id, std::move(onTimer));
  host_->timers[id] = timer.get();
  return timer;
}

void Win32WindowSystem::StartThread(std::function<void()> body) { threads_.Start(std::move(body)); }

void Win32WindowSystem::RunOnGuiThread(std::function<void()> task) {
  if (!task) return;
  {
    std::lock_guard lock(tasksMutex_);
    if (!closing_) {
      tasks_.push_back(std::move(task));
    }
  }
  // Dropped while closing: destroyed here, outside the lock, it tells a waiting worker.
  task = nullptr;
  // One message per task; each takes whatever is queued, in order, so a message lost to a
  // full queue leaves nothing behind once another arrives.
  PostMessageW(host_->hwnd, kRunTasks, 0, 0);
}

void Win32WindowSystem::RunTasks() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(tasksMutex_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

// ---- cursor ------------------------------------------------------------------------------

gfx::Point Win32WindowSystem::CursorPos() {
  POINT at{};
  if (!GetCursorPos(&at)) return {};
  return {at.x, at.y};
}

void Win32WindowSystem::SetCursorPos(const gfx::Point& point) { ::SetCursorPos(point.x, point.y); }

int Win32WindowSystem::ShowCursor(bool show) { return ::ShowCursor(show ? TRUE : FALSE); }

}  // namespace platform::win32
