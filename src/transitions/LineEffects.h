#pragma once
// The Line family: thin lines and strips in passes, in random order, scans, shutters, blinds.
//
// Lines run across the whole frame: a row line at y is (0, y, Width, 2), a column line at x is
// (x, 0, 2, Height). None of these effects steps by the configured speed; those that draw
// 2-pixel lines run with Speed 2 (Scan left, with its 1-pixel columns, with Speed 1) and put the
// request's speed back when they end.
//
// Args, per routine:
//   LinePasses         a = side the lines start from (kDown .. kUp), b = 1 for the rebound
//                      member (pass 2 runs back), c = delay
//   RandomLines        a = axis (kRows, kColumns)
//   RandomCrossLines   none
//   ScanForward        a = axis, b = how far past the far edge the strips run, c = delay
//   ScanBackward       a = axis, b = line width (1 or 2), c = delay
//   ScanToCenter       a = axis
//   ScanToEdge         a = axis
//   ShutterHorizontal, ShutterVertical   none
//   WindowBlind        a = axis, b = 1 when the phases run from 19 down to 0

#include <cstdint>

#include "transitions/EffectCatalogue.h"
#include "transitions/EffectGeometry.h"

using LineArgs = effects::LineSides;

// Two interleaved passes of 2-pixel lines 4 pixels apart, one line per step.
void LinePasses(CTransitionEffects& fx, const EffectArgs& args);
// Every 2-pixel line once, in random order.
void RandomLines(CTransitionEffects& fx, const EffectArgs& args);
// Every 2-pixel column once in random order, each with a random row line.
void RandomCrossLines(CTransitionEffects& fx, const EffectArgs& args);
// One line per step from the top or left edge onwards.
void ScanForward(CTransitionEffects& fx, const EffectArgs& args);
// One line per step from the bottom or right edge backwards.
void ScanBackward(CTransitionEffects& fx, const EffectArgs& args);
// Two 2-pixel lines per step, from both edges to the centre.
void ScanToCenter(CTransitionEffects& fx, const EffectArgs& args);
// Two 2-pixel lines per step, from the centre to both edges.
void ScanToEdge(CTransitionEffects& fx, const EffectArgs& args);
// Strips of about 10 rows that open alternately from the left and from the right.
void ShutterHorizontal(CTransitionEffects& fx, const EffectArgs& args);
// Strips of about 10 columns that open alternately from the top and from the bottom.
void ShutterVertical(CTransitionEffects& fx, const EffectArgs& args);
// 20 phases; phase p shows every 1-pixel line at p, p + 20, p + 40, ...
void WindowBlind(CTransitionEffects& fx, const EffectArgs& args);
