/*
 * Shifts the scripted monitors so that the primary's top-left corner lies at (0, 0), and captures
 * from the desktop picture only the parts of a rectangle that some monitor covers.
 */
#include "platform/fake/FakeDisplay.h"

#include "gfx/BitBlt.h"

namespace platform::fake {

std::vector<gfx::Rect> FakeDisplay::Monitors() {
  std::vector<gfx::Rect> arranged = monitors;
  if (arranged.empty()) return arranged;
  // With the primary at (100, 50) to (1124, 818), every monitor moves by (-100, -50).
  const gfx::Point origin{monitors.front().left, monitors.front().top};
  for (gfx::Rect& monitor : arranged) monitor.Offset(-origin.x, -origin.y);
  return arranged;
}

gfx::Rect FakeDisplay::VirtualScreen() {
  gfx::Rect all;
  for (const gfx::Rect& monitor : Monitors()) all = all.United(monitor);
  return all;
}

gfx::Bitmap FakeDisplay::Capture(const gfx::Rect& rect) {
  captures.push_back(rect);
  if (rect.IsEmpty()) return {};
  gfx::Bitmap shot(rect.Width(), rect.Height());
  const gfx::Rect origin = VirtualScreen();
  // Only what some monitor covers is on screen.
  for (const gfx::Rect& monitor : Monitors()) {
    // Pixels of `rect` outside every monitor keep whatever the new bitmap starts with; the desktop
    // is indexed from the virtual screen's corner, which is negative when a monitor lies left of
    // or above the primary.
    const gfx::Rect part = monitor.Intersected(rect);
    if (part.IsEmpty()) continue;
    gfx::BitBlt(shot, part.left - rect.left, part.top - rect.top, part.Width(), part.Height(), desktop,
                part.left - origin.left, part.top - origin.top, gfx::Rop::SrcCopy);
  }
  return shot;
}

}  // namespace platform::fake
