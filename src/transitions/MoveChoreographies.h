#pragma once
// Move choreographies: the frame comes in as two halves or as twenty strips, one piece after
// the other, each sliding along the member's direction of travel. The half at the edge the
// travel starts from is the near half, the other the far half; the half that goes first is
// floor(length / 2) long and the other half is the rest. A carried piece crosses the frame
// and the start picture shows again behind it. Every routine runs with its step as Speed,
// pauses 2 ms after each step and leaves nothing to close.
//
// Arguments of every routine: a: the direction of travel (kMoveDown, kMoveUp, kMoveLeft or
// kMoveRight, MoveEffects.h); b: the step in pixels; c: a pause in milliseconds made once,
// at the start of the step in which the first half passes its place (0: none; the strips
// take none).

#include "transitions/EffectCatalogue.h"
#include "transitions/MoveEffects.h"

// The near half slides in from the starting edge; the far half follows it the same way,
// emerging from the middle line.
void MoveHalvesFollowing(CTransitionEffects& fx, const EffectArgs& args);
// The near half slides in from the starting edge; the far half slides in from the far edge,
// the other way.
void MoveHalvesMeeting(CTransitionEffects& fx, const EffectArgs& args);
// The far half enters at the starting edge and is carried across to its place; the near
// half then emerges from the middle line, back towards the starting edge.
void CarryHalfThenEmerge(CTransitionEffects& fx, const EffectArgs& args);
// The far half enters at the starting edge and is carried across to its place; the near
// half then slides in from the starting edge behind it.
void CarryHalfThenFollow(CTransitionEffects& fx, const EffectArgs& args);
// Twenty strips across the travel, each floor(length / 20) + 1 long, counted from the starting
// edge: one after the other, the farthest first, each appears at the starting edge and is
// carried to its place. The far edge cuts the strips that reach past it; a strip wholly past
// it shows nothing, yet takes its steps.
void MoveStrips(CTransitionEffects& fx, const EffectArgs& args);
