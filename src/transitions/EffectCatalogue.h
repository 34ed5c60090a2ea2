#pragma once
// The 161 transition effects by index: the stored name the settings dialog lists, and the
// routine with its parameters that the engine runs.

#include <cstdint>

class CTransitionEffects;

inline constexpr int kEffectCount = 161;

// The parameters of one catalogue row, read by the routine as its family defines them
// (the Band routine takes the band width in `a`).
struct EffectArgs {
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
};

using EffectRoutine = void (*)(CTransitionEffects& fx, const EffectArgs& args);

// How an effect ends: with nothing more; with the whole frame after its steps, also after an
// early stop (Always); or with the whole frame as its last regular step, which an early stop
// skips (Last). The dispatcher makes these copies, the routines do not.
enum class EffectClose : std::uint8_t { None, Always, Last };

// The families the routines come in; one source file each.
enum class EffectFamily : std::uint8_t {
  Band,
  Tile,
  Shape,
  RegionWipe,
  Line,
  Move,
  MoveChoreography,
  RainRoll,
  Stretch,
};
inline constexpr int kFamilyCount = 9;

struct EffectRow {
  int index;
  const char* name;
  EffectFamily family;
  EffectRoutine routine;
  EffectArgs args;
  EffectClose close;
};

// The row of an index 0..160; null outside.
const EffectRow* FindEffect(int index);
// The stored name of an index 0..160; null outside.
const char* EffectName(int index);
// A short name of a family, such as "tiles", for reports and file names.
const char* FamilyName(EffectFamily family);

// Runs the effect of `index` on a prepared engine: -1 shows the frame at once, 0..160 run
// their row, and any other index leaves the start picture on the window.
void RunEffect(CTransitionEffects& fx, int index);
