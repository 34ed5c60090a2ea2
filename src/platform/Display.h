#pragma once
// The screens as the desktop arranges them. Coordinates are virtual-screen coordinates: the
// primary monitor's top-left corner is (0, 0), other monitors may lie at negative positions.

#include <vector>

#include "gfx/Bitmap.h"
#include "gfx/Rect.h"

namespace platform {

// GUI thread only.
class Display {
 public:
  virtual ~Display() = default;

  // Every monitor's rectangle, in the order the system enumerates them (the primary first
  // where the system does so); empty when no screen is known.
  virtual std::vector<gfx::Rect> Monitors() = 0;

  // The smallest rectangle holding every monitor; its origin may be negative.
  virtual gfx::Rect VirtualScreen() = 0;

  // A new picture of `rect`'s size holding what the screens show there now. Parts that no
  // monitor covers, or that cannot be read back, are black. Empty for an empty rectangle.
  virtual gfx::Bitmap Capture(const gfx::Rect& rect) = 0;
};

}  // namespace platform
