#pragma once
// The Band family: the frame is revealed behind a front of bands (columns or rows) whose ends
// jump by a fresh random amount at every step. Each routine takes the band width in args.a.

#include "transitions/EffectCatalogue.h"

void BandDown(CTransitionEffects& fx, const EffectArgs& args);
void BandUp(CTransitionEffects& fx, const EffectArgs& args);
void BandLeft(CTransitionEffects& fx, const EffectArgs& args);
void BandRight(CTransitionEffects& fx, const EffectArgs& args);
void BandFromLeftTop(CTransitionEffects& fx, const EffectArgs& args);
void BandFromLeftBottom(CTransitionEffects& fx, const EffectArgs& args);
void BandFromRightTop(CTransitionEffects& fx, const EffectArgs& args);
void BandFromRightBottom(CTransitionEffects& fx, const EffectArgs& args);
void BandFromCenter(CTransitionEffects& fx, const EffectArgs& args);
void BandToCenter(CTransitionEffects& fx, const EffectArgs& args);
