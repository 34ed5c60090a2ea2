// The choreographies are written once, for a frame travelling down (or right): a coordinate u
// counts from the starting edge along the travel, and the upward and leftward members see the
// same moves mirrored. A member is a plan of two phases (which half does what) plus the
// direction, step and pause of its catalogue row; the strips are the one member kind of
// their own.

#include "transitions/MoveChoreographies.h"

#include <algorithm>
#include <cstdint>

#include "transitions/TransitionEffects.h"

namespace {

using moves::MovingPart;
using moves::Span;

constexpr std::uint32_t kDelay = 2;
constexpr std::int32_t kStrips = 20;

// The frame seen along the member's travel.
class Travel {
 public:
  Travel(CTransitionEffects& fx, std::int32_t direction)
      : fx_(fx),
        sideways_((direction & (kMoveLeft | kMoveRight)) != 0),
        backwards_((direction & (kMoveUp | kMoveLeft)) != 0),
        length_(sideways_ ? fx.Width : fx.Height) {}

  CTransitionEffects& Fx() const { return fx_; }
  std::int32_t Length() const { return length_; }

  // Shows the piece `u` (travel coordinates) across the whole breadth of the frame.
  void Show(MovingPart& part, const Span& u, bool leaveStart = false) const {
    const Span along = backwards_ ? moves::Mirrored(u, length_) : u;
    if (sideways_) {
      part.Show(along, moves::Still(0, fx_.Height), leaveStart);
    } else {
      part.Show(moves::Still(0, fx_.Width), along, leaveStart);
    }
  }

 private:
  CTransitionEffects& fx_;
  bool sideways_;
  bool backwards_;
  std::int32_t length_;
};

enum class Half : std::uint8_t { Near, Far };

enum class Movement : std::uint8_t {
  Slide,      // in the direction of travel, from the half's own back edge
  SlideBack,  // against it
  Carry,      // in at the starting edge, then across the frame to the half's place
};

struct Phase {
  Half half;
  Movement movement;
};

// The second phase starts once the first has shown its half complete.
struct Plan {
  Phase first;
  Phase second;
};

constexpr Plan kFollowing{{Half::Near, Movement::Slide}, {Half::Far, Movement::Slide}};
constexpr Plan kMeeting{{Half::Near, Movement::Slide}, {Half::Far, Movement::SlideBack}};
constexpr Plan kCarryThenEmerge{{Half::Far, Movement::Carry}, {Half::Near, Movement::SlideBack}};
constexpr Plan kCarryThenFollow{{Half::Far, Movement::Carry}, {Half::Near, Movement::Slide}};

// Each of these ends in the step in which the piece passes its place, drawing it there
// complete; the pause, when there is one, comes first in that step. They return false when
// the run was stopped.

bool Slide(const Travel& travel, std::int32_t first, std::int32_t end, int heading, std::int32_t p,
           std::uint32_t pause) {
  CTransitionEffects& fx = travel.Fx();
  MovingPart part(fx);
  for (std::int32_t c = 0;; c += p) {
    const bool last = c > end - first;
    // The pause shows the step before the last one: it is drawn even when no present is due.
    const bool beforePause = pause != 0 && c + p > end - first;
    if (last && pause != 0) fx.Pause(pause);
    if (last || beforePause || fx.StepShown(kDelay)) travel.Show(part, moves::Slid(first, end, heading, c));
    if (!fx.EndStep(kDelay)) return false;
    if (last) return true;
  }
}

// The far half [first, length): it comes in at the starting edge until it shows there at its
// full length, then moves on a step at a time, the start picture showing again behind it.
bool Carry(const Travel& travel, std::int32_t first, std::int32_t p, std::uint32_t pause) {
  CTransitionEffects& fx = travel.Fx();
  const std::int32_t length = travel.Length();
  const std::int32_t n = length - first;
  MovingPart part(fx);
  for (std::int32_t c = 0;; c += p) {
    // Its last c rows come in first, taken from no nearer than n to the starting edge: on an
    // odd length what has come in at the end is the n rows before the last one.
    // The part moves on from here, so its arrival need not be drawn unless shown.
    if (fx.StepShown(kDelay)) travel.Show(part, {0, std::min(c, n), std::max(n, length - c)});
    if (!fx.EndStep(kDelay)) return false;
    if (c > n) break;
  }
  for (std::int32_t at = p;; at += p) {
    const bool last = at > first;
    const bool beforePause = pause != 0 && at + p > first;
    if (last && pause != 0) fx.Pause(pause);
    if (last || beforePause || fx.StepShown(kDelay)) travel.Show(part, {std::min(at, first), n, first}, true);
    if (!fx.EndStep(kDelay)) return false;
    if (last) return true;
  }
}

bool Perform(const Travel& travel, const Phase& phase, std::int32_t first, std::int32_t end, std::int32_t p,
             std::uint32_t pause) {
  switch (phase.movement) {
    case Movement::Slide:
      return Slide(travel, first, end, 1, p, pause);
    case Movement::SlideBack:
      return Slide(travel, first, end, -1, p, pause);
    case Movement::Carry:
      return Carry(travel, first, p, pause);
  }
  return false;
}

void Choreograph(CTransitionEffects& fx, const EffectArgs& args, const Plan& plan) {
  const std::int32_t p = std::max<std::int32_t>(1, args.b);
  ScopedSpeed speed(fx, p);
  const Travel travel(fx, args.a);
  const std::int32_t length = travel.Length();
  // The half that goes first is the shorter one when the length is odd.
  const std::int32_t middle = plan.first.half == Half::Near ? length / 2 : length - length / 2;
  const auto first = [&](Half half) { return half == Half::Near ? 0 : middle; };
  const auto end = [&](Half half) { return half == Half::Near ? middle : length; };
  const std::uint32_t pause = static_cast<std::uint32_t>(std::max<std::int32_t>(0, args.c));
  if (!Perform(travel, plan.first, first(plan.first.half), end(plan.first.half), p, pause)) return;
  Perform(travel, plan.second, first(plan.second.half), end(plan.second.half), p, 0);
}

}  // namespace

void MoveHalvesFollowing(CTransitionEffects& fx, const EffectArgs& args) {
  Choreograph(fx, args, kFollowing);
}

void MoveHalvesMeeting(CTransitionEffects& fx, const EffectArgs& args) { Choreograph(fx, args, kMeeting); }

void CarryHalfThenEmerge(CTransitionEffects& fx, const EffectArgs& args) {
  Choreograph(fx, args, kCarryThenEmerge);
}

void CarryHalfThenFollow(CTransitionEffects& fx, const EffectArgs& args) {
  Choreograph(fx, args, kCarryThenFollow);
}

void MoveStrips(CTransitionEffects& fx, const EffectArgs& args) {
  const Travel travel(fx, args.a);
  const std::int32_t length = travel.Length();
  const std::int32_t size = length / kStrips + 1;
  // A strip must not outrun its own trail: a step longer than a strip would, on arrival,
  // repaint the start picture over part of the strip placed before it. On frames under 20
  // pixels long the strips are 1 pixel, and so is the step.
  const std::int32_t p = std::min(std::max<std::int32_t>(1, args.b), size);
  ScopedSpeed speed(fx, p);
  if (length <= 0) return;
  for (std::int32_t i = kStrips - 1; i >= 0; --i) {
    const std::int32_t place = i * size;
    // Twenty strips of that size reach past the far edge. Those wholly past it show nothing
    // but still take their steps, so a small frame (a preview) runs as long as the travel
    // says and not a fifth shorter.
    const std::int32_t n = std::max(0, std::min(length, place + size) - place);
    MovingPart part(fx);
    for (std::int32_t at = 0;; at += p) {
      const bool last = at > place;
      if (last || fx.StepShown(kDelay)) travel.Show(part, {std::min(at, place), n, place}, true);
      if (!fx.EndStep(kDelay)) return;
      if (last) break;
    }
  }
}
