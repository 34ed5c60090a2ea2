#pragma once
// Rain, roll, show and sweep: the frame enters from a side behind a visible leading edge.
// Every member ends with the whole frame, which the dispatcher copies after the routine (also
// after an early stop). Only Rain steps by the configured speed; Roll runs with Speed 1 and
// Show with Speed 2, and both put the request's speed back when they end.
//
// Args, per routine (sides and axes as in effects::LineSides):
//   Rain            a = side the front moves to (kDown .. kUp), b = 1 to stretch in halftone
//   Roll            a = side; b = the last front of the members that count down (left, up)
//   ShowFromCorner  a = 1 when anchored at the right edge, b = 1 when anchored at the bottom
//   ShowCombs       a = axis (kColumns: left-right, kRows: up-down), b = combs' advance per step
//   Sweep           a = side

#include <cstdint>

#include "transitions/EffectCatalogue.h"
#include "transitions/EffectGeometry.h"

using RainRollArgs = effects::LineSides;

// The strip at the front, Speed lines deep, stretched over the rest of the frame.
void Rain(CTransitionEffects& fx, const EffectArgs& args);
// One line per step, with the 30 lines beyond the front mirrored as if rolled up.
void Roll(CTransitionEffects& fx, const EffectArgs& args);
// A rectangle of the frame's aspect growing from a corner.
void ShowFromCorner(CTransitionEffects& fx, const EffectArgs& args);
// Even lines slide in from one edge and odd lines from the other, until they meet.
void ShowCombs(CTransitionEffects& fx, const EffectArgs& args);
// A soft edge of 20 tapering strips moving 20 pixels per step.
void Sweep(CTransitionEffects& fx, const EffectArgs& args);
