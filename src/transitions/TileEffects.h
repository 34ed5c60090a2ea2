#pragma once
// The Tile family: a fixed grid or set of boxes revealed piece by piece. None of them follows
// the configured speed; their step counts come from the grid.
//
// Parameters in the catalogue rows:
//   Block         a = 0: the 8 x 8 spiral from the centre outwards; 1: the same spiral reversed.
//   Checkerboard  a = 0: a step takes a row of the 20 x 20 grid; 1: a column.
//                 b = 1: the first pass runs backwards (bottom to top, or right to left).
//                 c = 1: the second pass runs backwards.
//   ZigZag        a = 0: rows of the 20 x 20 grid; 1: columns.
//                 b = 1: the rows or columns are taken backwards (bottom to top, right to left).
//   The others take no parameters.

#include "transitions/EffectCatalogue.h"

void Block(CTransitionEffects& fx, const EffectArgs& args);
void CenterDiffuse(CTransitionEffects& fx, const EffectArgs& args);
void CenterEnvelop(CTransitionEffects& fx, const EffectArgs& args);
void Checkerboard(CTransitionEffects& fx, const EffectArgs& args);
void IncreaseShow(CTransitionEffects& fx, const EffectArgs& args);
void Mosaic(CTransitionEffects& fx, const EffectArgs& args);
void MultiBoxFromCenter(CTransitionEffects& fx, const EffectArgs& args);
void MultiBoxToCenter(CTransitionEffects& fx, const EffectArgs& args);
void ZigZag(CTransitionEffects& fx, const EffectArgs& args);
