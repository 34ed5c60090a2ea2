// The Stretch family. Every step scales the whole new frame into a rectangle of a picture of
// the frame's size, in the halftone mode, and shows that picture. The picture starts as the
// start picture under the frame, which is what the window shows there, and each rectangle
// holds the one before it; so the only part of the picture that a step changes, and the only
// part it shows, is its own rectangle.

#include "transitions/StretchEffects.h"

#include <cstdint>
#include <memory>

#include "gfx/BitBlt.h"
#include "gfx/Rect.h"
#include "picture/ComPicture.h"
#include "transitions/EffectGeometry.h"
#include "transitions/TransitionEffects.h"

namespace {

constexpr std::uint32_t kDelay = 2;

// The picture the frame is stretched into, in HALFTONE mode for its life.
class StretchPicture {
 public:
  explicit StretchPicture(CTransitionEffects& fx)
      : fx_(fx), picture_(fx.FramePicture()), oldMode_(picture_->DC->SetStretchBltMode(kHalftone)) {}
  ~StretchPicture() { picture_->DC->SetStretchBltMode(oldMode_); }
  StretchPicture(const StretchPicture&) = delete;
  StretchPicture& operator=(const StretchPicture&) = delete;

  // Scales the whole new frame onto `target` (frame coordinates) and shows it.
  void StretchInto(const gfx::Rect& target) {
    if (target.IsEmpty()) return;
    picture_->DC->StretchBlt(target.left, target.top, target.Width(), target.Height(), *fx_.NewPicture->DC, 0,
                             0, fx_.Width, fx_.Height, gfx::Rop::SrcCopy);
    fx_.ShowFramePicture(*picture_, target);
  }

 private:
  CTransitionEffects& fx_;
  std::unique_ptr<CComPicture> picture_;
  int oldMode_;
};

bool EmptyFrame(const CTransitionEffects& fx) {
  return fx.Width <= 0 || fx.Height <= 0 || fx.NewPicture == nullptr || !fx.NewPicture->DC;
}

}  // namespace

void StretchFromEdge(CTransitionEffects& fx, const EffectArgs& args) {
  if (EmptyFrame(fx)) return;
  const std::int32_t w = fx.Width, h = fx.Height;
  const bool widthGrows = args.a != 0, farEdge = args.b != 0;
  const std::int32_t step = args.c > 0 ? args.c : fx.Speed;
  const std::int32_t limit = widthGrows ? w : h;
  StretchPicture picture(fx);
  for (std::int32_t e = 0; e < limit; e += step) {
    if (widthGrows) {
      picture.StretchInto(gfx::Rect::FromSize(farEdge ? w - e : 0, 0, e, h));
    } else {
      picture.StretchInto(gfx::Rect::FromSize(0, farEdge ? h - e : 0, w, e));
    }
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
  StretchPicture picture(fx);
  for (std::int32_t t = 0;; t += fx.Speed) {
    if (t < limit) picture.StretchInto(effects::CornerRect(w, h, t, args.a != 0, args.b != 0));
    if (!fx.EndStep(kDelay) || t >= limit) return;
  }
}

void StretchFromCenter(CTransitionEffects& fx, const EffectArgs&) {
  if (EmptyFrame(fx)) return;
  const std::int32_t w = fx.Width, h = fx.Height;
  StretchPicture picture(fx);
  for (std::int32_t t = 0; t < effects::CentredSteps(w, h); t += fx.Speed) {
    picture.StretchInto(effects::CentredRect(w, h, t));
    if (!fx.EndStep(kDelay)) return;
  }
}
