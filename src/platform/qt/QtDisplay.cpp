/*
 * Reports the monitors and the virtual screen in desktop coordinates and captures any desktop
 * rectangle into a bitmap. `Capture` grabs the part of the rectangle that lies on each screen
 * separately and copies it into place, scaling when the screen's pixel density differs. It then
 * clears the fourth byte of every pixel.
 */
#include "platform/qt/QtDisplay.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include "gfx/BitBlt.h"
#include "gfx/StretchBlt.h"
#include "platform/qt/QtGeometry.h"

namespace platform::qt {

namespace {

// The primary screen first, as the monitor table expects: monitor 1 lies at (0, 0).
QList<QScreen*> Screens() {
  // Without a QGuiApplication there are no screens: the lists come back empty, and `Capture`
  // returns its bitmap with nothing grabbed into it.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return {};
  QList<QScreen*> screens = QGuiApplication::screens();
  const qsizetype primary = screens.indexOf(QGuiApplication::primaryScreen());
  // Only the primary screen moves to the front; the others keep Qt's order.
  if (primary > 0) screens.move(primary, 0);
  return screens;
}

}  // namespace

std::vector<gfx::Rect> QtDisplay::Monitors() {
  std::vector<gfx::Rect> monitors;
  for (QScreen* screen : Screens()) monitors.push_back(FromDesktop(screen->geometry()));
  return monitors;
}

gfx::Rect QtDisplay::VirtualScreen() {
  gfx::Rect all;
  for (QScreen* screen : Screens()) all = all.United(FromDesktop(screen->geometry()));
  return all;
}

gfx::Bitmap QtDisplay::Capture(const gfx::Rect& rect) {
  if (rect.IsEmpty()) return {};
  gfx::Bitmap shot(rect.Width(), rect.Height());
  for (QScreen* screen : Screens()) {
    const gfx::Rect screenRect = FromDesktop(screen->geometry());
    const gfx::Rect part = screenRect.Intersected(rect);
    if (part.IsEmpty()) continue;
    // Window 0 is the whole screen; the grab's coordinates are the screen's own.
    const QImage grabbed = screen
                               ->grabWindow(0, part.left - screenRect.left, part.top - screenRect.top,
                                            part.Width(), part.Height())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
    if (grabbed.isNull()) continue;
    // Wrap reads the grabbed image's memory in place; `grabbed` outlives `view` within the loop
    // step, so the pixels stay valid through the blit.
    const gfx::Bitmap view = gfx::Bitmap::Wrap(const_cast<uchar*>(grabbed.constBits()), grabbed.width(),
                                               grabbed.height(), int(grabbed.bytesPerLine()));
    // Screen parts land relative to the requested rect: with rect.left 1800 and a screen part
    // starting at 1920, the copy lands 120 pixels in.
    const gfx::Rect target = part.Translated(-rect.left, -rect.top);
    // A high-density screen grabs device pixels; the picture is in logical ones.
    if (view.Width() == part.Width() && view.Height() == part.Height()) {
      gfx::BitBlt(shot, target.left, target.top, target.Width(), target.Height(), view, 0, 0,
                  gfx::Rop::SrcCopy);
    } else {
      gfx::StretchBlt(shot, target, view, view.Bounds(), nullptr, gfx::StretchMode::Halftone);
    }
  }
  // Every pixel is masked, including areas no screen covered, so the fourth byte never carries
  // what a grab left there.
  for (std::int32_t y = 0; y < shot.Height(); ++y) {
    gfx::Pixel* row = shot.Row(y);
    for (std::int32_t x = 0; x < shot.Width(); ++x) row[x] &= gfx::kRgbMask;
  }
  return shot;
}

}  // namespace platform::qt
