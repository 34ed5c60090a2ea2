#pragma once
// The Shape family: the frame shows through a shape that grows, shrinks or sweeps about a
// pivot. Every step builds the shape's region in frame coordinates.
//
// Args, per routine:
//   CircleSweep  a = pivot (Pivot::k...), b = start phase (0..3), c = end phase (1..3, or
//                ShapeArgs::kSweepDone: the end of the fourth phase)
//   CrossWipe    a = kGrow (a cross from the centre) or kShrink (the frame minus a cross)
//   DiamondWipe  a = kGrow or kShrink, as for the cross
//   EllipseWipe  a = kGrow, kShrink, or kRandomCentre (a circle about a random point)
//   FanWipe      a = kClockwise or kAnticlockwise

#include <cstdint>

#include "gfx/Region.h"
#include "transitions/EffectCatalogue.h"

// The circle sweep's pivot.
struct Pivot {
  static constexpr std::int32_t kLeftBottom = 0;
  static constexpr std::int32_t kLeftTop = 1;
  static constexpr std::int32_t kRightBottom = 2;
  static constexpr std::int32_t kRightTop = 3;
  static constexpr std::int32_t kCentre = 4;
  static constexpr std::int32_t kRandom = 5;
};

struct ShapeArgs {
  // The circle sweep's end phase that stands for the end of the fourth phase.
  static constexpr std::int32_t kSweepDone = 4;
  // Shapes that open from the centre or close towards it.
  static constexpr std::int32_t kGrow = 0;
  static constexpr std::int32_t kShrink = 1;
  static constexpr std::int32_t kRandomCentre = 2;
  // The fan's turn, as seen on the screen.
  static constexpr std::int32_t kClockwise = 0;
  static constexpr std::int32_t kAnticlockwise = 1;
};

// A polygon whose moving point runs anticlockwise round the frame's edge, 2 pixels a step.
void CircleSweep(CTransitionEffects& fx, const EffectArgs& args);
// Two bars through the centre, one pixel wider each step.
void CrossWipe(CTransitionEffects& fx, const EffectArgs& args);
// A diamond about the centre that follows the frame's aspect.
void DiamondWipe(CTransitionEffects& fx, const EffectArgs& args);
// An ellipse that follows the frame's aspect, or a circle about a random centre.
void EllipseWipe(CTransitionEffects& fx, const EffectArgs& args);
// Four blades turning about the centre.
void FanWipe(CTransitionEffects& fx, const EffectArgs& args);

// Shows one region per step while copying only what the step adds. Whatever the previous
// step's region held is on the screen already, so drawing this region minus that one leaves
// the same pixels as drawing it whole. The region wipes step the same way.
class RegionSteps {
 public:
  explicit RegionSteps(CTransitionEffects& fx);

  // The step's region, in frame coordinates; the part outside the frame is dropped.
  void Reveal(gfx::Region region);
  // True once a step's region covered the whole frame: no later region can change a pixel,
  // so the steps that remain need not build theirs.
  bool FrameShown() const { return previous_ == frame_; }
  // Whether the step ending with `delay` needs its region built: not once the frame is
  // shown, and not when no present will show the step unless it is the `last`. The regions
  // grow, so the next one drawn takes in what a skipped one would have shown.
  bool Wanted(std::uint32_t delay, bool last = false) const;
  const gfx::Region& Frame() const { return frame_; }

 private:
  CTransitionEffects& fx_;
  gfx::Region frame_;
  gfx::Region previous_;
};
