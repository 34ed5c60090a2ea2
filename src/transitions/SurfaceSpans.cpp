#include "transitions/SurfaceSpans.h"

#include "picture/ComPicture.h"
#include "transitions/TransitionEffects.h"

SurfaceSpans::SurfaceSpans(CTransitionEffects& fx) : left_(fx.Left), top_(fx.Top) {
  surface_ = fx.Surface();
  if (surface_ == nullptr || fx.NewPicture == nullptr || !fx.NewPicture->Bitmap) return;
  frame_ = &fx.NewPicture->Bitmap->Pixels;
  visible_ = gfx::Rect{0, 0, fx.Width, fx.Height}
                 .Intersected(surface_->Bounds().Translated(-fx.Left, -fx.Top))
                 .Intersected(frame_->Bounds());
}

void SurfaceSpans::Copy(const gfx::Region& region) {
  const std::span<const gfx::Rect> rects = region.Rects();
  for (std::size_t band = 0; band < rects.size();) {
    std::size_t end = band + 1;
    while (end < rects.size() && rects[end].top == rects[band].top) ++end;
    const std::int32_t top = std::max(rects[band].top, visible_.top);
    const std::int32_t bottom = std::min(rects[band].bottom, visible_.bottom);
    for (std::int32_t y = top; y < bottom; ++y)
      for (std::size_t i = band; i < end; ++i) Copy(y, rects[i].left, rects[i].right);
    band = end;
  }
}
