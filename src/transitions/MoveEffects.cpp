// The moves. Each is a loop over a counter s that grows by the step; a piece that has
// travelled s pixels shows its leading s pixels at the edge it enters from. The frame and the
// halves run until the counter has passed their length, so the last step (or the last two)
// shows them whole; the two bars stop in the step in which the counter reaches the frame's
// length, clamped to it. Every step places its parts whole, so a step that no present will
// show is left undrawn; the last step is always drawn.

#include "transitions/MoveEffects.h"

#include <algorithm>
#include <cstdint>

#include "transitions/EffectGeometry.h"
#include "transitions/TransitionEffects.h"

namespace moves {

Span Slid(std::int32_t first, std::int32_t end, int heading, std::int32_t travel) {
  const std::int32_t shown = std::clamp(travel, 0, std::max(0, end - first));
  return heading > 0 ? Span{first, shown, end - shown} : Span{end - shown, shown, first};
}

Span Wiped(std::int32_t first, std::int32_t end, int heading, std::int32_t travel) {
  const std::int32_t shown = std::clamp(travel, 0, std::max(0, end - first));
  return heading > 0 ? Span{first, shown, first} : Span{end - shown, shown, end - shown};
}

using effects::ForEachPieceOutside;

void MovingPart::Show(const Span& x, const Span& y, bool leaveStart) {
  const gfx::Rect frame{0, 0, fx_.Width, fx_.Height};
  const std::int32_t shiftX = x.at - x.from, shiftY = y.at - y.from;
  // Only what lands inside the frame and comes from inside the new frame is drawn.
  const gfx::Rect target = gfx::Rect::FromSize(x.at, y.at, x.length, y.length)
                               .Intersected(frame)
                               .Intersected(frame.Translated(shiftX, shiftY));
  if (leaveStart) {
    ForEachPieceOutside(shown_, target, [this](const gfx::Rect& r) {
      fx_.RestoreStart(r.left, r.top, r.Width(), r.Height());
    });
  }
  const auto draw = [&](const gfx::Rect& r) {
    fx_.RevealShifted(r.left, r.top, r.Width(), r.Height(), r.left - shiftX, r.top - shiftY);
  };
  if (any_ && shiftX == shiftX_ && shiftY == shiftY_) {
    // Not moved: what it showed before is still right.
    ForEachPieceOutside(target, shown_, draw);
  } else {
    draw(target);
  }
  shown_ = target;
  shiftX_ = shiftX;
  shiftY_ = shiftY;
  any_ = true;
}

}  // namespace moves

using moves::MovingPart;
using moves::Slid;
using moves::Span;
using moves::Still;

namespace {

constexpr std::uint32_t kDelay = 2;

std::int32_t StepOf(const EffectArgs& args) { return std::max<std::int32_t>(1, args.b); }

// +1 when `directions` holds `plus`, -1 when it holds `minus`, 0 when neither.
int Heading(std::int32_t directions, std::int32_t minus, std::int32_t plus) {
  return (directions & plus) != 0 ? 1 : (directions & minus) != 0 ? -1 : 0;
}

// How far a corner move has come down or up when it has come s pixels across. The ratio is
// single precision; the product of it with s is exact in double precision.
std::int32_t AlongDiagonal(std::int32_t s, float ratio) {
  return static_cast<std::int32_t>(double(s) * double(ratio));
}

}  // namespace

void MoveFrame(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t p = StepOf(args);
  ScopedSpeed speed(fx, p);
  const std::int32_t w = fx.Width, h = fx.Height;
  const int acrossX = Heading(args.a, kMoveLeft, kMoveRight);
  const int acrossY = Heading(args.a, kMoveUp, kMoveDown);
  // A frame that travels sideways counts along its width, a corner move included.
  const std::int32_t length = acrossX != 0 ? w : h;
  const float ratio = w > 0 ? float(h) / float(w) : 0.0f;
  MovingPart frame(fx);
  for (std::int32_t s = 0;; s += p) {
    const bool last = s > length;
    const std::int32_t t = acrossX != 0 && acrossY != 0 ? AlongDiagonal(s, ratio) : s;
    if (last || fx.StepShown(kDelay))
      frame.Show(acrossX != 0 ? Slid(0, w, acrossX, s) : Still(0, w),
                 acrossY != 0 ? Slid(0, h, acrossY, t) : Still(0, h));
    if (!fx.EndStep(kDelay) || last) return;
  }
}

void MoveHalvesIn(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t p = StepOf(args);
  ScopedSpeed speed(fx, p);
  const bool sideways = (args.a & (kMoveLeft | kMoveRight)) != 0;
  const std::int32_t length = sideways ? fx.Width : fx.Height;
  const std::int32_t half = length / 2;
  MovingPart first(fx), second(fx);
  for (std::int32_t s = 0;; s += p) {
    const bool last = s > half;
    const Span low = Slid(0, half, 1, s), high = Slid(half, length, -1, s);
    if (last || fx.StepShown(kDelay)) {
      first.Show(sideways ? low : Still(0, fx.Width), sideways ? Still(0, fx.Height) : low);
      second.Show(sideways ? high : Still(0, fx.Width), sideways ? Still(0, fx.Height) : high);
    }
    if (!fx.EndStep(kDelay) || last) return;
  }
}

void MoveTwoBars(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t p = StepOf(args);
  ScopedSpeed speed(fx, p);
  const bool upright = (args.a & (kMoveDown | kMoveUp)) != 0;
  const int heading = (args.a & (kMoveDown | kMoveRight)) != 0 ? 1 : -1;
  const bool wipe = args.c != 0;
  const std::int32_t length = upright ? fx.Height : fx.Width;
  const std::int32_t across = upright ? fx.Width : fx.Height;
  const std::int32_t split = across / 2 + 1;
  const auto along = [&](int way, std::int32_t s) {
    return wipe ? moves::Wiped(0, length, way, s) : Slid(0, length, way, s);
  };
  MovingPart first(fx), second(fx);
  for (std::int32_t s = 0;; s += p) {
    // The counter stops at the frame's length, so the last step shows both bars complete.
    const std::int32_t c = std::min(s, length);
    const bool last = s >= length;
    if (last || fx.StepShown(kDelay)) {
      const Span one = along(heading, c), other = along(-heading, c);
      first.Show(upright ? Still(0, split) : one, upright ? one : Still(0, split));
      second.Show(upright ? Still(split, across) : other, upright ? other : Still(split, across));
    }
    if (!fx.EndStep(kDelay) || last) return;
  }
}
