#pragma once
// The screens of the Qt application; without a running application there are none.

#include "platform/Display.h"

namespace platform::qt {

class QtDisplay : public Display {
 public:
  std::vector<gfx::Rect> Monitors() override;
  gfx::Rect VirtualScreen() override;
  gfx::Bitmap Capture(const gfx::Rect& rect) override;
};

}  // namespace platform::qt
