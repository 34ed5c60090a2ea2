#pragma once
// Copies of the new frame straight into the window's surface, for the effects whose steps
// add thousands of small pieces spread over the whole frame (the cells of a grid, dots):
// each piece is a row span cut to what both the frame and the surface hold, copied in
// place, without the engine's bookkeeping per piece. The effect reports what it drew
// (CTransitionEffects::Drawn) in shapes of its own choosing.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gfx/Bitmap.h"
#include "gfx/Rect.h"
#include "gfx/Region.h"

class CTransitionEffects;

class SurfaceSpans {
 public:
  explicit SurfaceSpans(CTransitionEffects& fx);

  // The frame rectangle that both the frame and the surface hold; empty when nothing can
  // be drawn.
  const gfx::Rect& Visible() const { return visible_; }

  // Frame row y from x = from up to x = to.
  void Copy(std::int32_t y, std::int32_t from, std::int32_t to) {
    if (y < visible_.top || y >= visible_.bottom) return;
    from = std::max(from, visible_.left);
    to = std::min(to, visible_.right);
    if (from < to) CopyPixels(surface_->Row(top_ + y) + left_ + from, frame_->Row(y) + from, to - from);
  }
  // The same span `count` times along row y, each `step` further right than the one before.
  void CopyRepeated(std::int32_t y, std::int32_t from, std::int32_t to, std::int32_t step,
                    std::int32_t count) {
    if (y < visible_.top || y >= visible_.bottom) return;
    gfx::Pixel* target = surface_->Row(top_ + y) + left_;
    const gfx::Pixel* source = frame_->Row(y);
    for (std::int32_t i = 0; i < count; ++i, from += step, to += step) {
      const std::int32_t a = std::max(from, visible_.left), b = std::min(to, visible_.right);
      if (a < b) CopyPixels(target + a, source + a, b - a);
    }
  }
  void Copy(const gfx::Rect& r) {
    for (std::int32_t y = r.top; y < r.bottom; ++y) Copy(y, r.left, r.right);
  }
  // Every pixel of `region` (frame coordinates).
  void Copy(const gfx::Region& region);

 private:
  // Most pieces are a few pixels wide; a call to memcpy would cost more than the copy.
  static void CopyPixels(gfx::Pixel* to, const gfx::Pixel* from, std::int32_t n) {
    if (n > 8) {
      std::memcpy(to, from, std::size_t(n) * sizeof(gfx::Pixel));
      return;
    }
    for (std::int32_t i = 0; i < n; ++i) to[i] = from[i];
  }

  gfx::Bitmap* surface_ = nullptr;
  const gfx::Bitmap* frame_ = nullptr;
  std::int32_t left_ = 0, top_ = 0;
  gfx::Rect visible_;
};
