#pragma once
// Region wipes: diagonal, multi-cell and wedge wipes through polygon regions. None follows
// the configured speed: each runs with Speed 2, its step in pixels, and puts the request's
// speed back when it ends.
//
// Args, per routine:
//   DiagonalWipe  a = the corners the triangles grow from (Corner bits, one or two of them),
//                 b = RegionWipeArgs::kFromCorners, or kToCorners for the frame minus
//                 triangles that shrink into those corners
//   MultiWipe     a = the corner of every grid cell the wipe starts from (one Corner bit)
//   WedgeWipe     a = the edge the wedge opens from: kFromTop (wipe down), kFromRight (wipe
//                 left), kFromLeft (wipe right), kFromBottom (wipe up)

#include <cstdint>

#include "transitions/EffectCatalogue.h"

// Frame or cell corners, as bits.
struct Corner {
  static constexpr std::int32_t kLeftTop = 1;
  static constexpr std::int32_t kRightTop = 2;
  static constexpr std::int32_t kLeftBottom = 4;
  static constexpr std::int32_t kRightBottom = 8;
};

struct RegionWipeArgs {
  static constexpr std::int32_t kFromCorners = 0;
  static constexpr std::int32_t kToCorners = 1;

  static constexpr std::int32_t kFromTop = 0;
  static constexpr std::int32_t kFromRight = 1;
  static constexpr std::int32_t kFromLeft = 2;
  static constexpr std::int32_t kFromBottom = 3;
};

// Right triangles at frame corners whose hypotenuse sweeps across the frame.
void DiagonalWipe(CTransitionEffects& fx, const EffectArgs& args);
// The diagonal wipe in each cell of a 10 x 10 grid at once.
void MultiWipe(CTransitionEffects& fx, const EffectArgs& args);
// A wedge about the centre that opens from one edge, sweeps across and closes at the other.
void WedgeWipe(CTransitionEffects& fx, const EffectArgs& args);
