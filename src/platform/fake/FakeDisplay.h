#pragma once
// Scripted monitors and a scripted desktop picture for the screen capture.

#include <vector>

#include "platform/Display.h"

namespace platform::fake {

class FakeDisplay : public Display {
 public:
  // The monitors as the system arranges them, the primary first. It need not lie at the
  // origin: the display answers in coordinates that put its top-left corner at (0, 0), as
  // every backend does.
  std::vector<gfx::Rect> monitors{gfx::Rect{0, 0, 1024, 768}};
  // What the screens show: its top-left pixel lies at the virtual screen's top-left corner.
  gfx::Bitmap desktop;
  std::vector<gfx::Rect> captures;  // every rectangle asked for, in order

  std::vector<gfx::Rect> Monitors() override;
  gfx::Rect VirtualScreen() override;
  gfx::Bitmap Capture(const gfx::Rect& rect) override;
};

}  // namespace platform::fake
