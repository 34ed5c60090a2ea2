// The Qt window system offscreen: filters, posted and sent messages, native input as
// Windows messages, painting from the surface, the loop, timers, threads and the cursor.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "gfx/Bitmap.h"
#include "gfx/Region.h"
#include "platform/qt/QtWindowSystem.h"

namespace {

using namespace platform;
using platform::qt::QtWindowSystem;

// One message as a filter saw it; the defaulted equality lets whole vectors of these be compared
// in EXPECT_EQ.
struct Seen {
  std::uint32_t id = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  bool operator==(const Seen&) const = default;
};

// Prints in hex so a failing comparison shows message ids and parameters in their usual form.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{0x" << std::hex << s.id << ", 0x" << s.wParam << ", 0x" << s.lParam << std::dec << "}";
}

class QtWindowTest : public ::testing::Test {
 protected:
  // Records what the window's filters see and answers nothing.
  void Record(Window& window, std::vector<Seen>& into) {
    // The filter answers nothing (nullopt), so older filters and the default handling still run
    // after it; `into` is held by reference and must outlive the window.
    window.InstallFilter([&into](const Message& m) -> std::optional<std::intptr_t> {
      into.push_back({m.id, m.wParam, m.lParam});
      return std::nullopt;
    });
  }

  static QWidget* Widget(const Window& window) { return QtWindowSystem::WidgetOf(window); }

  // Bounds are set before the window is made visible, so it appears at its final place and size.
  std::unique_ptr<Window> ShownWindow(const gfx::Rect& bounds, Window* parent = nullptr) {
    WindowOptions options;
    options.parent = parent;
    auto window = ws.CreateWindow(options);
    window->SetBounds(bounds);
    window->SetVisible(true);
    return window;
  }

  // Ends a loop that would otherwise hang the suite; the test then fails on timedOut.
  void RunLoopWithWatchdog() {
    // After ten seconds the watchdog sets timedOut and quits the loop, so a loop that would never
    // end fails the test instead of hanging it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      timedOut = true;
      ws.Quit();
    });
    watchdog.start(10000);
    ws.RunMessageLoop();
  }

  void Settle() {
    // Five rounds, because handling one round of messages can queue more.
    for (int i = 0; i < 5; ++i) ws.ProcessMessages();
  }

  QtWindowSystem ws;
  bool timedOut = false;
};

// ---- filters and messages -------------------------------------------------------------

TEST_F(QtWindowTest, FiltersRunNewestFirstAndWhatNoneAnswersGetsTheDefaultTreatment) {
  auto window = ws.CreateWindow({});
  std::vector<Seen> older;
  Record(*window, older);
  const int answering = window->InstallFilter([](const Message& m) -> std::optional<std::intptr_t> {
    if (m.id == WM_USER + 1) return 7;
    return std::nullopt;
  });
  // The newest filter answers 7 and stops delivery, so the older recording filter never sees the
  // message.
  EXPECT_EQ(ws.SendMessage(window->Handle(), {WM_USER + 1, 0, 0}), 7);
  EXPECT_TRUE(older.empty());
  window->RemoveFilter(answering);
  // With the answering filter removed nothing answers, the send returns 0 and the older filter now
  // sees the message.
  EXPECT_EQ(ws.SendMessage(window->Handle(), {WM_USER + 1, 0, 0}), 0);
  EXPECT_EQ(older, (std::vector<Seen>{{WM_USER + 1, 0, 0}}));

  struct Case {
    Message sent;
    std::vector<Seen> seen;
  };
  // Default treatment adds messages only where shown: a close command is followed by WM_CLOSE and
  // F1 by WM_HELP, while the screensave command, Return and WM_CLOSE itself produce nothing more.
  const Case cases[] = {
      {{WM_SYSCOMMAND, SC_CLOSE, 0}, {{WM_SYSCOMMAND, SC_CLOSE, 0}, {WM_CLOSE, 0, 0}}},
      {{WM_SYSCOMMAND, SC_SCREENSAVE, 0}, {{WM_SYSCOMMAND, SC_SCREENSAVE, 0}}},
      {{WM_KEYDOWN, VK_F1, 1}, {{WM_KEYDOWN, VK_F1, 1}, {WM_HELP, 0, 0}}},
      {{WM_KEYDOWN, VK_RETURN, 1}, {{WM_KEYDOWN, VK_RETURN, 1}}},
      {{WM_CLOSE, 0, 0}, {{WM_CLOSE, 0, 0}}},
  };
  for (const Case& c : cases) {
    older.clear();
    EXPECT_EQ(ws.SendMessage(window->Handle(), c.sent), 0);
    EXPECT_EQ(older, c.seen) << "message 0x" << std::hex << c.sent.id;
  }

  // A form that answers the close command keeps its window.
  window->InstallFilter([](const Message& m) -> std::optional<std::intptr_t> {
    // Returning 0 answers the command, so neither the default WM_CLOSE nor the older filter
    // follows.
    if (m.id == WM_SYSCOMMAND) return 0;
    return std::nullopt;
  });
  older.clear();
  ws.SendMessage(window->Handle(), {WM_SYSCOMMAND, SC_CLOSE, 0});
  EXPECT_TRUE(older.empty());
  // A handle that names no window gets 0 back.
  EXPECT_EQ(ws.SendMessage(window->Handle() + 1000, {WM_USER, 0, 0}), 0);
}

TEST_F(QtWindowTest, PostedMessagesWaitForTheLoopInOrderAndADestroyedWindowGetsNone) {
  auto a = ws.CreateWindow({});
  auto b = ws.CreateWindow({});
  std::vector<Seen> seen;
  Record(*a, seen);
  Record(*b, seen);
  const WindowHandle gone = b->Handle();
  // Posted messages are queued and not delivered yet, while the send is delivered at once, so only
  // that one has been seen here.
  ws.PostMessage(a->Handle(), {WM_USER + 1, 1, 0});
  ws.PostMessage(gone, {WM_USER + 2, 2, 0});
  ws.PostMessage(a->Handle(), {WM_USER + 3, 3, 0});
  ws.SendMessage(a->Handle(), {WM_USER + 4, 4, 0});
  EXPECT_EQ(seen, (std::vector<Seen>{{WM_USER + 4, 4, 0}}));

  // b is destroyed before the loop delivers its earlier post, and a post made after its
  // destruction is dropped too; a's two posts arrive in the order they were posted.
  b.reset();
  ws.ProcessMessages();
  ws.PostMessage(gone, {WM_USER + 5, 5, 0});
  ws.ProcessMessages();
  EXPECT_EQ(seen, (std::vector<Seen>{{WM_USER + 4, 4, 0}, {WM_USER + 1, 1, 0}, {WM_USER + 3, 3, 0}}));
}

TEST_F(QtWindowTest, ANativeCloseAsksTheFormsWhichMayDestroyTheWindowThere) {
  auto window = ShownWindow(gfx::Rect::FromSize(0, 0, 40, 30));
  std::vector<Seen> seen;
  Record(*window, seen);
  QPointer<QWidget> widget = Widget(*window);
  ASSERT_NE(widget->windowHandle(), nullptr);

  QCloseEvent first;
  // A native close event is sent to the window handle; it reaches the filters as the close command
  // followed by WM_CLOSE, and with nobody destroying the form the window stays visible.
  QCoreApplication::sendEvent(widget->windowHandle(), &first);
  EXPECT_EQ(seen, (std::vector<Seen>{{WM_SYSCOMMAND, SC_CLOSE, 0}, {WM_CLOSE, 0, 0}}));
  EXPECT_TRUE(window->IsVisible());

  // The close handler frees the form while Qt is still delivering the close event.
  window->InstallFilter([&window](const Message& m) -> std::optional<std::intptr_t> {
    if (m.id != WM_CLOSE) return std::nullopt;
    // Resets the unique_ptr from inside the filter, while the close event is still being
    // delivered.
    window.reset();
    return 0;
  });
  QCloseEvent second;
  QCoreApplication::sendEvent(widget->windowHandle(), &second);
  EXPECT_EQ(window, nullptr);
  // The widget goes through deferred deletion, so it is gone only once the DeferredDelete events
  // have been sent.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(widget.isNull());
}

// ---- input ----------------------------------------------------------------------------

TEST_F(QtWindowTest, KeysArriveAsKeyDownThenTheTypedCharacter) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> seen;
  };
  // Each press gives WM_KEYDOWN with the key's code, then WM_CHAR with the typed text when there
  // is any. Keys with no code here give 0, text beyond Latin-1 arrives as '?', Delete types
  // nothing despite its text, and Alt turns the key into WM_SYSKEYDOWN with no character, Alt+F4
  // also asking to close.
  const Case cases[] = {
      {"letter", Qt::Key_A, Qt::NoModifier, "a", {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}},
      {"shifted letter", Qt::Key_A, Qt::ShiftModifier, "A", {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'A'}}},
      {"digit", Qt::Key_7, Qt::NoModifier, "7", {{WM_KEYDOWN, '7'}, {WM_CHAR, '7'}}},
      {"keypad digit", Qt::Key_7, Qt::KeypadModifier, "7", {{WM_KEYDOWN, 0x67}, {WM_CHAR, '7'}}},
      {"return", Qt::Key_Return, Qt::NoModifier, "\r", {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, '\r'}}},
      {"escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", {{WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 0x1B}}},
      {"control letter", Qt::Key_C, Qt::ControlModifier, "\x03", {{WM_KEYDOWN, 'C'}, {WM_CHAR, 3}}},
      {"latin-1 letter",
       Qt::Key_Eacute,
       Qt::NoModifier,
       QString(QChar(0xE9)),
       {{WM_KEYDOWN, 0}, {WM_CHAR, 0xE9}}},
      {"beyond latin-1", 0x416, Qt::NoModifier, QString(QChar(0x436)), {{WM_KEYDOWN, 0}, {WM_CHAR, '?'}}},
      {"shift", Qt::Key_Shift, Qt::ShiftModifier, "", {{WM_KEYDOWN, 0x10}}},
      {"control", Qt::Key_Control, Qt::ControlModifier, "", {{WM_KEYDOWN, 0x11}}},
      {"arrow", Qt::Key_Left, Qt::NoModifier, "", {{WM_KEYDOWN, 0x25}}},
      {"F5", Qt::Key_F5, Qt::NoModifier, "", {{WM_KEYDOWN, 0x74}}},
      {"F12", Qt::Key_F12, Qt::NoModifier, "", {{WM_KEYDOWN, 0x7B}}},
      {"F1 asks for help", Qt::Key_F1, Qt::NoModifier, "", {{WM_KEYDOWN, VK_F1}, {WM_HELP, 0}}},
      {"delete types nothing", Qt::Key_Delete, Qt::NoModifier, "\x7f", {{WM_KEYDOWN, 0x2E}}},
      {"alt combination", Qt::Key_X, Qt::AltModifier, "x", {{WM_SYSKEYDOWN, 'X'}}},
      {"alt+F4 closes",
       Qt::Key_F4,
       Qt::AltModifier,
       "",
       {{WM_SYSKEYDOWN, 0x73}, {WM_SYSCOMMAND, SC_CLOSE}, {WM_CLOSE, 0}}},
  };
  auto window = ws.CreateWindow({});
  std::vector<Seen> seen;
  Record(*window, seen);
  for (const Case& c : cases) {
    seen.clear();
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
    QCoreApplication::sendEvent(Widget(*window), &press);
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> got;
    for (const Seen& s : seen) got.push_back({s.id, s.wParam});
    EXPECT_EQ(got, c.seen) << c.name;
  }

  seen.clear();
  // A release flagged as auto-repeat is ignored; only the real release gives one WM_KEYUP with the
  // key's code.
  QKeyEvent repeatedUp(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a", true);
  QCoreApplication::sendEvent(Widget(*window), &repeatedUp);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
  QCoreApplication::sendEvent(Widget(*window), &up);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].id, WM_KEYUP);
  EXPECT_EQ(seen[0].wParam, 'A');
}

TEST_F(QtWindowTest, MouseInputArrivesWithClientCoordinatesAndButtonState) {
  struct Case {
    const char* name;
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> seen;
  };
  // wParam carries button and modifier flags: 0x1 left, 0x2 right, 0x10 middle, 0x4 shift, 0x8
  // control, so a left drag with shift gives 0x5; a release reports the buttons still held, none
  // here.
  const Case cases[] = {
      {"move",
       QEvent::MouseMove,
       Qt::NoButton,
       Qt::NoButton,
       Qt::NoModifier,
       {{WM_SETCURSOR, 0}, {WM_MOUSEMOVE, 0}}},
      {"drag with shift",
       QEvent::MouseMove,
       Qt::NoButton,
       Qt::LeftButton,
       Qt::ShiftModifier,
       {{WM_SETCURSOR, 0}, {WM_MOUSEMOVE, 0x1 | 0x4}}},
      {"left down",
       QEvent::MouseButtonPress,
       Qt::LeftButton,
       Qt::LeftButton,
       Qt::NoModifier,
       {{WM_LBUTTONDOWN, 0x1}}},
      {"left up",
       QEvent::MouseButtonRelease,
       Qt::LeftButton,
       Qt::NoButton,
       Qt::NoModifier,
       {{WM_LBUTTONUP, 0}}},
      {"left double",
       QEvent::MouseButtonDblClick,
       Qt::LeftButton,
       Qt::LeftButton,
       Qt::NoModifier,
       {{WM_LBUTTONDBLCLK, 0x1}}},
      {"right down",
       QEvent::MouseButtonPress,
       Qt::RightButton,
       Qt::RightButton,
       Qt::ControlModifier,
       {{WM_RBUTTONDOWN, 0x2 | 0x8}}},
      {"right up",
       QEvent::MouseButtonRelease,
       Qt::RightButton,
       Qt::NoButton,
       Qt::NoModifier,
       {{WM_RBUTTONUP, 0}}},
      {"right double",
       QEvent::MouseButtonDblClick,
       Qt::RightButton,
       Qt::RightButton,
       Qt::NoModifier,
       {{WM_RBUTTONDBLCLK, 0x2}}},
      {"middle down",
       QEvent::MouseButtonPress,
       Qt::MiddleButton,
       Qt::MiddleButton,
       Qt::NoModifier,
       {{WM_MBUTTONDOWN, 0x10}}},
      {"middle up",
       QEvent::MouseButtonRelease,
       Qt::MiddleButton,
       Qt::NoButton,
       Qt::NoModifier,
       {{WM_MBUTTONUP, 0}}},
  };
  auto window = ShownWindow(gfx::Rect::FromSize(100, 50, 60, 40));
  std::vector<Seen> seen;
  Record(*window, seen);
  const QPointF at(17, 23);
  for (const Case& c : cases) {
    seen.clear();
    // The screen position 117,73 matches the window's origin 100,50 plus the local point; only the
    // local 17,23 is passed on.
    QMouseEvent event(c.type, at, QPointF(117, 73), c.button, c.buttons, c.modifiers);
    QCoreApplication::sendEvent(Widget(*window), &event);
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> got;
    for (const Seen& s : seen) {
      got.push_back({s.id, s.id == WM_SETCURSOR ? 0 : s.wParam});
      if (s.id == WM_SETCURSOR) {
        // A move first sends WM_SETCURSOR with the window's handle in wParam, and in lParam 1 in
        // the low word with WM_MOUSEMOVE in the high word.
        EXPECT_EQ(s.wParam, window->Handle()) << c.name;
        EXPECT_EQ(s.lParam, 1 | (std::intptr_t(WM_MOUSEMOVE) << 16)) << c.name;
      } else {
        // Every mouse message packs the client coordinates 17,23 into lParam.
        EXPECT_EQ(s.lParam, MakePointParam(17, 23)) << c.name;
      }
    }
    EXPECT_EQ(got, c.seen) << c.name;
  }
}

TEST_F(QtWindowTest, ARightClickOpensTheMenuOfTheWindowOrOfItsParent) {
  auto main = ShownWindow(gfx::Rect::FromSize(0, 0, 80, 60));
  auto child = ShownWindow(gfx::Rect::FromSize(10, 10, 40, 30), main.get());
  int clicked = -1;
  main->SetPopupMenu({{"Settings", [&] { clicked = 0; }}, {"Exit", [&] { clicked = 1; }}});

  // Sends a right press and release and returns the popup menu left open, or null when none
  // opened.
  auto rightClick = [](Window& window) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(15, 15), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(QtWindowSystem::WidgetOf(window), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(15, 15), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(QtWindowSystem::WidgetOf(window), &release);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  };

  // The child has no menu of its own, so the right click opens its parent's menu.
  QMenu* menu = rightClick(*child);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "Settings");
  menu->actions()[1]->trigger();
  EXPECT_EQ(clicked, 1);
  menu->close();
  ws.ProcessMessages();

  // A window that answers the button itself keeps the menu shut.
  child->InstallFilter([](const Message& m) -> std::optional<std::intptr_t> {
    // Answering the button-up stops the menu, so it is opened from the default handling of that
    // message.
    if (m.id == WM_RBUTTONUP) return 0;
    return std::nullopt;
  });
  EXPECT_EQ(rightClick(*child), nullptr);
  // An empty menu list opens nothing.
  main->SetPopupMenu({});
  EXPECT_EQ(rightClick(*main), nullptr);
}

// ---- windows and painting -------------------------------------------------------------

TEST_F(QtWindowTest, WindowsStartHiddenAndChildrenLiveInTheirParent) {
  auto top = ws.CreateWindow({});
  top->SetBounds(gfx::Rect::FromSize(5, 6, 100, 80));
  WindowOptions options;
  options.parent = top.get();
  auto child = ws.CreateWindow(options);
  child->SetBounds(gfx::Rect::FromSize(10, 20, 30, 40));
  top->SetVisible(true);
  EXPECT_TRUE(top->IsVisible());
  // A child stays hidden, even in a visible parent, until it is made visible itself.
  EXPECT_FALSE(child->IsVisible());
  child->SetVisible(true);
  EXPECT_TRUE(child->IsVisible());
  EXPECT_EQ(child->Bounds(), gfx::Rect::FromSize(10, 20, 30, 40));
  EXPECT_EQ(Widget(*child)->parentWidget(), Widget(*top));

  // Leaving the window manager makes a new native window; the form stays where it was.
  top->SetFullScreen(true);
  EXPECT_TRUE(top->IsVisible());
  // Going full screen keeps the stored bounds and the visibility of the window and its child.
  EXPECT_EQ(top->Bounds(), gfx::Rect::FromSize(5, 6, 100, 80));
  EXPECT_TRUE(child->IsVisible());

  // Qt frees the child with its parent; the child's own object stays usable.
  top.reset();
  // Deleting the parent deletes the child's widget; the child's Window object stays valid and its
  // calls have no visible effect.
  EXPECT_EQ(Widget(*child), nullptr);
  child->SetVisible(true);
  EXPECT_FALSE(child->IsVisible());

  // Offscreen there is no other program's window to live in: the preview never shows.
  WindowOptions preview;
  // An arbitrary foreign window id; offscreen it matches no window, so it has an empty rectangle
  // and the window never shows.
  preview.foreignParent = 0x2a00007;
  auto orphan = ws.CreateWindow(preview);
  orphan->SetVisible(true);
  EXPECT_FALSE(orphan->IsVisible());
  EXPECT_TRUE(ws.ForeignWindowRect(0x2a00007).IsEmpty());
}

TEST_F(QtWindowTest, PresentShowsExactlyThePresentedPixels) {
  const gfx::Pixel red = gfx::MakePixel(200, 0, 0);
  const gfx::Pixel blue = gfx::MakePixel(0, 0, 200);
  gfx::Bitmap surface(40, 30, red);
  auto window = ShownWindow(gfx::Rect::FromSize(10, 10, 50, 30));
  window->SetSurface(&surface);
  Settle();

  // What the screen holds now, read back without painting again.
  auto screen = [&] {
    QWidget* widget = Widget(*window);
    return widget->screen()->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  };
  // Counts pixels of the grabbed window that differ from what should be shown: black beyond the 40
  // px surface, blue inside presented areas and red elsewhere; -1 when the grab is not 50x30.
  auto mismatches = [&](const gfx::Region& presented) {
    const QImage shot = screen();
    if (shot.width() != 50 || shot.height() != 30) return -1;
    int wrong = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 50; ++x) {
        const gfx::Pixel want = x >= 40 ? gfx::kBlack : presented.Contains(x, y) ? blue : red;
        if (!gfx::SameRgb(shot.pixel(x, y), want)) ++wrong;
      }
    }
    return wrong;
  };
  EXPECT_EQ(mismatches(gfx::Region()), 0) << "red surface, black beyond it";

  // The surface turns blue, but the screen changes only where Present is called, so unpresented
  // parts must stay red.
  surface.Fill(blue);
  window->Present(gfx::Rect{5, 5, 15, 10});
  ws.ProcessMessages();
  const gfx::Region rect(gfx::Rect{5, 5, 15, 10});
  EXPECT_EQ(mismatches(rect), 0);

  const gfx::Region two = gfx::Region::Combine(gfx::Region(gfx::Rect{20, 0, 25, 5}),
                                               gfx::Region(gfx::Rect{30, 20, 36, 28}), gfx::RegionOp::Or);
  window->Present(two);
  ws.ProcessMessages();
  // Both presents accumulate: everything presented so far is blue.
  EXPECT_EQ(mismatches(gfx::Region::Combine(rect, two, gfx::RegionOp::Or)), 0);
}

// ---- loop, timers, threads, cursor ---------------------------------------------------

TEST_F(QtWindowTest, TimersFireWhileEnabledAndMayDestroyThemselves) {
  // A quit requested before the loop starts makes the loop return at once.
  ws.Quit();
  RunLoopWithWatchdog();  // a quit asked for before the loop ends it at once
  ASSERT_FALSE(timedOut);

  int fired = 0;
  auto timer = ws.CreateTimer([&] {
    if (++fired == 3) ws.Quit();
  });
  // A new timer runs every 1000 ms and starts disabled.
  EXPECT_EQ(timer->Interval(), 1000u);
  EXPECT_FALSE(timer->Enabled());
  timer->SetInterval(5);
  timer->SetEnabled(true);
  RunLoopWithWatchdog();
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(fired, 3);
  timer->SetEnabled(false);
  // After disabling, 20 ms and pending messages bring no further calls.
  ws.Sleep(20);
  ws.ProcessMessages();
  EXPECT_EQ(fired, 3);

  std::unique_ptr<Timer> once = ws.CreateTimer([&] {
    // The timer destroys itself inside its own callback; the loop must cope, and `once` is null
    // afterwards.
    once.reset();
    ws.Quit();
  });
  once->SetInterval(1);
  once->SetEnabled(true);
  RunLoopWithWatchdog();
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(once, nullptr);
}

// The steps' pacing: the clock is the monotonic one, and a wait never ends before its deadline
// (how late it ends is measured in the benchmarks).
TEST_F(QtWindowTest, WaitsEndNoEarlierThanTheirDeadlineOnTheSteadyClock) {
  auto micros = [] {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
  };
  const std::uint64_t before = micros();
  // SteadyMicros falls between two steady_clock readings, so it counts on that clock.
  const std::uint64_t now = ws.SteadyMicros();
  EXPECT_LE(before, now);
  EXPECT_LE(now, micros());

  // Deadlines 0, 300 and 2500 µs ahead; each wait must not return before the clock reaches its
  // deadline.
  for (std::uint64_t length : {0u, 300u, 2500u}) {
    const std::uint64_t deadline = ws.SteadyMicros() + length;
    ws.SleepUntil(deadline);
    EXPECT_GE(ws.SteadyMicros(), deadline) << length;
  }
  ws.SleepUntil(ws.SteadyMicros() - 5000);  // a deadline already past: no wait, no error
  const std::uint64_t start = ws.SteadyMicros();
  ws.Sleep(3);
  // Sleep takes milliseconds: 3 must last at least 3000 µs.
  EXPECT_GE(ws.SteadyMicros() - start, 3000u);
}

TEST_F(QtWindowTest, AWorkerSynchronizesWithTheGuiThreadInsideTheLoop) {
  auto window = ws.CreateWindow({});
  window->InstallFilter([this](const Message& m) -> std::optional<std::intptr_t> {
    if (m.id == MSG_TRANSITION_DONE) ws.Quit();
    return std::nullopt;
  });
  const WindowHandle handle = window->Handle();
  std::vector<std::thread::id> ranOn;
  ws.StartThread([&] {
    // Each step waits for the GUI thread, which pumps messages meanwhile.
    for (int step = 0; step < 3; ++step) {
      std::promise<void> done;
      // The closure runs on the GUI thread, which also pumps messages inside it, and the worker
      // blocks on the promise until it is done, once per step.
      ws.RunOnGuiThread([&] {
        ranOn.push_back(std::this_thread::get_id());
        ws.ProcessMessages();
        done.set_value();
      });
      done.get_future().wait();
    }
    // The final post reaches the window filter, which quits the loop that RunLoopWithWatchdog is
    // running.
    ws.RunOnGuiThread([&] { ws.PostMessage(handle, {MSG_TRANSITION_DONE, 0, 0}); });
  });
  RunLoopWithWatchdog();
  EXPECT_FALSE(timedOut);
  const auto gui = std::this_thread::get_id();
  // All three closures ran on the test's own thread, which runs the loop.
  EXPECT_EQ(ranOn, (std::vector<std::thread::id>{gui, gui, gui}));

  // The system's end waits for a thread that is still running.
  std::atomic<bool> finished = false;
  {
    // Destroying this system waits for its running thread, so finished is already true after the
    // scope.
    QtWindowSystem local;
    local.StartThread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
    });
  }
  EXPECT_TRUE(finished);
}

TEST_F(QtWindowTest, TheCursorHidesWhileTheDisplayCountIsNegative) {
  auto before = ws.CreateWindow({});
  // ShowCursor returns the updated display count; at -1 the cursor is blank on existing windows
  // and on ones created afterwards.
  EXPECT_EQ(ws.ShowCursor(false), -1);
  auto after = ws.CreateWindow({});
  for (Window* w : {before.get(), after.get()}) EXPECT_EQ(Widget(*w)->cursor().shape(), Qt::BlankCursor);
  EXPECT_EQ(ws.ShowCursor(false), -2);
  // At -1 the cursor stays hidden; only a count of 0 restores the arrow.
  EXPECT_EQ(ws.ShowCursor(true), -1);
  EXPECT_EQ(Widget(*after)->cursor().shape(), Qt::BlankCursor);
  EXPECT_EQ(ws.ShowCursor(true), 0);
  for (Window* w : {before.get(), after.get()}) EXPECT_EQ(Widget(*w)->cursor().shape(), Qt::ArrowCursor);

  // A position set is read back unchanged.
  ws.SetCursorPos({12, 34});
  EXPECT_EQ(ws.CursorPos(), (gfx::Point{12, 34}));
}

}  // namespace
