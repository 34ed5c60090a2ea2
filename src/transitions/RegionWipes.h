#pragma once
// Region wipes: diagonal, multi-cell and wedge wipes through polygon regions.

#include "transitions/EffectCatalogue.h"
