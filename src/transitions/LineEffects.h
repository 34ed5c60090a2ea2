#pragma once
// The Line family: thin lines and strips in passes, in random order, scans, shutters, blinds.

#include "transitions/EffectCatalogue.h"
