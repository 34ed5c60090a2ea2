#include "transitions/EffectCatalogue.h"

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
    {20, "Block from center", EffectFamily::Tile, Block, {0}, kNone},
    {21, "Block to center", EffectFamily::Tile, Block, {1}, kNone},
    {22, "Center(Diffuse)", EffectFamily::Tile, CenterDiffuse, {}, kAlways},
    {23, "Center(Envelop)", EffectFamily::Tile, CenterEnvelop, {}, kAlways},
    {24, "Checkerboard down", EffectFamily::Tile, Checkerboard, {0, 0, 0}, kNone},
    {25, "Checkerboard down rebound", EffectFamily::Tile, Checkerboard, {0, 0, 1}, kNone},
    {26, "Checkerboard left", EffectFamily::Tile, Checkerboard, {1, 0, 0}, kNone},
    {27, "Checkerboard left rebound", EffectFamily::Tile, Checkerboard, {1, 0, 1}, kNone},
    {28, "Checkerboard right", EffectFamily::Tile, Checkerboard, {1, 1, 1}, kNone},
    {29, "Checkerboard right rebound", EffectFamily::Tile, Checkerboard, {1, 1, 0}, kNone},
    {30, "Checkerboard up", EffectFamily::Tile, Checkerboard, {0, 1, 1}, kNone},
    {31, "Checkerboard up rebound", EffectFamily::Tile, Checkerboard, {0, 1, 0}, kNone},
    {32, "Circle left-bottom", EffectFamily::Shape, CircleSweep, {Pivot::kLeftBottom, 0, 2}, kLast},
    {33, "Circle left-top", EffectFamily::Shape, CircleSweep,
     {Pivot::kLeftTop, 0, ShapeArgs::kSweepDone}, kLast},
    {34, "Circle right-bottom", EffectFamily::Shape, CircleSweep, {Pivot::kRightBottom, 0, 3}, kLast},
    {35, "Circle right-top", EffectFamily::Shape, CircleSweep,
     {Pivot::kRightTop, 1, ShapeArgs::kSweepDone}, kLast},
    {36, "Circle(Center)", EffectFamily::Shape, CircleSweep,
     {Pivot::kCentre, 0, ShapeArgs::kSweepDone}, kLast},
    {37, "Circle(Random)", EffectFamily::Shape, CircleSweep,
     {Pivot::kRandom, 0, ShapeArgs::kSweepDone}, kLast},
    {38, "Cross wipe from center", EffectFamily::Shape, CrossWipe, {ShapeArgs::kGrow}, kAlways},
    {39, "Cross wipe to center", EffectFamily::Shape, CrossWipe, {ShapeArgs::kShrink}, kAlways},
    {40, "Diamond from center", EffectFamily::Shape, DiamondWipe, {ShapeArgs::kGrow}, kAlways},
    {41, "Diamond to center", EffectFamily::Shape, DiamondWipe, {ShapeArgs::kShrink}, kAlways},
    {42, "Ellipse from center", EffectFamily::Shape, EllipseWipe, {ShapeArgs::kGrow}, kAlways},
    {43, "Ellipse to center", EffectFamily::Shape, EllipseWipe, {ShapeArgs::kShrink}, kAlways},
    {44, "Ellipse(Random)", EffectFamily::Shape, EllipseWipe, {ShapeArgs::kRandomCentre}, kAlways},
    {45, "Fan wipe", EffectFamily::Shape, FanWipe, {ShapeArgs::kClockwise}, kLast},
    {46, "Fan wipe(Anticlockwise)", EffectFamily::Shape, FanWipe, {ShapeArgs::kAnticlockwise}, kLast},
    {47, "Increase show", EffectFamily::Tile, IncreaseShow, {}, kAlways},
    {48, "Line down", EffectFamily::Line, LinePasses, {LineArgs::kDown, 0, 10}, kNone},
    {49, "Line down rebound", EffectFamily::Line, LinePasses, {LineArgs::kDown, 1, 10}, kNone},
    {50, "Line left", EffectFamily::Line, LinePasses, {LineArgs::kLeft, 0, 5}, kNone},
    {51, "Line left rebound", EffectFamily::Line, LinePasses, {LineArgs::kLeft, 1, 5}, kNone},
    {52, "Line right", EffectFamily::Line, LinePasses, {LineArgs::kRight, 0, 5}, kNone},
    {53, "Line right rebound", EffectFamily::Line, LinePasses, {LineArgs::kRight, 1, 5}, kNone},
    {54, "Line up", EffectFamily::Line, LinePasses, {LineArgs::kUp, 0, 5}, kNone},
    {55, "Line up rebound", EffectFamily::Line, LinePasses, {LineArgs::kUp, 1, 5}, kNone},
    {56, "Lines(Horizontal)", EffectFamily::Line, RandomLines, {LineArgs::kRows}, kNone},
    {57, "Lines(Vertical)", EffectFamily::Line, RandomLines, {LineArgs::kColumns}, kNone},
    {58, "Mosaic", EffectFamily::Tile, Mosaic, {}, kNone},
    {59, "Move down", EffectFamily::Move, MoveFrame, {kMoveDown, 1}, kNone},
    {60, "Move down 1", EffectFamily::MoveChoreography, MoveHalvesFollowing, {kMoveDown, 1, 1000}, kNone},
    {61, "Move down 2", EffectFamily::MoveChoreography, MoveHalvesMeeting, {kMoveDown, 1, 0}, kNone},
    {62, "Move down 3", EffectFamily::MoveChoreography, CarryHalfThenEmerge, {kMoveDown, 1, 0}, kNone},
    {63, "Move down 4", EffectFamily::MoveChoreography, CarryHalfThenFollow, {kMoveDown, 1, 0}, kNone},
    {64, "Move down 5", EffectFamily::MoveChoreography, MoveStrips, {kMoveDown, 1}, kNone},
    {65, "Move from bottom left", EffectFamily::Move, MoveFrame, {kMoveUp | kMoveRight, 1}, kNone},
    {66, "Move from bottom right", EffectFamily::Move, MoveFrame, {kMoveUp | kMoveLeft, 2}, kNone},
    {67, "Move from top left", EffectFamily::Move, MoveFrame, {kMoveDown | kMoveRight, 2}, kNone},
    {68, "Move from top right", EffectFamily::Move, MoveFrame, {kMoveDown | kMoveLeft, 2}, kNone},
    {69, "Move left", EffectFamily::Move, MoveFrame, {kMoveLeft, 2}, kNone},
    {70, "Move left 1", EffectFamily::MoveChoreography, MoveHalvesFollowing, {kMoveLeft, 2, 1000}, kNone},
    {71, "Move left 2", EffectFamily::MoveChoreography, MoveHalvesMeeting, {kMoveLeft, 1, 0}, kNone},
    {72, "Move left 3", EffectFamily::MoveChoreography, CarryHalfThenEmerge, {kMoveLeft, 1, 0}, kNone},
    {73, "Move left 4", EffectFamily::MoveChoreography, CarryHalfThenFollow, {kMoveLeft, 2, 0}, kNone},
    {74, "Move left 5", EffectFamily::MoveChoreography, MoveStrips, {kMoveLeft, 2}, kNone},
    {75, "Move left right", EffectFamily::Move, MoveHalvesIn, {kMoveLeft | kMoveRight, 2}, kNone},
    {76, "Move right", EffectFamily::Move, MoveFrame, {kMoveRight, 2}, kNone},
    {77, "Move right 1", EffectFamily::MoveChoreography, MoveHalvesFollowing, {kMoveRight, 2, 1000}, kNone},
    {78, "Move right 2", EffectFamily::MoveChoreography, MoveHalvesMeeting, {kMoveRight, 2, 800}, kNone},
    {79, "Move right 3", EffectFamily::MoveChoreography, CarryHalfThenEmerge, {kMoveRight, 2, 1000}, kNone},
    {80, "Move right 4", EffectFamily::MoveChoreography, CarryHalfThenFollow, {kMoveRight, 2, 1000}, kNone},
    {81, "Move right 5", EffectFamily::MoveChoreography, MoveStrips, {kMoveRight, 2}, kNone},
    {82, "Move up", EffectFamily::Move, MoveFrame, {kMoveUp, 2}, kNone},
    {83, "Move up 1", EffectFamily::MoveChoreography, MoveHalvesFollowing, {kMoveUp, 2, 1000}, kNone},
    {84, "Move up 2", EffectFamily::MoveChoreography, MoveHalvesMeeting, {kMoveUp, 2, 1000}, kNone},
    {85, "Move up 3", EffectFamily::MoveChoreography, CarryHalfThenEmerge, {kMoveUp, 2, 1000}, kNone},
    {86, "Move up 4", EffectFamily::MoveChoreography, CarryHalfThenFollow, {kMoveUp, 2, 1000}, kNone},
    {87, "Move up 5", EffectFamily::MoveChoreography, MoveStrips, {kMoveUp, 2}, kNone},
    {88, "Move up down", EffectFamily::Move, MoveHalvesIn, {kMoveUp | kMoveDown, 2}, kNone},
    {89, "Multi-Box from center", EffectFamily::Tile, MultiBoxFromCenter, {}, kAlways},
    {90, "Multi-Box to center", EffectFamily::Tile, MultiBoxToCenter, {}, kAlways},
    {91, "Multi-Wipe from bottom-left", EffectFamily::RegionWipe, MultiWipe, {Corner::kLeftBottom}, kAlways},
    {92, "Multi-Wipe from bottom-right", EffectFamily::RegionWipe, MultiWipe,
     {Corner::kRightBottom}, kAlways},
    {93, "Multi-Wipe from left-top", EffectFamily::RegionWipe, MultiWipe, {Corner::kLeftTop}, kAlways},
    {94, "Multi-Wipe from right-top", EffectFamily::RegionWipe, MultiWipe, {Corner::kRightTop}, kAlways},
    {95, "Rain down", EffectFamily::RainRoll, Rain, {RainRollArgs::kDown, 1}, kAlways},
    {96, "Rain left", EffectFamily::RainRoll, Rain, {RainRollArgs::kLeft, 0}, kAlways},
    {97, "Rain right", EffectFamily::RainRoll, Rain, {RainRollArgs::kRight, 0}, kAlways},
    {98, "Rain up", EffectFamily::RainRoll, Rain, {RainRollArgs::kUp, 0}, kAlways},
    {99, "Random crossLines", EffectFamily::Line, RandomCrossLines, {}, kNone},
    {100, "Roll down", EffectFamily::RainRoll, Roll, {RainRollArgs::kDown}, kAlways},
    {101, "Roll left", EffectFamily::RainRoll, Roll, {RainRollArgs::kLeft, 1}, kAlways},
    {102, "Roll right", EffectFamily::RainRoll, Roll, {RainRollArgs::kRight}, kAlways},
    {103, "Roll up", EffectFamily::RainRoll, Roll, {RainRollArgs::kUp, 0}, kAlways},
    {104, "Scan down", EffectFamily::Line, ScanForward, {LineArgs::kRows, 2, 2}, kNone},
    {105, "Scan left", EffectFamily::Line, ScanBackward, {LineArgs::kColumns, 1, 5}, kNone},
    {106, "Scan right", EffectFamily::Line, ScanForward, {LineArgs::kColumns, 0, 5}, kNone},
    {107, "Scan to center(Horizontal)", EffectFamily::Line, ScanToCenter, {LineArgs::kRows}, kAlways},
    {108, "Scan to center(Vertical)", EffectFamily::Line, ScanToCenter, {LineArgs::kColumns}, kAlways},
    {109, "Scan to edge(Horizontal)", EffectFamily::Line, ScanToEdge, {LineArgs::kRows}, kAlways},
    {110, "Scan to edge(Vertical)", EffectFamily::Line, ScanToEdge, {LineArgs::kColumns}, kAlways},
    {111, "Scan up", EffectFamily::Line, ScanBackward, {LineArgs::kRows, 2, 5}, kAlways},
    {112, "Show from bottom-left", EffectFamily::RainRoll, ShowFromCorner, {0, 1}, kAlways},
    {113, "Show from bottom-right", EffectFamily::RainRoll, ShowFromCorner, {1, 1}, kAlways},
    {114, "Show from top-left", EffectFamily::RainRoll, ShowFromCorner, {0, 0}, kAlways},
    {115, "Show from top-right", EffectFamily::RainRoll, ShowFromCorner, {1, 0}, kAlways},
    {116, "Show left-right", EffectFamily::RainRoll, ShowCombs, {RainRollArgs::kColumns, 1}, kAlways},
    {117, "Show up-dwon", EffectFamily::RainRoll, ShowCombs, {RainRollArgs::kRows, 2}, kAlways},
    {118, "Shutter(Horizontal)", EffectFamily::Line, ShutterHorizontal, {}, kAlways},
    {119, "Shutter(Vertical)", EffectFamily::Line, ShutterVertical, {}, kAlways},
    {120, "Stretch from bottom", EffectFamily::Stretch, StretchFromEdge, {0, 1}, kAlways},
    {121, "Stretch from bottom-left", EffectFamily::Stretch, StretchFromCorner, {0, 1}, kAlways},
    {122, "Stretch from bottom-right", EffectFamily::Stretch, StretchFromCorner, {1, 1}, kAlways},
    {123, "Stretch from center", EffectFamily::Stretch, StretchFromCenter, {}, kAlways},
    {124, "Stretch from left", EffectFamily::Stretch, StretchFromEdge, {1, 0}, kAlways},
    {125, "Stretch from right", EffectFamily::Stretch, StretchFromEdge, {1, 1, 2}, kAlways},
    {126, "Stretch from top", EffectFamily::Stretch, StretchFromEdge, {0, 0}, kAlways},
    {127, "Stretch from top-left", EffectFamily::Stretch, StretchFromCorner, {0, 0}, kAlways},
    {128, "Stretch from top-right", EffectFamily::Stretch, StretchFromCorner, {1, 0}, kAlways},
    {129, "Sweep down", EffectFamily::RainRoll, Sweep, {RainRollArgs::kDown}, kAlways},
    {130, "Sweep left", EffectFamily::RainRoll, Sweep, {RainRollArgs::kLeft}, kAlways},
    {131, "Sweep right", EffectFamily::RainRoll, Sweep, {RainRollArgs::kRight}, kAlways},
    {132, "Sweep up", EffectFamily::RainRoll, Sweep, {RainRollArgs::kUp}, kAlways},
    {133, "Tow bar move down", EffectFamily::Move, MoveTwoBars, {kMoveDown, 2, 0}, kNone},
    {134, "Tow bar move up", EffectFamily::Move, MoveTwoBars, {kMoveUp, 2, 0}, kNone},
    {135, "Tow bar wipe down", EffectFamily::Move, MoveTwoBars, {kMoveDown, 2, 1}, kNone},
    {136, "Tow bar wipe up", EffectFamily::Move, MoveTwoBars, {kMoveUp, 2, 1}, kNone},
    {137, "Two bar move left", EffectFamily::Move, MoveTwoBars, {kMoveLeft, 2, 0}, kNone},
    {138, "Two bar move right", EffectFamily::Move, MoveTwoBars, {kMoveRight, 2, 0}, kNone},
    {139, "Two bar wipe left", EffectFamily::Move, MoveTwoBars, {kMoveLeft, 2, 1}, kNone},
    {140, "Two bar wipe right", EffectFamily::Move, MoveTwoBars, {kMoveRight, 2, 1}, kNone},
    {141, "Wedge wipe down", EffectFamily::RegionWipe, WedgeWipe, {RegionWipeArgs::kFromTop}, kAlways},
    {142, "Wedge wipe left", EffectFamily::RegionWipe, WedgeWipe, {RegionWipeArgs::kFromRight}, kAlways},
    {143, "Wedge wipe right", EffectFamily::RegionWipe, WedgeWipe, {RegionWipeArgs::kFromLeft}, kAlways},
    {144, "Wedge wipe up", EffectFamily::RegionWipe, WedgeWipe, {RegionWipeArgs::kFromBottom}, kAlways},
    {145, "Window blind down", EffectFamily::Line, WindowBlind, {LineArgs::kRows, 0}, kNone},
    {146, "Window blind left", EffectFamily::Line, WindowBlind, {LineArgs::kColumns, 1}, kNone},
    {147, "Window blind right", EffectFamily::Line, WindowBlind, {LineArgs::kColumns, 0}, kNone},
    {148, "Window blind up", EffectFamily::Line, WindowBlind, {LineArgs::kRows, 1}, kNone},
    {149, "Wipe from left-bottom", EffectFamily::RegionWipe, DiagonalWipe, {Corner::kLeftBottom}, kAlways},
    {150, "Wipe from left-top", EffectFamily::RegionWipe, DiagonalWipe, {Corner::kLeftTop}, kAlways},
    {151, "Wipe from left-top/right-bottom", EffectFamily::RegionWipe, DiagonalWipe,
     {Corner::kLeftTop | Corner::kRightBottom}, kAlways},
    {152, "Wipe from right-bottom", EffectFamily::RegionWipe, DiagonalWipe, {Corner::kRightBottom}, kAlways},
    {153, "Wipe from right-top", EffectFamily::RegionWipe, DiagonalWipe, {Corner::kRightTop}, kAlways},
    {154, "Wipe from right-top/left-bottom", EffectFamily::RegionWipe, DiagonalWipe,
     {Corner::kRightTop | Corner::kLeftBottom}, kAlways},
    {155, "Wipe to left-top/right-bottom", EffectFamily::RegionWipe, DiagonalWipe,
     {Corner::kLeftTop | Corner::kRightBottom, RegionWipeArgs::kToCorners}, kAlways},
    {156, "Wipe to right-top/left-bottom", EffectFamily::RegionWipe, DiagonalWipe,
     {Corner::kRightTop | Corner::kLeftBottom, RegionWipeArgs::kToCorners}, kAlways},
    {157, "Zig-zag down", EffectFamily::Tile, ZigZag, {0, 0}, kAlways},
    {158, "Zig-zag left", EffectFamily::Tile, ZigZag, {1, 1}, kAlways},
    {159, "Zig-zag right", EffectFamily::Tile, ZigZag, {1, 0}, kAlways},
    {160, "Zig-zag up", EffectFamily::Tile, ZigZag, {0, 1}, kAlways},
};

constexpr bool RowsInIndexOrder() {
  for (int i = 0; i < kEffectCount; ++i) {
    if (kEffects[i].index != i) return false;
  }
  return true;
}
static_assert(RowsInIndexOrder(), "each catalogue row sits at its own index");

constexpr bool EveryRowHasARoutine() {
  for (const EffectRow& row : kEffects) {
    if (row.routine == nullptr) return false;
  }
  return true;
}
static_assert(EveryRowHasARoutine(), "each index runs its own routine");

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
  row->routine(fx, row->args);
  if (row->close == EffectClose::Always || (row->close == EffectClose::Last && !fx.Stopped()))
    fx.ShowAtOnce();
}
