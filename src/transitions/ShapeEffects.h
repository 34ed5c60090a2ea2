#pragma once
// The Shape family: the frame shows through a shape that grows, shrinks or sweeps.

#include "transitions/EffectCatalogue.h"
