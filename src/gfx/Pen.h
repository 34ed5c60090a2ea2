#pragma once

#include <cstdint>

#include "gfx/Color.h"

namespace gfx {

// Pen styles by the class library's ordinals.
enum class PenStyle : int {
  Solid = 0,
  Dash = 1,
  Dot = 2,
  DashDot = 3,
  DashDotDot = 4,
  Clear = 5,
  InsideFrame = 6,
};

// What lines and outlines are drawn with. A width below 1 draws one pixel wide; only a
// one-pixel pen draws dashes, a wider one is solid whatever its style, as on GDI.
struct Pen {
  Pixel color = kBlack;
  std::int32_t width = 1;
  PenStyle style = PenStyle::Solid;
};

}  // namespace gfx
