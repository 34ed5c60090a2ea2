#pragma once
// Rain, roll, show and sweep: the frame enters from a side behind a visible leading edge.

#include "transitions/EffectCatalogue.h"
