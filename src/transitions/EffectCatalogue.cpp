#include "transitions/EffectCatalogue.h"

#include "app/FileLog.h"
#include "transitions/BandEffects.h"
#include "transitions/LineEffects.h"
#include "transitions/MoveChoreographies.h"
#include "transitions/MoveEffects.h"
#include "transitions/RainRollEffects.h"
#include "transitions/RegionWipes.h"
#include "transitions/ShapeEffects.h"
#include "transitions/StretchEffects.h"
#include "transitions/TileEffects.h"
#include "transitions/TransitionEffects.h"

namespace {

constexpr EffectClose kNone = EffectClose::None;
constexpr EffectClose kAlways = EffectClose::Always;
constexpr EffectClose kLast = EffectClose::Last;

// Index, stored name (spelling and all), routine, parameters, close. The order is the
// stored lists' numbering: a row never moves.
constexpr EffectRow kEffects[kEffectCount] = {
    {0, "Band down large", EffectFamily::Band, BandDown, {20}, kNone},
    {1, "Band down small", EffectFamily::Band, BandDown, {5}, kNone},
    {2, "Band from center large", EffectFamily::Band, BandFromCenter, {15}, kNone},
    {3, "Band from center small", EffectFamily::Band, BandFromCenter, {5}, kNone},
    {4, "Band from left-bottom large", EffectFamily::Band, BandFromLeftBottom, {15}, kNone},
    {5, "Band from left-bottom small", EffectFamily::Band, BandFromLeftBottom, {5}, kNone},
    {6, "Band from left-top large", EffectFamily::Band, BandFromLeftTop, {15}, kNone},
    {7, "Band from left-top small", EffectFamily::Band, BandFromLeftTop, {5}, kNone},
    {8, "Band from right-bottom large", EffectFamily::Band, BandFromRightBottom, {15}, kNone},
    {9, "Band from right-bottom small", EffectFamily::Band, BandFromRightBottom, {5}, kNone},
    {10, "Band from right-top large", EffectFamily::Band, BandFromRightTop, {15}, kNone},
    {11, "Band from right-top small", EffectFamily::Band, BandFromRightTop, {5}, kNone},
    {12, "Band left large", EffectFamily::Band, BandLeft, {15}, kNone},
    {13, "Band left samll", EffectFamily::Band, BandLeft, {5}, kNone},
    {14, "Band right large", EffectFamily::Band, BandRight, {15}, kNone},
    {15, "Band right small", EffectFamily::Band, BandRight, {5}, kNone},
    {16, "Band to center large", EffectFamily::Band, BandToCenter, {15}, kNone},
    {17, "Band to center small", EffectFamily::Band, BandToCenter, {5}, kNone},
    {18, "Band up large", EffectFamily::Band, BandUp, {15}, kNone},
    {19, "Band up small", EffectFamily::Band, BandUp, {5}, kNone},
    {20, "Block from center", EffectFamily::Tile, nullptr, {}, kNone},
    {21, "Block to center", EffectFamily::Tile, nullptr, {}, kNone},
    {22, "Center(Diffuse)", EffectFamily::Tile, nullptr, {}, kAlways},
    {23, "Center(Envelop)", EffectFamily::Tile, nullptr, {}, kAlways},
    {24, "Checkerboard down", EffectFamily::Tile, nullptr, {}, kNone},
    {25, "Checkerboard down rebound", EffectFamily::Tile, nullptr, {}, kNone},
    {26, "Checkerboard left", EffectFamily::Tile, nullptr, {}, kNone},
    {27, "Checkerboard left rebound", EffectFamily::Tile, nullptr, {}, kNone},
    {28, "Checkerboard right", EffectFamily::Tile, nullptr, {}, kNone},
    {29, "Checkerboard right rebound", EffectFamily::Tile, nullptr, {}, kNone},
    {30, "Checkerboard up", EffectFamily::Tile, nullptr, {}, kNone},
    {31, "Checkerboard up rebound", EffectFamily::Tile, nullptr, {}, kNone},
    {32, "Circle left-bottom", EffectFamily::Shape, nullptr, {}, kLast},
    {33, "Circle left-top", EffectFamily::Shape, nullptr, {}, kLast},
    {34, "Circle right-bottom", EffectFamily::Shape, nullptr, {}, kLast},
    {35, "Circle right-top", EffectFamily::Shape, nullptr, {}, kLast},
    {36, "Circle(Center)", EffectFamily::Shape, nullptr, {}, kLast},
    {37, "Circle(Random)", EffectFamily::Shape, nullptr, {}, kLast},
    {38, "Cross wipe from center", EffectFamily::Shape, nullptr, {}, kAlways},
    {39, "Cross wipe to center", EffectFamily::Shape, nullptr, {}, kAlways},
    {40, "Diamond from center", EffectFamily::Shape, nullptr, {}, kAlways},
    {41, "Diamond to center", EffectFamily::Shape, nullptr, {}, kAlways},
    {42, "Ellipse from center", EffectFamily::Shape, nullptr, {}, kAlways},
    {43, "Ellipse to center", EffectFamily::Shape, nullptr, {}, kAlways},
    {44, "Ellipse(Random)", EffectFamily::Shape, nullptr, {}, kAlways},
    {45, "Fan wipe", EffectFamily::Shape, nullptr, {}, kLast},
    {46, "Fan wipe(Anticlockwise)", EffectFamily::Shape, nullptr, {}, kLast},
    {47, "Increase show", EffectFamily::Tile, nullptr, {}, kAlways},
    {48, "Line down", EffectFamily::Line, nullptr, {}, kNone},
    {49, "Line down rebound", EffectFamily::Line, nullptr, {}, kNone},
    {50, "Line left", EffectFamily::Line, nullptr, {}, kNone},
    {51, "Line left rebound", EffectFamily::Line, nullptr, {}, kNone},
    {52, "Line right", EffectFamily::Line, nullptr, {}, kNone},
    {53, "Line right rebound", EffectFamily::Line, nullptr, {}, kNone},
    {54, "Line up", EffectFamily::Line, nullptr, {}, kNone},
    {55, "Line up rebound", EffectFamily::Line, nullptr, {}, kNone},
    {56, "Lines(Horizontal)", EffectFamily::Line, nullptr, {}, kNone},
    {57, "Lines(Vertical)", EffectFamily::Line, nullptr, {}, kNone},
    {58, "Mosaic", EffectFamily::Tile, nullptr, {}, kNone},
    {59, "Move down", EffectFamily::Move, nullptr, {}, kNone},
    {60, "Move down 1", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {61, "Move down 2", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {62, "Move down 3", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {63, "Move down 4", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {64, "Move down 5", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {65, "Move from bottom left", EffectFamily::Move, nullptr, {}, kNone},
    {66, "Move from bottom right", EffectFamily::Move, nullptr, {}, kNone},
    {67, "Move from top left", EffectFamily::Move, nullptr, {}, kNone},
    {68, "Move from top right", EffectFamily::Move, nullptr, {}, kNone},
    {69, "Move left", EffectFamily::Move, nullptr, {}, kNone},
    {70, "Move left 1", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {71, "Move left 2", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {72, "Move left 3", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {73, "Move left 4", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {74, "Move left 5", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {75, "Move left right", EffectFamily::Move, nullptr, {}, kNone},
    {76, "Move right", EffectFamily::Move, nullptr, {}, kNone},
    {77, "Move right 1", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {78, "Move right 2", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {79, "Move right 3", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {80, "Move right 4", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {81, "Move right 5", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {82, "Move up", EffectFamily::Move, nullptr, {}, kNone},
    {83, "Move up 1", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {84, "Move up 2", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {85, "Move up 3", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {86, "Move up 4", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {87, "Move up 5", EffectFamily::MoveChoreography, nullptr, {}, kNone},
    {88, "Move up down", EffectFamily::Move, nullptr, {}, kNone},
    {89, "Multi-Box from center", EffectFamily::Tile, nullptr, {}, kAlways},
    {90, "Multi-Box to center", EffectFamily::Tile, nullptr, {}, kAlways},
    {91, "Multi-Wipe from bottom-left", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {92, "Multi-Wipe from bottom-right", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {93, "Multi-Wipe from left-top", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {94, "Multi-Wipe from right-top", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {95, "Rain down", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {96, "Rain left", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {97, "Rain right", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {98, "Rain up", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {99, "Random crossLines", EffectFamily::Line, nullptr, {}, kNone},
    {100, "Roll down", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {101, "Roll left", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {102, "Roll right", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {103, "Roll up", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {104, "Scan down", EffectFamily::Line, nullptr, {}, kNone},
    {105, "Scan left", EffectFamily::Line, nullptr, {}, kNone},
    {106, "Scan right", EffectFamily::Line, nullptr, {}, kNone},
    {107, "Scan to center(Horizontal)", EffectFamily::Line, nullptr, {}, kAlways},
    {108, "Scan to center(Vertical)", EffectFamily::Line, nullptr, {}, kAlways},
    {109, "Scan to edge(Horizontal)", EffectFamily::Line, nullptr, {}, kAlways},
    {110, "Scan to edge(Vertical)", EffectFamily::Line, nullptr, {}, kAlways},
    {111, "Scan up", EffectFamily::Line, nullptr, {}, kAlways},
    {112, "Show from bottom-left", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {113, "Show from bottom-right", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {114, "Show from top-left", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {115, "Show from top-right", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {116, "Show left-right", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {117, "Show up-dwon", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {118, "Shutter(Horizontal)", EffectFamily::Line, nullptr, {}, kAlways},
    {119, "Shutter(Vertical)", EffectFamily::Line, nullptr, {}, kAlways},
    {120, "Stretch from bottom", EffectFamily::Stretch, nullptr, {}, kAlways},
    {121, "Stretch from bottom-left", EffectFamily::Stretch, nullptr, {}, kAlways},
    {122, "Stretch from bottom-right", EffectFamily::Stretch, nullptr, {}, kAlways},
    {123, "Stretch from center", EffectFamily::Stretch, nullptr, {}, kAlways},
    {124, "Stretch from left", EffectFamily::Stretch, nullptr, {}, kAlways},
    {125, "Stretch from right", EffectFamily::Stretch, nullptr, {}, kAlways},
    {126, "Stretch from top", EffectFamily::Stretch, nullptr, {}, kAlways},
    {127, "Stretch from top-left", EffectFamily::Stretch, nullptr, {}, kAlways},
    {128, "Stretch from top-right", EffectFamily::Stretch, nullptr, {}, kAlways},
    {129, "Sweep down", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {130, "Sweep left", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {131, "Sweep right", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {132, "Sweep up", EffectFamily::RainRoll, nullptr, {}, kAlways},
    {133, "Tow bar move down", EffectFamily::Move, nullptr, {}, kNone},
    {134, "Tow bar move up", EffectFamily::Move, nullptr, {}, kNone},
    {135, "Tow bar wipe down", EffectFamily::Move, nullptr, {}, kNone},
    {136, "Tow bar wipe up", EffectFamily::Move, nullptr, {}, kNone},
    {137, "Two bar move left", EffectFamily::Move, nullptr, {}, kNone},
    {138, "Two bar move right", EffectFamily::Move, nullptr, {}, kNone},
    {139, "Two bar wipe left", EffectFamily::Move, nullptr, {}, kNone},
    {140, "Two bar wipe right", EffectFamily::Move, nullptr, {}, kNone},
    {141, "Wedge wipe down", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {142, "Wedge wipe left", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {143, "Wedge wipe right", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {144, "Wedge wipe up", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {145, "Window blind down", EffectFamily::Line, nullptr, {}, kNone},
    {146, "Window blind left", EffectFamily::Line, nullptr, {}, kNone},
    {147, "Window blind right", EffectFamily::Line, nullptr, {}, kNone},
    {148, "Window blind up", EffectFamily::Line, nullptr, {}, kNone},
    {149, "Wipe from left-bottom", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {150, "Wipe from left-top", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {151, "Wipe from left-top/right-bottom", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {152, "Wipe from right-bottom", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {153, "Wipe from right-top", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {154, "Wipe from right-top/left-bottom", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {155, "Wipe to left-top/right-bottom", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {156, "Wipe to right-top/left-bottom", EffectFamily::RegionWipe, nullptr, {}, kAlways},
    {157, "Zig-zag down", EffectFamily::Tile, nullptr, {}, kAlways},
    {158, "Zig-zag left", EffectFamily::Tile, nullptr, {}, kAlways},
    {159, "Zig-zag right", EffectFamily::Tile, nullptr, {}, kAlways},
    {160, "Zig-zag up", EffectFamily::Tile, nullptr, {}, kAlways},
};

constexpr bool RowsInIndexOrder() {
  for (int i = 0; i < kEffectCount; ++i) {
    if (kEffects[i].index != i) return false;
  }
  return true;
}
static_assert(RowsInIndexOrder(), "each catalogue row sits at its own index");

}  // namespace

const EffectRow* FindEffect(int index) {
  return index >= 0 && index < kEffectCount ? &kEffects[index] : nullptr;
}

const char* EffectName(int index) {
  const EffectRow* row = FindEffect(index);
  return row != nullptr ? row->name : nullptr;
}

const char* FamilyName(EffectFamily family) {
  switch (family) {
    case EffectFamily::Band: return "bands";
    case EffectFamily::Tile: return "tiles";
    case EffectFamily::Shape: return "shapes";
    case EffectFamily::RegionWipe: return "region-wipes";
    case EffectFamily::Line: return "lines";
    case EffectFamily::Move: return "moves";
    case EffectFamily::MoveChoreography: return "move-choreographies";
    case EffectFamily::RainRoll: return "rain-roll-show-sweep";
    case EffectFamily::Stretch: return "stretch";
  }
  return "unknown";
}

void RunEffect(CTransitionEffects& fx, int index) {
  if (index == -1) {
    fx.ShowAtOnce();
    return;
  }
  const EffectRow* row = FindEffect(index);
  if (row == nullptr) return;
  if (row->routine == nullptr) {
    ZLOG("transition effect index = %d has no routine yet, the frame is shown at once", index);
    fx.ShowAtOnce();
    return;
  }
  row->routine(fx, row->args);
  if (row->close == EffectClose::Always || (row->close == EffectClose::Last && !fx.Stopped()))
    fx.ShowAtOnce();
}
