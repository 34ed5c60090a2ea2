#include "platform/qt/QtWindowSystem.h"

#include <sys/prctl.h>
#include <time.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QBackingStore>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "gfx/OpaqueCopy.h"
#include "platform/qt/QtGeometry.h"
#include "platform/qt/QtShmPresenter.h"
#include "platform/qt/QtWindowInput.h"

namespace platform::qt {

namespace {

// Every top-level window is borderless, as the forms that use them are designed.
const Qt::WindowFlags kTopLevelFlags = Qt::Window | Qt::FramelessWindowHint;
// Above everything and out of the window manager's hands, which would otherwise place,
// decorate and stack the window as it likes.
const Qt::WindowFlags kFullScreenFlags =
    Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;

// Another client (a window manager showing a menu, a screen locker) may hold the keyboard
// for a moment; the grab is tried again for about two seconds.
constexpr int kGrabTries = 20;
constexpr int kGrabRetryMs = 100;

// How long the end of the system waits for threads still running.
constexpr auto kThreadGrace = std::chrono::milliseconds(1000);

// Events of our widgets being handled right now; a window destroyed meanwhile (a close
// handler, a key that ends the run) leaves its widget to the event loop to delete.
int gEventDepth = 0;

std::uint32_t ButtonMessage(QEvent::Type type, Qt::MouseButton button) {
  const int column = button == Qt::LeftButton     ? 0
                     : button == Qt::RightButton  ? 1
                     : button == Qt::MiddleButton ? 2
                                                  : -1;
  if (column < 0) return 0;
  // Windows has no middle double click for our forms: it arrives as a second press.
  static const std::uint32_t kTable[3][3] = {
      {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN},
      {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP},
      {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN},
  };
  const int row = type == QEvent::MouseButtonPress ? 0 : type == QEvent::MouseButtonRelease ? 1 : 2;
  return kTable[row][column];
}

}  // namespace

class QtWindowWidget;

class QtWindow final : public Window {
 public:
  QtWindow(QtWindowSystem& system, WindowHandle handle, const WindowOptions& options);
  ~QtWindow() override;

  WindowHandle Handle() const override { return handle_; }
  gfx::Rect Bounds() const override;
  void SetBounds(const gfx::Rect& bounds) override;
  bool IsVisible() const override;
  void SetVisible(bool visible) override;
  void BringToFront() override;
  void SendToBack() override;
  void SetCaption(const std::string& caption) override;
  void SetFullScreen(bool fullScreen) override;
  void SetSurface(const gfx::Bitmap* surface) override;
  void Present(const gfx::Rect& rect) override;
  void Present(const gfx::Region& region) override;
  int InstallFilter(MessageFilter filter) override;
  void RemoveFilter(int id) override;
  void SetPopupMenu(std::vector<MenuItem> items) override;

  QWidget* Widget() const;
  // A top-level window of our own: its bounds are in screen coordinates.
  bool OnDesktop() const;
  const gfx::Bitmap* Surface() const { return surface_; }
  void ApplyCursor(bool hidden);
  void ForgetSystem() { system_ = nullptr; }

  // Filters newest first; what none answers gets the default treatment and gives nullopt.
  std::optional<std::intptr_t> Deliver(const Message& message) {
    return filters_.Deliver(message, [this](const Message& next) { Dispatch(next); });
  }
  std::intptr_t Dispatch(const Message& message) { return Deliver(message).value_or(0); }

  // An unanswered right click opens the menu of this window or of its nearest parent that
  // has one, as a context menu travels up to the parent on Windows.
  void OpenPopupMenu(const QPoint& screenPos);

 private:
  void AttachToForeignParent(std::uint32_t id);
  void Show();
  void TryGrab();
  void ReleaseGrab();
  void ShowMenu(const QPoint& screenPos);
  void PresentArea(const QRegion& area);

  QtWindowSystem* system_;
  const WindowHandle handle_;
  QPointer<QtWindowWidget> widget_;
  QWindow* foreignParent_ = nullptr;  // owned; stands for the other program's window
  bool orphan_ = false;               // its foreign parent does not exist: never shown
  bool fullScreen_ = false;
  int grabTries_ = 0;
  const gfx::Bitmap* surface_ = nullptr;
  ShmPresenter presenter_;
  FilterChain filters_;
  std::vector<MenuItem> menu_;
  QPointer<QMenu> openMenu_;
  // Filters, menu items and timers may destroy the window; code running after them checks.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The native side of a window: paints the surface and turns input into messages.
class QtWindowWidget final : public QWidget {
 public:
  QtWindowWidget(QtWindow* owner, QWidget* parent, Qt::WindowFlags flags)
      : QWidget(parent, flags), owner_(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_QuitOnClose, false);
    setMouseTracking(true);
  }

  QtWindow* Owner() const { return owner_; }
  void Detach() { owner_ = nullptr; }

  // A video sink draws into this widget's own X11 window; Qt must not paint over it.
  void ShowVideo() {
    video_ = true;
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
  }
  QPaintEngine* paintEngine() const override { return video_ ? nullptr : QWidget::paintEngine(); }

  // Whether the surface may go onto the native window without Qt's painting: nothing else
  // (a video, a child widget without a native window of its own) draws into that window.
  bool PresentsDirectly() const {
    if (video_ || !isVisible()) return false;
    for (const QObject* child : children()) {
      const auto* w = qobject_cast<const QWidget*>(child);
      if (w != nullptr && !w->isWindow() && w->isVisible() && w->internalWinId() == 0) return false;
    }
    return true;
  }

 protected:
  bool event(QEvent* event) override {
    ++gEventDepth;
    const bool handled = owner_ != nullptr && Input(event);
    const bool result = handled || QWidget::event(event);
    --gEventDepth;
    return result;
  }

  void paintEvent(QPaintEvent* event) override;
  // Copies the surface's `area` into the backing store's image; false (nothing copied) when
  // the store is not a plain 32-bit image at one device pixel per pixel.
  bool CopyIntoBackingStore(const QRegion& area, const gfx::Bitmap& source);

 private:
  bool Input(QEvent* event);
  void KeyDown(const QKeyEvent& event);
  void KeyUp(const QKeyEvent& event);
  void MouseMove(const QMouseEvent& event);
  void Button(const QMouseEvent& event);

  bool video_ = false;

  // False once the window is gone, so that the rest of one native event is dropped.
  bool Send(const Message& message, std::optional<std::intptr_t>* answer = nullptr) {
    if (owner_ == nullptr) return false;
    std::optional<std::intptr_t> result = owner_->Deliver(message);
    if (answer != nullptr) *answer = result;
    return owner_ != nullptr;
  }

  QtWindow* owner_;
};

// ---- the widget ------------------------------------------------------------------------

namespace {

// Rectangles of a dirty region up to which the painter is clipped to one at a time.
constexpr int kClipOneByOne = 64;

}  // namespace

bool QtWindowWidget::CopyIntoBackingStore(const QRegion& area, const gfx::Bitmap& source) {
  QBackingStore* store = backingStore();
  QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
  if (device == nullptr || device->devType() != QInternal::Image) return false;
  QImage& target = *static_cast<QImage*>(device);
  const QImage::Format format = target.format();
  if (target.devicePixelRatio() != 1.0 ||
      (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
       format != QImage::Format_ARGB32_Premultiplied))
    return false;
  const QPoint offset = mapTo(window(), QPoint(0, 0));
  const QRect reachable = target.rect().translated(-offset) & QRect(0, 0, source.Width(), source.Height());
  uchar* bits = target.bits();
  const qsizetype pitch = target.bytesPerLine();
  // An RGB32 store takes the rows as they are, as the painter's own blit would; a store with
  // an alpha channel needs every pixel opaque.
  const bool opaqueStore = format == QImage::Format_RGB32;
  for (const QRect& r : area) {
    const QRect part = r & reachable;
    for (int y = part.top(); y <= part.bottom(); ++y) {
      const gfx::Pixel* in = source.Row(y) + part.left();
      auto* out =
          reinterpret_cast<std::uint32_t*>(bits + (y + offset.y()) * pitch) + part.left() + offset.x();
      if (opaqueStore) {
        std::memcpy(out, in, std::size_t(part.width()) * sizeof(std::uint32_t));
      } else {
        gfx::CopyOpaque(out, in, std::size_t(part.width()));
      }
    }
  }
  return true;
}

void QtWindowWidget::paintEvent(QPaintEvent* event) {
  if (video_) return;
  QPainter painter(this);
  const QRegion dirty = event->region();
  const gfx::Bitmap* surface = owner_ != nullptr ? owner_->Surface() : nullptr;
  QRect shown;
  if (surface != nullptr && !surface->IsEmpty()) {
    shown = QRect(0, 0, surface->Width(), surface->Height());
    const QRegion area = dirty & shown;
    // The window's pixels go straight into the backing store's rows when it is a plain
    // 32-bit image, whatever the shape of the dirty region.
    if (!CopyIntoBackingStore(area, *surface)) {
      // A QImage cannot walk rows upwards; a bottom-up view is copied once.
      gfx::Bitmap upright;
      const gfx::Bitmap* source = surface;
      if (surface->Pitch() < 0) {
        upright = surface->Clone();
        source = &upright;
      }
      const QImage image(source->Bits(), source->Width(), source->Height(), source->Pitch(),
                         QImage::Format_RGB32);
      // Clipped to one rectangle at a time, the painter copies rows straight through; under
      // the whole dirty region it blends span by span and hands the spans to worker threads,
      // which costs far more than the copy when the region is a few thin strips. Each clip is
      // cut from the whole region, so with many rectangles one pass under the region is
      // cheaper.
      const bool oneByOne = area.rectCount() <= kClipOneByOne;
      for (const QRect& r : area) {
        if (oneByOne) painter.setClipRect(r);
        painter.drawImage(r.topLeft(), image, r);
      }
      painter.setClipping(false);
    }
  }
  for (const QRect& r : dirty - shown) painter.fillRect(r, Qt::black);
}

bool QtWindowWidget::Input(QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      KeyDown(static_cast<const QKeyEvent&>(*event));
      break;
    case QEvent::KeyRelease:
      KeyUp(static_cast<const QKeyEvent&>(*event));
      break;
    case QEvent::MouseMove:
      MouseMove(static_cast<const QMouseEvent&>(*event));
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      Button(static_cast<const QMouseEvent&>(*event));
      break;
    case QEvent::Close:
      // The window manager (or Alt+F4 through it) asks; the forms decide.
      event->ignore();
      Send({WM_SYSCOMMAND, SC_CLOSE, 0});
      return true;
    default:
      return false;
  }
  event->accept();
  return true;
}

void QtWindowWidget::KeyDown(const QKeyEvent& event) {
  const std::uintptr_t vk = VirtualKey(event.key(), event.modifiers());
  std::intptr_t param = KeyParam(event.nativeScanCode());
  if (event.isAutoRepeat()) param |= kKeyWasDown;
  // Alt combinations are system keys; the characters they would make are not typed.
  if (IsSystemKey(event.key(), event.modifiers())) {
    Send({WM_SYSKEYDOWN, vk, param | kKeyAltDown});
    return;
  }
  if (!Send({WM_KEYDOWN, vk, param})) return;
  // X11 types DEL for the Delete key; on Windows that key types nothing.
  if (event.key() == Qt::Key_Delete) return;
  for (char32_t c : event.text().toUcs4()) {
    if (!Send({WM_CHAR, CharCode(c), param})) return;
  }
}

void QtWindowWidget::KeyUp(const QKeyEvent& event) {
  if (event.isAutoRepeat()) return;
  Send({WM_KEYUP, VirtualKey(event.key(), event.modifiers()),
        KeyParam(event.nativeScanCode()) | kKeyWasDown | kKeyReleased});
}

void QtWindowWidget::MouseMove(const QMouseEvent& event) {
  const QPoint at = event.position().toPoint();
  if (!Send({WM_SETCURSOR, owner_->Handle(), SetCursorParam(HTCLIENT, WM_MOUSEMOVE)})) return;
  Send({WM_MOUSEMOVE, MouseKeyState(event.buttons(), event.modifiers()), MakePointParam(at.x(), at.y())});
}

void QtWindowWidget::Button(const QMouseEvent& event) {
  const std::uint32_t id = ButtonMessage(event.type(), event.button());
  if (id == 0) return;
  const QPoint at = event.position().toPoint();
  std::optional<std::intptr_t> answer;
  if (!Send({id, MouseKeyState(event.buttons(), event.modifiers()), MakePointParam(at.x(), at.y())}, &answer))
    return;
  if (id == WM_RBUTTONUP && !answer) owner_->OpenPopupMenu(event.globalPosition().toPoint());
}

// ---- the window ------------------------------------------------------------------------

QtWindow::QtWindow(QtWindowSystem& system, WindowHandle handle, const WindowOptions& options)
    : system_(&system), handle_(handle) {
  QWidget* parent = options.parent != nullptr ? QtWindowSystem::WidgetOf(*options.parent) : nullptr;
  widget_ = new QtWindowWidget(this, parent, parent != nullptr ? Qt::Widget : kTopLevelFlags);
  // Hidden on purpose: a child made before its parent is shown would otherwise show with it.
  widget_->hide();
  if (parent == nullptr && options.foreignParent != 0) AttachToForeignParent(options.foreignParent);
  ApplyCursor(system.CursorHidden());
}

QtWindow::~QtWindow() {
  *alive_ = false;
  if (system_ != nullptr) system_->Forget(handle_);
  if (openMenu_) openMenu_->close();
  const bool later = gEventDepth > 0;
  if (QtWindowWidget* widget = widget_) {
    ReleaseGrab();
    widget->Detach();
    widget->hide();
    if (later) {
      widget->deleteLater();
    } else {
      delete widget;
    }
  }
  // The widget's native window is a child of this one, so it goes after the widget.
  if (foreignParent_ != nullptr) {
    if (later) {
      foreignParent_->deleteLater();
    } else {
      delete foreignParent_;
    }
  }
}

void QtWindow::AttachToForeignParent(std::uint32_t id) {
  // Reparenting into a window that does not exist fails in the X server, and a stray
  // top-level window in its place would show on the desktop: such a window stays hidden.
  orphan_ = true;
  if (system_->ForeignWindowRect(id).IsEmpty()) return;
  foreignParent_ = QWindow::fromWinId(id);
  if (foreignParent_ == nullptr) return;
  widget_->setAttribute(Qt::WA_NativeWindow);
  widget_->winId();
  widget_->windowHandle()->setParent(foreignParent_);
  orphan_ = false;
}

QWidget* QtWindow::Widget() const { return widget_.data(); }

bool QtWindow::OnDesktop() const { return widget_ && widget_->isWindow() && foreignParent_ == nullptr; }

gfx::Rect QtWindow::Bounds() const {
  if (!widget_) return {};
  return OnDesktop() ? FromDesktop(widget_->geometry()) : ToRect(widget_->geometry());
}

void QtWindow::SetBounds(const gfx::Rect& bounds) {
  if (!widget_) return;
  const gfx::Rect normalized = bounds.Normalized();
  widget_->setGeometry(OnDesktop() ? ToDesktop(normalized) : ToQRect(normalized));
}

bool QtWindow::IsVisible() const { return widget_ && !widget_->isHidden(); }

void QtWindow::SetVisible(bool visible) {
  if (!widget_) return;
  if (visible) {
    if (!orphan_) Show();
  } else {
    ReleaseGrab();
    widget_->hide();
  }
}

void QtWindow::Show() {
  widget_->show();
  if (!fullScreen_) return;
  widget_->raise();
  widget_->activateWindow();
  grabTries_ = 0;
  TryGrab();
}

void QtWindow::TryGrab() {
  // Only an X server has other clients to take the input from.
  if (!widget_ || !fullScreen_ || widget_->isHidden() ||
      QGuiApplication::platformName() != QLatin1String("xcb")) {
    return;
  }
  widget_->grabKeyboard();
  widget_->grabMouse();
  // QWidget does not say whether the X server granted the grab; its window does.
  QWindow* window = widget_->windowHandle();
  const bool granted =
      window != nullptr && window->setKeyboardGrabEnabled(true) && window->setMouseGrabEnabled(true);
  if (granted || ++grabTries_ >= kGrabTries) return;
  QTimer::singleShot(kGrabRetryMs, widget_, [this, alive = alive_] {
    if (*alive) TryGrab();
  });
}

void QtWindow::ReleaseGrab() {
  grabTries_ = kGrabTries;
  if (!widget_) return;
  if (QWidget::keyboardGrabber() == widget_) widget_->releaseKeyboard();
  if (QWidget::mouseGrabber() == widget_) widget_->releaseMouse();
}

void QtWindow::BringToFront() {
  if (widget_) widget_->raise();
}

void QtWindow::SendToBack() {
  if (widget_) widget_->lower();
}

void QtWindow::SetCaption(const std::string& caption) {
  if (widget_) widget_->setWindowTitle(QString::fromStdString(caption));
}

void QtWindow::SetFullScreen(bool fullScreen) {
  if (fullScreen == fullScreen_) return;
  fullScreen_ = fullScreen;
  // Only our own top-level windows can leave the window manager; a child stays a child.
  if (!widget_ || !widget_->isWindow() || foreignParent_ != nullptr) return;
  if (!fullScreen) ReleaseGrab();
  const bool visible = !widget_->isHidden();
  const QRect geometry = widget_->geometry();
  // New flags give a new native window, hidden.
  widget_->setWindowFlags(fullScreen ? kFullScreenFlags : kTopLevelFlags);
  widget_->setGeometry(geometry);
  if (visible) Show();
}

void QtWindow::SetSurface(const gfx::Bitmap* surface) {
  if (surface == surface_) return;
  surface_ = surface;
  // The old picture may be gone: nothing of it may stay on the screen.
  if (widget_) widget_->update();
}

void QtWindow::Present(const gfx::Rect& rect) {
  if (!rect.IsEmpty()) PresentArea(QRegion(ToQRect(rect)));
}

void QtWindow::Present(const gfx::Region& region) {
  if (!region.IsEmpty()) PresentArea(ToQRegion(region));
}

void QtWindow::PresentArea(const QRegion& area) {
  if (!widget_) return;
  QRegion rest = area;
  if (surface_ != nullptr && widget_->PresentsDirectly()) {
    const QRegion inside = area & QRect(0, 0, surface_->Width(), surface_->Height());
    if (presenter_.Present(*widget_, *surface_, inside)) rest -= inside;
  }
  if (!rest.isEmpty()) widget_->update(rest);
}

int QtWindow::InstallFilter(MessageFilter filter) { return filters_.Install(std::move(filter)); }

void QtWindow::RemoveFilter(int id) { filters_.Remove(id); }

void QtWindow::SetPopupMenu(std::vector<MenuItem> items) { menu_ = std::move(items); }

void QtWindow::OpenPopupMenu(const QPoint& screenPos) {
  for (QWidget* w = widget_; w != nullptr; w = w->parentWidget()) {
    auto* ours = dynamic_cast<QtWindowWidget*>(w);
    if (ours != nullptr && ours->Owner() != nullptr && !ours->Owner()->menu_.empty()) {
      ours->Owner()->ShowMenu(screenPos);
      return;
    }
  }
}

void QtWindow::ShowMenu(const QPoint& screenPos) {
  if (openMenu_) openMenu_->close();
  // The menu has no parent: an item may destroy this window while the menu handles the click.
  auto* menu = new QMenu;
  for (const MenuItem& item : menu_) {
    QAction* action = menu->addAction(QString::fromStdString(item.text));
    QObject::connect(action, &QAction::triggered, [alive = alive_, onClick = item.onClick] {
      if (*alive && onClick) onClick();
    });
  }
  QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  openMenu_ = menu;
  menu->popup(screenPos);
}

void QtWindow::ApplyCursor(bool hidden) {
  if (!widget_) return;
  if (hidden) {
    widget_->setCursor(Qt::BlankCursor);
  } else {
    widget_->unsetCursor();
  }
}

// ---- timers ----------------------------------------------------------------------------

namespace {

// A class-library timer: it runs while enabled with an interval above 0.
class QtTimer final : public Timer {
 public:
  explicit QtTimer(std::function<void()> onTimer) : state_(std::make_shared<State>()), timer_(new QTimer) {
    state_->onTimer = std::move(onTimer);
    QObject::connect(timer_, &QTimer::timeout, [state = state_] {
      state->firing = true;
      if (state->onTimer) state->onTimer();
      state->firing = false;
    });
  }

  ~QtTimer() override {
    timer_->stop();
    // Destroyed by its own handler: the QTimer is still inside its timeout signal.
    if (state_->firing) {
      timer_->deleteLater();
    } else {
      delete timer_;
    }
  }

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

 private:
  struct State {
    std::function<void()> onTimer;
    bool firing = false;
  };

  void Update() {
    if (enabled_ && interval_ > 0) {
      timer_->start(int(std::min<std::uint32_t>(interval_, INT_MAX)));  // restarts a running timer
    } else {
      timer_->stop();
    }
  }

  std::shared_ptr<State> state_;
  QTimer* timer_;
  std::uint32_t interval_ = 1000;
  bool enabled_ = false;
};

}  // namespace

// ---- the system ------------------------------------------------------------------------

QtWindowSystem::QtWindowSystem() : alive_(std::make_shared<bool>(true)) {}

QtWindowSystem::~QtWindowSystem() {
  threads_.WaitAll(kThreadGrace);
  *alive_ = false;
  for (auto& [handle, window] : windows_) window->ForgetSystem();
}

QWidget* QtWindowSystem::WidgetOf(const Window& window) {
  const auto* ours = dynamic_cast<const QtWindow*>(&window);
  return ours != nullptr ? ours->Widget() : nullptr;
}

std::uint64_t QtWindowSystem::VideoWindowId(WindowHandle handle) {
  QtWindow* window = Find(handle);
  auto* widget = window != nullptr ? static_cast<QtWindowWidget*>(window->Widget()) : nullptr;
  if (widget == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return 0;
  widget->ShowVideo();
  return widget->winId();
}

QWidget* QtWindowSystem::WidgetOf(WindowHandle handle) const {
  QtWindow* window = Find(handle);
  return window != nullptr ? window->Widget() : nullptr;
}

QtWindow* QtWindowSystem::Find(WindowHandle handle) const {
  auto it = windows_.find(handle);
  return it != windows_.end() ? it->second : nullptr;
}

void QtWindowSystem::Forget(WindowHandle handle) { windows_.erase(handle); }

std::unique_ptr<Window> QtWindowSystem::CreateWindow(const WindowOptions& options) {
  const WindowHandle handle = nextHandle_++;
  auto window = std::make_unique<QtWindow>(*this, handle, options);
  windows_[handle] = window.get();
  return window;
}

gfx::Rect QtWindowSystem::ForeignWindowRect(std::uint32_t id) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // The offscreen platform answers for X11 too, without a connection.
  if (app == nullptr || id == 0 || QGuiApplication::platformName() != QLatin1String("xcb")) return {};
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return {};
  // Errors come back with the replies, so an unknown window warns nobody.
  xcb_generic_error_t* error = nullptr;
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), &error);
  std::free(error);
  if (geometry == nullptr) return {};
  error = nullptr;
  xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), &error);
  std::free(error);
  gfx::Rect rect;
  if (origin != nullptr)
    rect = FromDesktop(QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height));
  std::free(origin);
  std::free(geometry);
  return rect;
}

void QtWindowSystem::PostMessage(WindowHandle window, const Message& message) {
  // The window is looked up when the message is handled: one destroyed meanwhile gets nothing.
  RunOnGuiThread([this, window, message] {
    if (QtWindow* target = Find(window)) target->Dispatch(message);
  });
}

std::intptr_t QtWindowSystem::SendMessage(WindowHandle window, const Message& message) {
  QtWindow* target = Find(window);
  return target != nullptr ? target->Dispatch(message) : 0;
}

void QtWindowSystem::RunMessageLoop() {
  // A quit asked for before the loop runs ends it at once, as a queued quit message would.
  if (!quitPending_ && QCoreApplication::instance() != nullptr) QCoreApplication::exec();
  quitPending_ = false;
}

void QtWindowSystem::Quit() {
  quitPending_ = true;
  QCoreApplication::exit(0);
}

void QtWindowSystem::ProcessMessages() {
  if (QCoreApplication::instance() == nullptr) return;
  // Posted messages and paint requests first, then input, timers and the window system.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

void QtWindowSystem::Sleep(std::uint32_t ms) { SleepUntil(SteadyMicros() + std::uint64_t{ms} * 1000); }

std::uint64_t QtWindowSystem::SteadyMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::uint64_t(now.tv_sec) * 1'000'000 + std::uint64_t(now.tv_nsec) / 1000;
}

void QtWindowSystem::SleepUntil(std::uint64_t deadline) {
  // The kernel wakes a thread late by its timer slack, 50 us unless set, on top of the time
  // to be scheduled again: the slack goes to its least.
  thread_local bool slackSet = false;
  if (!slackSet) {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    slackSet = true;
  }
  const timespec until{static_cast<time_t>(deadline / 1'000'000),
                       static_cast<long>(deadline % 1'000'000) * 1000};
  // A signal cuts the wait short; the absolute deadline lets it simply go on.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

std::unique_ptr<Timer> QtWindowSystem::CreateTimer(std::function<void()> onTimer) {
  return std::make_unique<QtTimer>(std::move(onTimer));
}

void QtWindowSystem::StartThread(std::function<void()> body) { threads_.Start(std::move(body)); }

void QtWindowSystem::RunOnGuiThread(std::function<void()> task) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || !task) return;
  QMetaObject::invokeMethod(
      app,
      [alive = alive_, task = std::move(task)] {
        if (*alive) task();
      },
      Qt::QueuedConnection);
}

gfx::Point QtWindowSystem::CursorPos() { return FromDesktop(QCursor::pos()); }

void QtWindowSystem::SetCursorPos(const gfx::Point& point) { QCursor::setPos(ToDesktop(point)); }

int QtWindowSystem::ShowCursor(bool show) {
  const bool wasHidden = CursorHidden();
  cursorCount_ += show ? 1 : -1;
  if (CursorHidden() != wasHidden) {
    for (auto& [handle, window] : windows_) window->ApplyCursor(CursorHidden());
  }
  return cursorCount_;
}

}  // namespace platform::qt
