#pragma once
// The Tile family: a fixed grid or set of boxes revealed piece by piece.

#include "transitions/EffectCatalogue.h"
