#pragma once
// Move choreographies: halves or strips enter one after the other.

#include "transitions/EffectCatalogue.h"
