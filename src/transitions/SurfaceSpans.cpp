/*
 * Sets up the span copier from the engine's surface and new frame, then copies regions rectangle
 * by rectangle through the row-span copy.
 */
#include "transitions/SurfaceSpans.h"

#include "picture/ComPicture.h"
#include "transitions/TransitionEffects.h"

SurfaceSpans::SurfaceSpans(CTransitionEffects& fx) : left_(fx.Left), top_(fx.Top) {
  surface_ = fx.Surface();
  // Without a surface or frame, visible_ stays empty, so every Copy returns at its row check.
  if (surface_ == nullptr || fx.NewPicture == nullptr || !fx.NewPicture->Bitmap) return;
  frame_ = &fx.NewPicture->Bitmap->Pixels;
  // Surface bounds shift into frame coordinates by the frame's offset.
  visible_ = gfx::Rect{0, 0, fx.Width, fx.Height}
                 .Intersected(surface_->Bounds().Translated(-fx.Left, -fx.Top))
                 .Intersected(frame_->Bounds());
}

void SurfaceSpans::Copy(const gfx::Region& region) {
  for (const gfx::Rect& r : region) Copy(r);
}
