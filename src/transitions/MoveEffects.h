#pragma once
// Moves and two-bar effects: the frame, or its halves, slide in from the edges.

#include "transitions/EffectCatalogue.h"
