#pragma once
// Lines and outlines drawn with a pen, GDI's way: a line's end point is not drawn, a wide
// pen is a square centred on the line, and everything is cut to the bitmap and the clip.

#include "gfx/Bitmap.h"
#include "gfx/Pen.h"
#include "gfx/Point.h"
#include "gfx/Rect.h"

namespace gfx {

class Region;

// From `from` to `to`, `to` itself excluded. A clear pen draws nothing.
void DrawLine(Bitmap& dst, Point from, Point to, const Pen& pen, const Region* clip = nullptr);

// The ellipse inscribed in `rect`: a rim as wide as the pen in the pen's colour, the inside
// in `brush`; with a clear pen, all of it in the brush.
void DrawEllipse(Bitmap& dst, const Rect& rect, const Pen& pen, Pixel brush, const Region* clip = nullptr);

// Paints the part of `rect` inside `dst` and `clip`.
void FillRect(Bitmap& dst, const Rect& rect, Pixel pixel, const Region* clip = nullptr);

}  // namespace gfx
