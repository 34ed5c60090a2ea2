#pragma once
// Moves and two-bar effects: the frame, or its halves, slide in from the edges. Instead of
// revealing a part at its own place, a step shows the part that has already entered at the
// edge it enters from, so the picture seems to move in. Every routine runs with its own step
// of 1 or 2 pixels as Speed (the configured speed plays no part), pauses 2 ms after each step
// and leaves nothing to close: its last step shows the whole frame.
//
// Directions of travel are the bits below; a corner move combines a vertical and a
// horizontal one. Arguments per routine:
//   MoveFrame     a: directions the frame travels (one or a corner pair), b: step in pixels.
//   MoveHalvesIn  a: kMoveLeft | kMoveRight (halves side by side) or kMoveUp | kMoveDown
//                 (halves one above the other), b: step.
//   MoveTwoBars   a: direction of the first bar (the left one for kMoveDown/kMoveUp, the top
//                 one for kMoveLeft/kMoveRight; the second bar travels the other way),
//                 b: step, c: 1 to wipe the bars in place instead of moving them.

#include <cstdint>

#include "gfx/Rect.h"
#include "transitions/EffectCatalogue.h"

inline constexpr std::int32_t kMoveDown = 1;
inline constexpr std::int32_t kMoveUp = 2;
inline constexpr std::int32_t kMoveLeft = 4;
inline constexpr std::int32_t kMoveRight = 8;

void MoveFrame(CTransitionEffects& fx, const EffectArgs& args);
void MoveHalvesIn(CTransitionEffects& fx, const EffectArgs& args);
void MoveTwoBars(CTransitionEffects& fx, const EffectArgs& args);

// The vocabulary the moves and the move choreographies are written in.
namespace moves {

// One axis of a copy: `length` pixels of the new frame, from `from` on, show from `at` on.
struct Span {
  std::int32_t at = 0;
  std::int32_t length = 0;
  std::int32_t from = 0;
};

// A piece [first, end) at its own place.
constexpr Span Still(std::int32_t first, std::int32_t end) { return {first, end - first, first}; }

// The piece [first, end) after it has travelled `travel` pixels into view with `heading`
// (+1 towards higher coordinates, -1 towards lower ones): its leading part shows at the edge
// it comes from; from `travel` = end - first on it shows whole at its place.
Span Slid(std::int32_t first, std::int32_t end, int heading, std::int32_t travel);

// The same part of the piece revealed where it belongs (a wipe rather than a move).
Span Wiped(std::int32_t first, std::int32_t end, int heading, std::int32_t travel);

// The span seen from the other end of an axis `length` long.
constexpr Span Mirrored(const Span& span, std::int32_t length) {
  return {length - span.at - span.length, span.length, length - span.from - span.length};
}

// A part of the frame that moves or grows from step to step. It keeps what it showed at its
// last step, so a step draws only what changed: the whole part when it has moved (every
// pixel it covers changes), only the new part when it has grown in place, nothing when it
// stands still.
class MovingPart {
 public:
  explicit MovingPart(CTransitionEffects& fx) : fx_(fx) {}

  // Shows the new frame's block (x.from, y.from, x.length, y.length) at (x.at, y.at), cut to
  // the frame. With `leaveStart`, what the part covered at its last step and covers no more
  // shows the start picture again: a moving part leaves no smear of itself behind.
  void Show(const Span& x, const Span& y, bool leaveStart = false);

 private:
  CTransitionEffects& fx_;
  gfx::Rect shown_;  // frame rectangle the part covers now
  std::int32_t shiftX_ = 0, shiftY_ = 0;
  bool any_ = false;
};

}  // namespace moves
