#pragma once
// The Band family: the frame is revealed behind a front of bands (columns or rows) whose ends
// jump by a fresh random amount at every step. One routine draws all twenty rows:
//   a = the band width in pixels
//   b = the front (BandFront::k...): which bands follow it and where it comes from
//   c = the delay after each step, in milliseconds

#include <cstdint>

#include "transitions/EffectCatalogue.h"

struct BandFront {
  // Columns whose ends follow a front moving along the frame's height (or, with kRows, a
  // front that grows from a corner).
  static constexpr std::int32_t kColumns = 1;
  // Rows whose ends follow a front moving along the frame's width.
  static constexpr std::int32_t kRows = 2;
  // The front starts at the right edge (and moves left), else at the left.
  static constexpr std::int32_t kFromRight = 4;
  // The front starts at the bottom edge (and moves up), else at the top.
  static constexpr std::int32_t kFromBottom = 8;
  // Rows and columns about a centred rectangle that follows the frame's aspect; it grows,
  // or with kShrink, the frame shows outside it while it shrinks.
  static constexpr std::int32_t kCentre = 16;
  static constexpr std::int32_t kShrink = 32;

  static constexpr std::int32_t kDown = kColumns;
  static constexpr std::int32_t kUp = kColumns | kFromBottom;
  static constexpr std::int32_t kLeft = kRows;
  static constexpr std::int32_t kRight = kRows | kFromRight;
  static constexpr std::int32_t kLeftTop = kRows | kColumns;
  static constexpr std::int32_t kLeftBottom = kRows | kColumns | kFromBottom;
  static constexpr std::int32_t kRightTop = kRows | kColumns | kFromRight;
  static constexpr std::int32_t kRightBottom = kRows | kColumns | kFromRight | kFromBottom;
  static constexpr std::int32_t kFromCentre = kCentre;
  static constexpr std::int32_t kToCentre = kCentre | kShrink;
};

void Band(CTransitionEffects& fx, const EffectArgs& args);
