#pragma once
// The Stretch family: the whole frame squeezed into a growing rectangle.

#include "transitions/EffectCatalogue.h"
