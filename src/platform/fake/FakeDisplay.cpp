#include "platform/fake/FakeDisplay.h"

#include "gfx/BitBlt.h"

namespace platform::fake {

gfx::Rect FakeDisplay::VirtualScreen() {
  gfx::Rect all;
  for (const gfx::Rect& monitor : monitors) all = all.United(monitor);
  return all;
}

gfx::Bitmap FakeDisplay::Capture(const gfx::Rect& rect) {
  captures.push_back(rect);
  if (rect.IsEmpty()) return {};
  gfx::Bitmap shot(rect.Width(), rect.Height());
  const gfx::Rect origin = VirtualScreen();
  // Only what some monitor covers is on screen.
  for (const gfx::Rect& monitor : monitors) {
    const gfx::Rect part = monitor.Intersected(rect);
    if (part.IsEmpty()) continue;
    gfx::BitBlt(shot, part.left - rect.left, part.top - rect.top, part.Width(), part.Height(), desktop,
                part.left - origin.left, part.top - origin.top, gfx::Rop::SrcCopy);
  }
  return shot;
}

}  // namespace platform::fake
