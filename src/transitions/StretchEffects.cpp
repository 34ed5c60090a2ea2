// The Stretch family. Every step scales the whole new frame, in the halftone mode, into a
// rectangle that grows inside the frame. The rectangles hold each other, and the picture they
// are drawn into starts as the start picture under the frame, which is what the window shows
// there: so that picture would always equal the window under the frame, and each step scales
// straight into the window's surface and presents its own rectangle alone. A rectangle holds
// all before it, so a step that no present will show need not be drawn at all.

#include "transitions/StretchEffects.h"

#include <cstdint>

#include "gfx/Rect.h"
#include "picture/ComPicture.h"
#include "transitions/EffectGeometry.h"
#include "transitions/TransitionEffects.h"

namespace {

constexpr std::uint32_t kDelay = 2;

// Scales the new frame onto rectangles of the window's surface, in the halftone mode for the
// routine's run; the previous mode comes back on every way out.
class Stretcher {
 public:
  explicit Stretcher(CTransitionEffects& fx) : fx_(fx), oldMode_(fx.SetStretchMode(kHalftone)) {}
  ~Stretcher() { fx_.SetStretchMode(oldMode_); }
  Stretcher(const Stretcher&) = delete;
  Stretcher& operator=(const Stretcher&) = delete;

  // Scales the whole new frame onto `target` (frame coordinates); the step presents it.
  void StretchInto(const gfx::Rect& target) {
    if (target.IsEmpty()) return;
    fx_.StretchToFrame(*fx_.NewPicture, {0, 0, fx_.Width, fx_.Height}, target);
  }

 private:
  CTransitionEffects& fx_;
  int oldMode_;
};

bool EmptyFrame(const CTransitionEffects& fx) {
  return fx.Width <= 0 || fx.Height <= 0 || fx.NewPicture == nullptr || !fx.NewPicture->Bitmap;
}

}  // namespace

void StretchFromEdge(CTransitionEffects& fx, const EffectArgs& args) {
  if (EmptyFrame(fx)) return;
  const std::int32_t w = fx.Width, h = fx.Height;
  const bool widthGrows = args.a != 0, farEdge = args.b != 0;
  const std::int32_t step = args.c > 0 ? args.c : fx.Speed;
  const std::int32_t limit = widthGrows ? w : h;
  Stretcher stretcher(fx);
  for (std::int32_t e = 0; e < limit; e += step) {
    if (e + step >= limit || fx.StepShown(kDelay))
      stretcher.StretchInto(widthGrows ? gfx::Rect::FromSize(farEdge ? w - e : 0, 0, e, h)
                                       : gfx::Rect::FromSize(0, farEdge ? h - e : 0, w, e));
    if (!fx.EndStep(kDelay)) return;
  }
}

// The rectangle keeps the frame's aspect and grows by the speed along its shorter side (the
// width when the frame is square). Once that side has reached the frame's, one more step
// ends the run without drawing.
void StretchFromCorner(CTransitionEffects& fx, const EffectArgs& args) {
  if (EmptyFrame(fx)) return;
  const std::int32_t w = fx.Width, h = fx.Height;
  const std::int32_t limit = effects::CornerSteps(w, h);
  Stretcher stretcher(fx);
  for (std::int32_t t = 0;; t += fx.Speed) {
    const bool last = t + fx.Speed >= limit;
    if (t < limit && (last || fx.StepShown(kDelay)))
      stretcher.StretchInto(effects::CornerRect(w, h, t, args.a != 0, args.b != 0));
    if (!fx.EndStep(kDelay) || t >= limit) return;
  }
}

void StretchFromCenter(CTransitionEffects& fx, const EffectArgs&) {
  if (EmptyFrame(fx)) return;
  const std::int32_t w = fx.Width, h = fx.Height;
  Stretcher stretcher(fx);
  const std::int32_t steps = effects::CentredSteps(w, h);
  for (std::int32_t t = 0; t < steps; t += fx.Speed) {
    if (t + fx.Speed >= steps || fx.StepShown(kDelay)) stretcher.StretchInto(effects::CentredRect(w, h, t));
    if (!fx.EndStep(kDelay)) return;
  }
}
