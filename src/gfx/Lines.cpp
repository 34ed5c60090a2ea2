/*
 * Every drawing here ends in FillRect calls, each cut to the bitmap and then to the clip. DrawLine
 * turns a solid horizontal or vertical line into one rectangle; any other line is walked pixel by
 * pixel with Bresenham's method, stamping a width-by-width square at each step and skipping the
 * off runs of a dash pattern. DrawEllipse builds regions instead: an inner ellipse shrunk by the
 * pen width is filled with the brush, and the rim left between it and the outer ellipse is filled
 * with the pen colour.
 */
#include "gfx/Lines.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <utility>

#include "gfx/Region.h"

namespace gfx {

namespace {

// On and off run lengths of the styled one-pixel pens, in pixels.
std::span<const int> DashPattern(PenStyle style) {
  static constexpr std::array<int, 2> dash{18, 6};
  static constexpr std::array<int, 2> dot{3, 3};
  static constexpr std::array<int, 4> dashDot{9, 6, 3, 6};
  static constexpr std::array<int, 6> dashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PenStyle::Dash:
      return dash;
    case PenStyle::Dot:
      return dot;
    case PenStyle::DashDot:
      return dashDot;
    case PenStyle::DashDotDot:
      return dashDotDot;
    // Solid and InsideFrame get the empty span, so they draw solid; Clear never gets here because
    // DrawLine returns first.
    default:
      return {};
  }
}

void FillClippedRegion(Bitmap& dst, const Region& region, Pixel pixel, const Region* clip) {
  if (clip != nullptr) {
    // Intersecting first means FillRegion only ever sees pixels that lie inside both the shape and
    // the clip.
    FillRegion(dst, Region::Combine(region, *clip, RegionOp::And), pixel);
  } else {
    FillRegion(dst, region, pixel);
  }
}

}  // namespace

void FillRect(Bitmap& dst, const Rect& rect, Pixel pixel, const Region* clip) {
  ForEachClippedRect(rect.Intersected(dst.Bounds()), clip,
                     [&](const Rect& piece) { dst.Fill(piece, pixel); });
}

void DrawLine(Bitmap& dst, Point from, Point to, const Pen& pen, const Region* clip) {
  if (pen.style == PenStyle::Clear || from == to) return;
  const std::int32_t width = std::max(pen.width, 1);
  // For an even width, the extra row or column goes below or right: width 4 gives before 1, so the
  // square covers y-1 to y+2.
  const std::int32_t before = (width - 1) / 2;  // a wide pen is centred on the line
  const std::span<const int> pattern = width == 1 ? DashPattern(pen.style) : std::span<const int>{};
  const std::int32_t x = to.x, y = to.y;

  // A solid straight line is one rectangle: the common case of gradients and frames.
  if (pattern.empty() && from.y == y) {
    // Going right to left, the end is dropped and the start kept: from.x 5 and x 2 give [3, 6),
    // which covers 3, 4 and 5.
    const std::int32_t left = from.x < x ? from.x : x + 1, right = from.x < x ? x : from.x + 1;
    FillRect(dst, Rect{left, y - before, right, y - before + width}, pen.color, clip);
    return;
  }
  if (pattern.empty() && from.x == x) {
    const std::int32_t top = from.y < y ? from.y : y + 1, bottom = from.y < y ? y : from.y + 1;
    FillRect(dst, Rect{x - before, top, x - before + width, bottom}, pen.color, clip);
    return;
  }

  const Rect reach{std::min(from.x, x) - before, std::min(from.y, y) - before,
                   std::max(from.x, x) - before + width, std::max(from.y, y) - before + width};
  // The reach holds every square the walk could stamp, so a line wholly off the bitmap costs no
  // walk.
  if (!reach.Intersects(dst.Bounds())) return;

  // Bresenham's walk; the end point itself is not drawn.
  const std::int64_t dx = std::abs(std::int64_t(x) - from.x), dy = -std::abs(std::int64_t(y) - from.y);
  const int stepX = from.x < x ? 1 : -1, stepY = from.y < y ? 1 : -1;
  std::int64_t error = dx + dy;
  std::int64_t px = from.x, py = from.y;
  std::size_t run = 0;
  int runLeft = pattern.empty() ? 0 : pattern[0];
  while (px != x || py != y) {
    // Even run indices are on runs and odd ones off. With no pattern, run stays 0 and every step
    // draws.
    if (run % 2 == 0) {
      FillRect(dst, Rect::FromSize(std::int32_t(px) - before, std::int32_t(py) - before, width, width),
               pen.color, clip);
    }
    // A dot pen, {3, 3}, draws three pixels, skips three, and then wraps back to run 0.
    if (!pattern.empty() && --runLeft == 0) {
      run = (run + 1) % pattern.size();
      runLeft = pattern[run];
    }
    const std::int64_t twice = 2 * error;
    // A diagonal step passes both tests and moves x and y together.
    if (twice >= dy) {
      error += dy;
      px += stepX;
    }
    if (twice <= dx) {
      error += dx;
      py += stepY;
    }
  }
}

void DrawEllipse(Bitmap& dst, const Rect& rect, const Pen& pen, Pixel brush, const Region* clip) {
  const Region outline = Region::FromEllipse(rect);
  if (pen.style == PenStyle::Clear) {
    FillClippedRegion(dst, outline, brush, clip);
    return;
  }
  const std::int32_t width = std::max(pen.width, 1);
  // If the pen is wider than half the rectangle, the inner part is empty and the whole ellipse
  // takes the pen colour.
  const Rect innerRect{rect.left + width, rect.top + width, rect.right - width, rect.bottom - width};
  const Region inner = innerRect.IsEmpty() ? Region() : Region::FromEllipse(innerRect);
  FillClippedRegion(dst, inner, brush, clip);
  FillClippedRegion(dst, Region::Combine(outline, inner, RegionOp::Diff), pen.color, clip);
}

}  // namespace gfx
