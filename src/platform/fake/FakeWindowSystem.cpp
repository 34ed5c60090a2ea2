/*
 * Simulates a window system on a single GUI thread for tests. Windows keep a screen bitmap
 * refreshed from their surface. A single ordered queue mixes posted messages, synthetic input and
 * tasks handed over by started worker threads. Timers run on a 64-bit virtual clock that Now()
 * builds from increments of the shared 32-bit tick. Workers run truly in parallel, but the GUI
 * thread waits until each one has ended or handed work over before it goes on, so queued work
 * lands in the same order on every run. The queue and the thread records are guarded by mutex_,
 * and changed_ wakes whoever waits on them.
 */
#include "platform/fake/FakeWindowSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "gfx/BitBlt.h"

namespace platform::fake {

namespace {

// A started thread that neither ends nor hands work over within this much real time is
// taken to wait on something the GUI thread will never do; the test stops loudly.
constexpr auto kThreadPatience = std::chrono::seconds(30);

// Drains at one virtual instant before the loop gives up on a program that keeps itself
// busy forever.
constexpr int kMaxDrainsWithoutTime = 1'000'000;

}  // namespace

// ---- Threads and timers.

struct FakeWindowSystem::ThreadRecord {
  // owner lets RunOnGuiThread ignore a thread started by a different system. outstanding rises in
  // RunOnGuiThread and falls when the task finishes. WaitForThreads treats a thread with work
  // outstanding as waiting rather than running.
  FakeWindowSystem* owner = nullptr;
  std::thread thread;
  int outstanding = 0;  // tasks handed to the GUI thread that have not finished running
  bool done = false;
};

namespace {
// Each started thread sets this to its record. On the GUI thread and on threads not started here
// it stays null, so their RunOnGuiThread calls add to no thread's count.
thread_local void* tCurrentThread = nullptr;  // the ThreadRecord of a started thread
}

// due is on the 64-bit Now() scale in virtual milliseconds. A timer with an interval of 0 is
// skipped by NextDue and FireDueTimers. The system's destructor sets system to null so that a
// timer outliving it touches nothing.
struct FakeWindowSystem::TimerState {
  FakeWindowSystem* system = nullptr;
  int id = 0;
  std::function<void()> onTimer;
  std::uint32_t interval = 1000;
  bool enabled = false;
  std::uint64_t due = 0;
};

class FakeWindowSystem::FakeTimer : public Timer {
 public:
  // timers_ holds the address of state_, which stays valid until the destructor erases it. Ids
  // come from a counter, so each one is new.
  FakeTimer(FakeWindowSystem* system, std::function<void()> onTimer) {
    state_.system = system;
    state_.id = system->nextTimerId_++;
    state_.onTimer = std::move(onTimer);
    system->timers_[state_.id] = &state_;
  }
  ~FakeTimer() override {
    if (state_.system != nullptr) state_.system->timers_.erase(state_.id);
  }

  // Changing the interval of an enabled timer restarts its countdown from now. For example, at
  // Now() 500, SetInterval(200) makes it due at 700.
  void SetInterval(std::uint32_t ms) override {
    state_.interval = ms;
    if (state_.enabled) Restart();
  }
  std::uint32_t Interval() const override { return state_.interval; }
  void SetEnabled(bool enabled) override {
    // Enabling a timer that is already enabled does not restart it. Disabling leaves due as it
    // was, and due is reset on the next enable.
    if (enabled == state_.enabled) return;
    state_.enabled = enabled;
    if (enabled) Restart();
  }
  bool Enabled() const override { return state_.enabled; }

 private:
  void Restart() {
    if (state_.system != nullptr) state_.due = state_.system->Now() + state_.interval;
  }
  TimerState state_;
};

// ---- Windows.

FakeWindow::FakeWindow(FakeWindowSystem* system, WindowHandle handle, WindowHandle parent,
                       std::uint32_t foreignParent)
    : system_(system), handle_(handle), parent_(parent), foreignParent_(foreignParent) {}

FakeWindow::~FakeWindow() {
  // Unregister drops the handle from the window map, from the z-order and from the open menu.
  if (system_ != nullptr) system_->Unregister(this);
}

void FakeWindow::SetBounds(const gfx::Rect& bounds) {
  const bool resized = bounds.Width() != bounds_.Width() || bounds.Height() != bounds_.Height();
  bounds_ = bounds;
  // A move without a resize keeps the screen contents and asks for no repaint. A resize resizes
  // the screen bitmap and calls Invalidate.
  if (!resized) return;
  screen_.Resize(bounds.Width(), bounds.Height());
  Invalidate();
}

void FakeWindow::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (system_ == nullptr) return;
  if (visible) {
    // shownAt_ comes from a counter that rises with each show, so KeyTarget can pick the window
    // shown last. Hiding the window whose menu is open closes that menu.
    shownAt_ = ++system_->showCounter_;
    Invalidate();
  } else if (system_->openMenu_ == handle_) {
    system_->openMenu_ = 0;
  }
}

void FakeWindow::BringToFront() {
  if (system_ == nullptr) return;
  auto& order = system_->zorder_;
  // The handle of a window whose system is set is in zorder_, so find does not return end. The
  // window moves within the global list, and ZOrder filters siblings while keeping that relative
  // order.
  order.erase(std::find(order.begin(), order.end(), handle_));
  order.insert(order.begin(), handle_);
}

void FakeWindow::SendToBack() {
  if (system_ == nullptr) return;
  auto& order = system_->zorder_;
  order.erase(std::find(order.begin(), order.end(), handle_));
  order.push_back(handle_);
}

void FakeWindow::SetSurface(const gfx::Bitmap* surface) {
  surface_ = surface;
  Invalidate();
}

void FakeWindow::Present(const gfx::Rect& rect) {
  // An empty rect gives an empty region, so nothing is copied, but the present is still recorded
  // together with its rect.
  const gfx::Region area = rect.IsEmpty() ? gfx::Region() : gfx::Region(rect);
  presents_.push_back({area, rect});
  ShowFromSurface(area);
}

void FakeWindow::Present(const gfx::Region& region) {
  presents_.push_back({region, std::nullopt});
  ShowFromSurface(region);
}

// Copies the area from the surface to the screen at the same coordinates. Without a surface, the
// area turns black.
void FakeWindow::ShowFromSurface(const gfx::Region& area) {
  if (screen_.IsEmpty() || area.IsEmpty()) return;
  if (surface_ == nullptr) {
    gfx::FillRegion(screen_, area, gfx::kBlack);
    return;
  }
  // Where the surface does not reach, the window shows black.
  if (!surface_->Bounds().Contains(screen_.Bounds())) {
    // Only the part of the area outside the surface turns black. For example, with a 100x100
    // screen, a 60x100 surface and a full area, the strip from x 60 to 100 turns black and the
    // rest is copied.
    gfx::FillRegion(screen_, gfx::Region::Combine(area, gfx::Region(surface_->Bounds()), gfx::RegionOp::Diff),
                    gfx::kBlack);
  }
  gfx::BitBlt(screen_, 0, 0, surface_->Width(), surface_->Height(), *surface_, 0, 0, gfx::Rop::SrcCopy,
              &area);
}

int FakeWindow::InstallFilter(MessageFilter filter) { return filters_.Install(std::move(filter)); }

void FakeWindow::RemoveFilter(int id) { filters_.Remove(id); }

void FakeWindow::SetPopupMenu(std::vector<MenuItem> items) {
  menu_ = std::move(items);
  // Emptying the menu of the window whose menu is open also closes the menu.
  if (menu_.empty() && system_ != nullptr && system_->openMenu_ == handle_) system_->openMenu_ = 0;
}

// Bounds are relative to the parent, so the parent's screen origin is added, recursively. For
// example, a parent at (100,50) puts child bounds starting at (10,10) at (110,60). A foreign
// parent uses its rect from foreign_, or a default Rect when the id is unknown.
gfx::Rect FakeWindow::ScreenRect() const {
  if (system_ == nullptr) return bounds_;
  if (const FakeWindow* parent = system_->Find(parent_)) {
    const gfx::Rect outer = parent->ScreenRect();
    return bounds_.Translated(outer.left, outer.top);
  }
  if (foreignParent_ != 0) {
    const gfx::Rect outer = system_->ForeignWindowRect(foreignParent_);
    return bounds_.Translated(outer.left, outer.top);
  }
  return bounds_;
}

// ---- The system.

FakeWindowSystem::FakeWindowSystem(std::uint32_t& clock)
    : clock_(clock), lastClock_(clock), guiThread_(std::this_thread::get_id()) {}

FakeWindowSystem::~FakeWindowSystem() {
  // Workers still waiting for the GUI thread get their work done so that they can end.
  for (;;) {
    // The lock is released before RunItem, because the task and the Finished guard inside RunItem
    // take mutex_ themselves.
    std::unique_lock lock(mutex_);
    const bool allDone = std::all_of(threads_.begin(), threads_.end(), [](const auto& t) { return t->done; });
    if (allDone) break;
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [](const Item& item) { return item.task && item.from && !item.from->done; });
    // No task from an unfinished thread is queued yet, so the destructor waits for a worker to
    // queue one or to end.
    if (it == queue_.end()) {
      changed_.wait(lock);
      continue;
    }
    Item item = std::move(*it);
    queue_.erase(it);
    lock.unlock();
    RunItem(item);
  }
  for (auto& record : threads_) record->thread.join();
  // Windows and timers that outlive the system are detached, so their destructors no longer reach
  // it.
  for (auto& [handle, window] : windows_) window->system_ = nullptr;
  for (auto& [id, timer] : timers_) timer->system = nullptr;
}

std::uint64_t FakeWindowSystem::Now() {
  // Adds the unsigned 32-bit difference since the last look, so a wrap of the shared tick still
  // counts forward. For example, a tick moving from 0xFFFFFFF0 to 0x10 adds 0x20.
  now_ += static_cast<std::uint32_t>(clock_ - lastClock_);
  lastClock_ = clock_;
  return now_;
}

void FakeWindowSystem::AdvanceTo(std::uint64_t when) {
  // A time at or before now leaves the clock alone, so virtual time never goes back. Otherwise the
  // shared tick moves by the gap, and Now() folds that into now_.
  if (when <= Now()) return;
  clock_ += static_cast<std::uint32_t>(when - now_);
  Now();
}

void FakeWindowSystem::RequireGuiThread(const char* what) const {
  if (std::this_thread::get_id() == guiThread_) return;
  std::fprintf(stderr, "FakeWindowSystem::%s called off the GUI thread\n", what);
  std::abort();
}

std::unique_ptr<Window> FakeWindowSystem::CreateWindow(const WindowOptions& options) {
  RequireGuiThread("CreateWindow");
  const WindowHandle parent = options.parent != nullptr ? options.parent->Handle() : 0;
  // A foreign parent is honoured only for a window without a parent of its own. A new window goes
  // to the front of the z-order.
  const std::uint32_t foreign = parent == 0 ? options.foreignParent : 0;
  const WindowHandle handle = nextHandle_++;
  std::unique_ptr<FakeWindow> window(new FakeWindow(this, handle, parent, foreign));
  windows_[handle] = window.get();
  zorder_.insert(zorder_.begin(), handle);
  return window;
}

void FakeWindowSystem::Unregister(FakeWindow* window) {
  windows_.erase(window->handle_);
  std::erase(zorder_, window->handle_);
  if (openMenu_ == window->handle_) openMenu_ = 0;
}

gfx::Rect FakeWindowSystem::ForeignWindowRect(std::uint32_t id) {
  auto it = foreign_.find(id);
  return it == foreign_.end() ? gfx::Rect() : it->second;
}

FakeWindow* FakeWindowSystem::Find(WindowHandle handle) const {
  auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : it->second;
}

// Returns the siblings front to back. Find cannot return null here, because windows_ and zorder_
// gain and lose handles together.
std::vector<WindowHandle> FakeWindowSystem::ZOrder(WindowHandle parent, std::uint32_t foreignParent) const {
  std::vector<WindowHandle> siblings;
  for (WindowHandle handle : zorder_) {
    const FakeWindow* w = Find(handle);
    if (w->parent_ == parent && w->foreignParent_ == foreignParent) siblings.push_back(handle);
  }
  return siblings;
}

bool FakeWindowSystem::ShowsOnScreen(const FakeWindow& window) const {
  // A window shows only if it and every ancestor are visible and the chain reaches a top-level
  // window. A parent handle that is not registered gives false.
  for (const FakeWindow* w = &window;; w = Find(w->parent_)) {
    if (w == nullptr || !w->visible_) return false;
    if (w->parent_ == 0) return true;
  }
}

// The frontmost full-screen window that shows takes keys. Otherwise the window shown most recently
// that still shows, child or not, takes them. With no such window the result is 0.
WindowHandle FakeWindowSystem::KeyTarget() const {
  for (WindowHandle handle : zorder_) {
    const FakeWindow* w = Find(handle);
    if (w->fullScreen_ && ShowsOnScreen(*w)) return handle;
  }
  const FakeWindow* last = nullptr;
  for (const auto& [handle, w] : windows_) {
    if (ShowsOnScreen(*w) && (last == nullptr || w->shownAt_ > last->shownAt_)) last = w;
  }
  return last != nullptr ? last->handle_ : 0;
}

WindowHandle FakeWindowSystem::WindowAt(const gfx::Point& screen) const {
  WindowHandle grab = 0;
  // The first pass checks full-screen top-level windows and the second checks the others. A point
  // that lands in no window goes to the frontmost full-screen window, if one shows.
  for (bool fullScreenPass : {true, false}) {
    for (WindowHandle handle : zorder_) {
      const FakeWindow* w = Find(handle);
      if (w->parent_ != 0 || w->fullScreen_ != fullScreenPass || !ShowsOnScreen(*w)) continue;
      if (fullScreenPass && grab == 0) grab = handle;
      if (w->ScreenRect().Contains(screen)) return Descend(handle, screen);
    }
  }
  return grab;
}

// Picks the frontmost visible child containing the point, recursively. Only visible_ is checked,
// because the ancestors already show.
WindowHandle FakeWindowSystem::Descend(WindowHandle window, const gfx::Point& screen) const {
  for (WindowHandle child : ZOrder(window)) {
    const FakeWindow* w = Find(child);
    if (w->visible_ && w->ScreenRect().Contains(screen)) return Descend(child, screen);
  }
  return window;
}

bool FakeWindowSystem::ClickMenuItem(const std::string& text) {
  // Works only while a menu is open, and matches the first item with the same text. The menu
  // closes before its handler runs.
  const FakeWindow* w = Find(openMenu_);
  if (w == nullptr) return false;
  auto item =
      std::find_if(w->menu_.begin(), w->menu_.end(), [&](const MenuItem& i) { return i.text == text; });
  if (item == w->menu_.end()) return false;
  openMenu_ = 0;
  // A copy: the handler may replace the menu or destroy the window.
  const std::function<void()> onClick = item->onClick;
  if (onClick) onClick();
  return true;
}

// ---- Messages.

void FakeWindowSystem::Enqueue(WindowHandle window, const Message& message, bool input) {
  std::lock_guard lock(mutex_);
  // The sequence number fixes each item's place, which ProcessMessages uses to tell old items from
  // new. The lock is needed because worker threads push tasks onto the same queue.
  queue_.push_back({nextSeq_++, window, message, input, {}, nullptr});
}

void FakeWindowSystem::PostMessage(WindowHandle window, const Message& message) {
  RequireGuiThread("PostMessage");
  // A message posted to an unknown window is dropped.
  if (Find(window) != nullptr) Enqueue(window, message, false);
}

std::intptr_t FakeWindowSystem::SendMessage(WindowHandle window, const Message& message) {
  RequireGuiThread("SendMessage");
  return Deliver(window, message, false);
}

std::intptr_t FakeWindowSystem::Deliver(WindowHandle handle, const Message& message, bool queued) {
  FakeWindow* window = Find(handle);
  if (window == nullptr) return 0;
  const std::size_t index = delivered.size();
  // The entry is recorded before the filters run, so deliveries nested inside them appear after
  // it. Filters get a callback that delivers a follow-up message to the same window directly
  // rather than through the queue.
  delivered.push_back({handle, message, queued, 0});

  const std::optional<std::intptr_t> answer = window->filters_.Deliver(
      message, [this, handle](const Message& next) { Deliver(handle, next, false); });
  // The right click's menu is the fake's own; the rest of the default treatment is shared.
  if (!answer && message.id == WM_RBUTTONUP) {
    // A right button up that no filter answered opens the window's menu, if the window has items.
    if (const FakeWindow* w = Find(handle); w != nullptr && !w->menu_.empty()) openMenu_ = handle;
  }
  const std::intptr_t result = answer.value_or(0);
  // The result is stored only if the entry at index still names this window and message, since a
  // handler may have changed the delivered list.
  if (index < delivered.size() && delivered[index].window == handle &&
      delivered[index].message.id == message.id) {
    delivered[index].result = result;
  }
  return result;
}

std::vector<FakeWindowSystem::Queued> FakeWindowSystem::Posted() const {
  std::lock_guard lock(mutex_);
  std::vector<Queued> posted;
  for (const Item& item : queue_) {
    // Lists queued messages and leaves out handed-over tasks.
    if (!item.task) posted.push_back({item.window, item.message, item.input});
  }
  return posted;
}

std::size_t FakeWindowSystem::PendingTasks() const {
  std::lock_guard lock(mutex_);
  return std::count_if(queue_.begin(), queue_.end(), [](const Item& item) { return bool(item.task); });
}

// ---- Input.

WindowHandle FakeWindowSystem::KeyDown(std::uintptr_t vk, std::uintptr_t character, WindowHandle to) {
  // Goes to `to`, or else to the key target. If that window is unknown, nothing is queued and 0 is
  // returned. A character adds WM_CHAR after WM_KEYDOWN, and the 1 is the repeat count.
  const WindowHandle target = to != 0 ? to : KeyTarget();
  if (Find(target) == nullptr) return 0;
  Enqueue(target, {WM_KEYDOWN, vk, 1}, true);
  if (character != 0) Enqueue(target, {WM_CHAR, character, 1}, true);
  return target;
}

WindowHandle FakeWindowSystem::KeyUp(std::uintptr_t vk, WindowHandle to) {
  const WindowHandle target = to != 0 ? to : KeyTarget();
  if (Find(target) == nullptr) return 0;
  Enqueue(target, {WM_KEYUP, vk, 1 | kKeyWasDown | kKeyReleased}, true);
  return target;
}

WindowHandle FakeWindowSystem::Key(std::uintptr_t vk, std::uintptr_t character, WindowHandle to) {
  const WindowHandle target = KeyDown(vk, character, to);
  if (target != 0) KeyUp(vk, target);
  return target;
}

WindowHandle FakeWindowSystem::CloseRequest(WindowHandle to) {
  const WindowHandle target = to != 0 ? to : KeyTarget();
  if (Find(target) == nullptr) return 0;
  // A close request arrives as the SC_CLOSE system command.
  Enqueue(target, {WM_SYSCOMMAND, SC_CLOSE, 0}, true);
  return target;
}

WindowHandle FakeWindowSystem::MouseMove(const gfx::Point& screen, WindowHandle to) {
  // The cursor moves even when no window is hit. The window gets WM_SETCURSOR and then
  // WM_MOUSEMOVE, with the buttons held and client coordinates. For example, a window at (100,50)
  // sees the point (130,70) as (30,20).
  cursor_ = screen;
  const WindowHandle target = to != 0 ? to : WindowAt(screen);
  const FakeWindow* w = Find(target);
  if (w == nullptr) return 0;
  const gfx::Rect rect = w->ScreenRect();
  Enqueue(target, {WM_SETCURSOR, target, SetCursorParam(HTCLIENT, WM_MOUSEMOVE)}, true);
  Enqueue(target, {WM_MOUSEMOVE, buttons_, MakePointParam(screen.x - rect.left, screen.y - rect.top)}, true);
  return target;
}

WindowHandle FakeWindowSystem::MouseButtonMessage(MouseButton button, bool down, bool dbl, WindowHandle to) {
  struct Codes {
    std::uint32_t down, up, dbl;
    std::uintptr_t bit;
  };
  static constexpr Codes kLeft{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, MK_LBUTTON};
  static constexpr Codes kRight{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, MK_RBUTTON};
  static constexpr Codes kMiddle{WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, MK_MBUTTON};
  const Codes& codes = button == MouseButton::Left ? kLeft : button == MouseButton::Right ? kRight : kMiddle;
  // The button state changes before the message is built, so a down message carries its own button
  // bit and an up message no longer does. The target comes from the cursor position set by the
  // last MouseMove.
  if (down) {
    buttons_ |= codes.bit;
  } else {
    buttons_ &= ~codes.bit;
  }
  const WindowHandle target = to != 0 ? to : WindowAt(cursor_);
  const FakeWindow* w = Find(target);
  if (w == nullptr) return 0;
  const gfx::Rect rect = w->ScreenRect();
  const std::uint32_t id = dbl ? codes.dbl : down ? codes.down : codes.up;
  Enqueue(target, {id, buttons_, MakePointParam(cursor_.x - rect.left, cursor_.y - rect.top)}, true);
  return target;
}

WindowHandle FakeWindowSystem::MouseDown(MouseButton button, WindowHandle to) {
  return MouseButtonMessage(button, true, false, to);
}

WindowHandle FakeWindowSystem::MouseUp(MouseButton button, WindowHandle to) {
  return MouseButtonMessage(button, false, false, to);
}

WindowHandle FakeWindowSystem::Click(MouseButton button, WindowHandle to) {
  const WindowHandle target = MouseDown(button, to);
  // The up goes to the window that got the down.
  MouseUp(button, target != 0 ? target : to);
  return target;
}

WindowHandle FakeWindowSystem::DoubleClick(MouseButton button, WindowHandle to) {
  const WindowHandle target = Click(button, to);
  // Queues the sequence down, up, double-click, up.
  MouseButtonMessage(button, true, true, target != 0 ? target : to);
  MouseUp(button, target != 0 ? target : to);
  return target;
}

// ---- The loop.

void FakeWindowSystem::RunItem(Item& item) {
  // A message is delivered as queued. A task runs with a guard that lowers its thread's
  // outstanding count and wakes waiters even if the task throws.
  if (!item.task) {
    Deliver(item.window, item.message, true);
    return;
  }
  struct Finished {
    FakeWindowSystem* system;
    ThreadRecord* from;
    ~Finished() {
      if (from == nullptr) return;
      std::lock_guard lock(system->mutex_);
      --from->outstanding;
      system->changed_.notify_all();
    }
  } finished{this, item.from.get()};
  item.task();
}

void FakeWindowSystem::WaitForThreads() {
  std::unique_lock lock(mutex_);
  // Waits until each started thread has ended or has work outstanding on the GUI thread, for at
  // most 30 real seconds, and aborts after that.
  const bool quiet = changed_.wait_for(lock, kThreadPatience, [this] {
    return std::all_of(threads_.begin(), threads_.end(),
                       [](const auto& t) { return t->done || t->outstanding > 0; });
  });
  if (quiet) return;
  std::fprintf(stderr, "FakeWindowSystem: a started thread neither ends nor hands work to the GUI thread\n");
  std::abort();
}

void FakeWindowSystem::ProcessMessages() {
  RequireGuiThread("ProcessMessages");
  WaitForThreads();
  std::uint64_t end;
  {
    std::lock_guard lock(mutex_);
    end = nextSeq_;
  }
  for (;;) {
    Item item;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty() || queue_.front().seq >= end) break;
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    const bool task = bool(item.task);
    RunItem(item);
    // The worker whose work just ran goes on to its next hand-over before anything else
    // happens, so what it queues lands at the same place every run.
    if (task) WaitForThreads();
  }
  // Repaints and timers come after the drained items.
  RepaintPending();
  FireDueTimers();
}

void FakeWindowSystem::RepaintPending() {
  // Repainting runs no program code, so no window comes or goes meanwhile.
  for (const auto& [handle, w] : windows_) {
    // Hidden windows keep their repaint flag until they are shown.
    if (!w->needsRepaint_ || !w->visible_) continue;
    w->needsRepaint_ = false;
    ++w->repaints_;
    w->ShowFromSurface(gfx::Region(w->screen_.Bounds()));
  }
}

std::optional<std::uint64_t> FakeWindowSystem::NextDue() {
  // The earliest due time among enabled timers whose interval is not 0.
  std::optional<std::uint64_t> next;
  for (const auto& [id, t] : timers_) {
    if (t->enabled && t->interval > 0 && (!next || t->due < *next)) next = t->due;
  }
  return next;
}

std::optional<std::uint32_t> FakeWindowSystem::NextTimerDue() {
  const auto next = NextDue();
  if (!next) return std::nullopt;
  // Converts the due time back to the shared 32-bit tick as the tick plus the remaining gap. For
  // example, with a tick of 1000, a Now() of 5000 and a due time of 5200, the result is 1200.
  return static_cast<std::uint32_t>(clock_ + static_cast<std::uint32_t>(*next - Now()));
}

void FakeWindowSystem::FireDueTimers() {
  std::vector<std::pair<std::uint64_t, int>> due;
  for (const auto& [id, t] : timers_) {
    if (t->enabled && t->interval > 0 && t->due <= Now()) due.emplace_back(t->due, id);
  }
  // Timers fire in order of due time, with ties broken by id.
  std::sort(due.begin(), due.end());
  for (const auto& [when, id] : due) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // destroyed by an earlier handler
    TimerState& t = *it->second;
    // Each entry is checked again, because an earlier handler may have disabled, restarted or
    // destroyed the timer. The next due time counts from now rather than from the old due time, so
    // missed intervals do not all fire in one call.
    if (!t.enabled || t.interval == 0 || t.due > Now()) continue;
    t.due = Now() + t.interval;
    // A copy: the handler may destroy its own timer.
    const std::function<void()> onTimer = t.onTimer;
    if (onTimer) onTimer();
  }
}

bool FakeWindowSystem::HasPendingWork() {
  {
    std::lock_guard lock(mutex_);
    // There is pending work when an item is queued, when a visible window needs a repaint, or when
    // a timer is due now.
    if (!queue_.empty()) return true;
  }
  for (const auto& [handle, w] : windows_) {
    if (w->needsRepaint_ && w->visible_) return true;
  }
  const auto next = NextDue();
  return next && *next <= Now();
}

FakeWindowSystem::LoopEnd FakeWindowSystem::Loop(std::optional<std::uint64_t> limit, bool runToLimit,
                                                 const std::function<bool()>& done) {
  RequireGuiThread("RunMessageLoop");
  LoopEnd end;
  std::uint64_t lastTime = Now();
  int drains = 0;
  for (;;) {
    if (quit_) {
      quit_ = false;
      end = LoopEnd::Quit;
      break;
    }
    if (done && done()) {
      end = LoopEnd::Predicate;
      break;
    }
    WaitForThreads();
    if (HasPendingWork()) {
      // The busy count starts again whenever virtual time has moved. More than a million drains at
      // one instant ends the loop as Busy.
      if (Now() != lastTime) {
        lastTime = Now();
        drains = 0;
      } else if (++drains > kMaxDrainsWithoutTime) {
        end = LoopEnd::Busy;
        break;
      }
      ProcessMessages();
      continue;
    }
    if (limit && Now() >= *limit) {
      end = LoopEnd::TimeLimit;
      break;
    }
    // Every started thread has ended or waits for work of its own that is running below
    // us; nothing but a timer can come now.
    const auto next = NextDue();
    if (!next || (limit && *next > *limit)) {
      // With a limit and either a timer beyond it or runToLimit set, the clock moves to the limit.
      // For example, with a limit of 1000 and a timer due at 1500, the clock ends at 1000 with
      // TimeLimit. Otherwise the loop ends Idle and time stays where it is.
      if (limit && (next || runToLimit)) {
        AdvanceTo(*limit);
        end = LoopEnd::TimeLimit;
      } else {
        end = LoopEnd::Idle;
      }
      break;
    }
    AdvanceTo(*next);
  }
  lastEnd_ = end;
  return end;
}

void FakeWindowSystem::RunMessageLoop() {
  std::optional<std::uint64_t> limit;
  // Without loopLimitMs, the loop ends only on Quit, on going idle or on being busy.
  if (loopLimitMs) limit = Now() + *loopLimitMs;
  Loop(limit, false, nullptr);
}

FakeWindowSystem::LoopEnd FakeWindowSystem::RunFor(std::uint32_t ms) {
  // Unless the loop quits or is busy, it ends with virtual time at now + ms, even if it went idle
  // earlier.
  return Loop(Now() + ms, true, nullptr);
}

bool FakeWindowSystem::RunUntil(const std::function<bool()>& done, std::uint32_t limitMs) {
  // True only if the predicate held. It is checked before each round, including before any work
  // runs.
  return Loop(Now() + limitMs, false, done) == LoopEnd::Predicate;
}

// The flag ends only the next loop to see it, because that loop clears it.
void FakeWindowSystem::Quit() { quit_ = true; }

void FakeWindowSystem::Sleep(std::uint32_t ms) {
  RequireGuiThread("Sleep");
  // Time moves on without anything running. Timers that become due fire in the next loop round.
  AdvanceTo(Now() + ms);
}

void FakeWindowSystem::SleepUntil(std::uint64_t deadline) {
  RequireGuiThread("SleepUntil");
  // The deadline is in thousandths of a virtual millisecond. It is rounded up to whole
  // milliseconds and wakeLateMs is added, so 2500001 becomes 2501 plus wakeLateMs.
  AdvanceTo((deadline + 999) / 1000 + wakeLateMs);
}

std::unique_ptr<Timer> FakeWindowSystem::CreateTimer(std::function<void()> onTimer) {
  RequireGuiThread("CreateTimer");
  return std::make_unique<FakeTimer>(this, std::move(onTimer));
}

// ---- Threads.

void FakeWindowSystem::StartThread(std::function<void()> body) {
  RequireGuiThread("StartThread");
  std::vector<std::shared_ptr<ThreadRecord>> finished;
  {
    std::lock_guard lock(mutex_);
    // Ended threads are taken out, keeping the running ones in order, and are joined outside the
    // lock.
    auto split =
        std::stable_partition(threads_.begin(), threads_.end(), [](const auto& t) { return !t->done; });
    finished.assign(std::make_move_iterator(split), std::make_move_iterator(threads_.end()));
    threads_.erase(split, threads_.end());
  }
  for (auto& record : finished) record->thread.join();

  // The record is in threads_ before its thread starts, so WaitForThreads waits for it from the
  // start: it is not done and has no work outstanding.
  auto record = std::make_shared<ThreadRecord>();
  record->owner = this;
  {
    std::lock_guard lock(mutex_);
    threads_.push_back(record);
  }
  record->thread = std::thread([this, raw = record.get(), body = std::move(body)] {
    // The record lives in threads_ until this thread has been joined.
    tCurrentThread = raw;
    // The body runs with tCurrentThread set, so its hand-overs count against this record.
    body();
    tCurrentThread = nullptr;
    std::lock_guard lock(mutex_);
    // done is set under the lock and announced, so WaitForThreads and the destructor wake.
    raw->done = true;
    changed_.notify_all();
  });
  // The new thread runs up to its first hand-over before the GUI thread goes on.
  WaitForThreads();
}

void FakeWindowSystem::RunOnGuiThread(std::function<void()> task) {
  auto* from = static_cast<ThreadRecord*>(tCurrentThread);
  std::lock_guard lock(mutex_);
  std::shared_ptr<ThreadRecord> record;
  // A worker of this system gets its task tied to its shared record, which keeps the record alive,
  // and raises the worker's outstanding count. A call from any other thread queues the task
  // without a record. Either way the item has window 0 and an empty message, and RunItem tells it
  // apart by its task.
  if (from != nullptr && from->owner == this) {
    for (const auto& t : threads_) {
      if (t.get() == from) record = t;
    }
    ++from->outstanding;
  }
  queue_.push_back({nextSeq_++, 0, {}, false, std::move(task), std::move(record)});
  changed_.notify_all();
}

std::size_t FakeWindowSystem::LiveThreads() const {
  std::lock_guard lock(mutex_);
  // Threads that have finished but are not yet joined are not counted.
  return std::count_if(threads_.begin(), threads_.end(), [](const auto& t) { return !t->done; });
}

}  // namespace platform::fake
