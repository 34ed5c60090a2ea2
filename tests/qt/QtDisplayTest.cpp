// The screens of the offscreen Qt platform: monitor table and screen capture.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <array>

#include "picture/ComPicture.h"
#include "platform/qt/QtBackend.h"
#include "show/MonitorLayout.h"

namespace {

// A full-screen window in four coloured quarters, so a capture shows where it was taken.
class Quarters : public QWidget {
 public:
  // At gives the colour of the quarter that holds a point. x at or past half the width counts as
  // right, and y at or past half the height counts as bottom. The index is 2 for bottom plus 1 for
  // right. On a 1024x768 screen, (512, 383) is right and top, so it gets index 1, the green.
  static QColor At(int x, int y, const QRect& screen) {
    const bool right = x >= screen.width() / 2, bottom = y >= screen.height() / 2;
    static const QColor colours[] = {QColor(200, 20, 30), QColor(20, 180, 40), QColor(30, 40, 220),
                                     QColor(240, 220, 10)};
    return colours[(bottom ? 2 : 0) + (right ? 1 : 0)];
  }

 protected:
  // Each quarter q is filled with the colour At gives for its own top-left corner. The right and
  // bottom quarters take the remainder, so odd sizes leave no gap. A width of 1023 makes the left
  // quarter 511 wide and the right one 512 wide, starting at 511.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect r = rect();
    for (int q = 0; q < 4; ++q) {
      const int x = (q % 2) * (r.width() / 2), y = (q / 2) * (r.height() / 2);
      const int w = q % 2 ? r.width() - r.width() / 2 : r.width() / 2;
      const int h = q / 2 ? r.height() - r.height() / 2 : r.height() / 2;
      painter.fillRect(x, y, w, h, At(x, y, r));
    }
  }
};

class QtDisplayTest : public ::testing::Test {
 protected:
  // platform::Current() reaches these backend services only while they are installed. TearDown
  // installs empty services so no later test sees this backend.
  void SetUp() override { platform::Install(backend.services()); }
  void TearDown() override { platform::Install({}); }

  static void ShowAndWait(QWidget& widget) {
    widget.show();
    QElapsedTimer timer;
    timer.start();
    // This waits up to 5 s for the native window to be exposed, pumping events in 20 ms slices.
    // The synchronous repaint after it makes sure the quarters are drawn before any capture.
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed()) && timer.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    widget.repaint();
    QCoreApplication::processEvents();
  }

  platform::qt::QtBackend backend;
};

TEST_F(QtDisplayTest, MonitorsAreTheApplicationScreensInOrder) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_FALSE(screens.isEmpty());
  const std::vector<gfx::Rect> monitors = platform::Current().display->Monitors();
  ASSERT_EQ(monitors.size(), std::size_t(screens.size()));
  QRect all;
  for (int i = 0; i < screens.size(); ++i) {
    const QRect g = screens[i]->geometry();
    EXPECT_EQ(monitors[std::size_t(i)], gfx::Rect::FromSize(g.x(), g.y(), g.width(), g.height()));
    all = all.united(g);
  }
  EXPECT_EQ(platform::Current().display->VirtualScreen(),
            gfx::Rect::FromSize(all.x(), all.y(), all.width(), all.height()));

  const QRect first = screens[0]->geometry();
  std::array<std::int32_t, 4> r{};
  // Index 1 is expected to be the first screen, and index 0 the union of all screens, the same as
  // VirtualScreen.
  GetScreenRect(1, r[0], r[1], r[2], r[3]);
  EXPECT_EQ(r, (std::array<std::int32_t, 4>{first.x(), first.y(), first.width(), first.height()}));
  GetScreenRect(0, r[0], r[1], r[2], r[3]);
  EXPECT_EQ(r, (std::array<std::int32_t, 4>{all.x(), all.y(), all.width(), all.height()}));
  EXPECT_EQ(MonitorCount(), screens.size());
}

TEST_F(QtDisplayTest, CaptureShowsWhatIsOnScreenAndBlackBeyondIt) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect g = screen->geometry();
  Quarters window;
  window.setWindowFlag(Qt::FramelessWindowHint);
  window.setGeometry(g);
  ShowAndWait(window);

  CComPicture picture;
  picture.CaptureScreen(1);
  // The capture of monitor 1 starts at 0,0 with the screen's size, whatever the screen's position.
  ASSERT_EQ(picture.GetRect(), (gfx::Rect{0, 0, g.width(), g.height()}));
  // The points sit near each corner and on both pixels either side of the centre, where all four
  // quarters meet.
  for (auto [x, y] : {std::pair{3, 3},
                      {g.width() - 4, 5},
                      {6, g.height() - 2},
                      {g.width() - 1, g.height() - 1},
                      {g.width() / 2 - 1, g.height() / 2 - 1},
                      {g.width() / 2, g.height() / 2}}) {
    const QColor c = Quarters::At(x, y, QRect(QPoint(0, 0), g.size()));
    EXPECT_EQ(picture.Bitmap->Pixels.GetPixel(x, y),
              gfx::MakePixel(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())))
        << x << "," << y;
  }

  // A rectangle across the centre and past the screen's right edge.
  const gfx::Rect rect =
      gfx::Rect::FromSize(g.x() + g.width() / 2 - 2, g.y() + g.height() / 2 - 2, g.width() / 2 + 10, 4);
  // Capture takes virtual-screen coordinates and returns a bitmap of the rectangle's size,
  // starting at 0,0.
  const gfx::Bitmap shot = platform::Current().display->Capture(rect);
  ASSERT_EQ(shot.Bounds(), (gfx::Rect{0, 0, rect.Width(), 4}));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < rect.Width(); ++x) {
      // sx and sy are screen-relative. The rectangle starts 2 left of the centre and is width/2+10
      // wide, so on an even width its last 8 columns have sx at or past the width and must be
      // black.
      const int sx = rect.left - g.x() + x, sy = rect.top - g.y() + y;
      gfx::Pixel want = gfx::kBlack;
      if (sx < g.width()) {
        const QColor c = Quarters::At(sx, sy, QRect(QPoint(0, 0), g.size()));
        want = gfx::MakePixel(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
      }
      ASSERT_EQ(shot.GetPixel(x, y), want) << x << "," << y;
    }
  }
  // With left and right both 5 this rectangle has no width, so the capture must be empty.
  EXPECT_TRUE(platform::Current().display->Capture(gfx::Rect{5, 5, 5, 9}).IsEmpty());
}

}  // namespace
