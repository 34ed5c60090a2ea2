#pragma once
// The monitors as Windows arranges them, and snapshots of the screen from its device context.

#include "platform/Display.h"

namespace platform::win32 {

class Win32Display : public Display {
 public:
  std::vector<gfx::Rect> Monitors() override;
  gfx::Rect VirtualScreen() override;
  gfx::Bitmap Capture(const gfx::Rect& rect) override;
};

}  // namespace platform::win32
