#pragma once
// The Stretch family: the whole frame squeezed into a growing rectangle.
//
// Parameters in the catalogue rows:
//   StretchFromEdge    a = 0: the rectangle grows in height; 1: in width.
//                      b = 1: it hangs on the far edge (bottom or right); 0: on the near one.
//                      c = the growth per step in pixels; 0 follows the configured speed.
//   StretchFromCorner  a = 1: the rectangle keeps to the right edge; 0: to the left one.
//                      b = 1: it keeps to the bottom edge; 0: to the top one.
//   StretchFromCenter  no parameters.

#include "transitions/EffectCatalogue.h"

void StretchFromEdge(CTransitionEffects& fx, const EffectArgs& args);
void StretchFromCorner(CTransitionEffects& fx, const EffectArgs& args);
void StretchFromCenter(CTransitionEffects& fx, const EffectArgs& args);
