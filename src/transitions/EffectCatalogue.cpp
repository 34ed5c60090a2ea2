/*
 * Holds the catalogue of 161 transition effects as one constant table and serves it by index. Each
 * row pairs a position with its stored name, a family, the routine that draws it, that routine's
 * three parameters, and the rule for how the effect ends. Two compile-time checks tie each row to
 * its own position and require a routine in every row, so a lookup can index the array directly.
 * FindEffect bounds-checks an index, and EffectName and RunEffect build on it. RunEffect treats -1
 * on its own, runs the routine of any valid row, and then calls ShowAtOnce when that row's close
 * rule asks for it.
 */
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

// Short aliases for the enumerators the table repeats, so each row fits on one line; they have the
// same values as the enumerators they name.
constexpr EffectClose kNone = EffectClose::None;
constexpr EffectClose kAlways = EffectClose::Always;
constexpr EffectClose kLast = EffectClose::Last;
constexpr EffectFamily kBands = EffectFamily::Band;
constexpr EffectFamily kTiles = EffectFamily::Tile;
constexpr EffectFamily kShapes = EffectFamily::Shape;
constexpr EffectFamily kWipes = EffectFamily::RegionWipe;
constexpr EffectFamily kLines = EffectFamily::Line;
constexpr EffectFamily kMoves = EffectFamily::Move;
constexpr EffectFamily kChoreographies = EffectFamily::MoveChoreography;
constexpr EffectFamily kRainRoll = EffectFamily::RainRoll;
constexpr EffectFamily kStretch = EffectFamily::Stretch;
// Two corner flags joined with bitwise or, so DiagonalWipe gets both corners in its single `a`
// parameter; rows 151 and 155 use this value.
constexpr std::int32_t kLeftTopRightBottom = Corner::kLeftTop | Corner::kRightBottom;
// The other diagonal pair, used by rows 154 and 156.
constexpr std::int32_t kRightTopLeftBottom = Corner::kRightTop | Corner::kLeftBottom;
// Passed as `b` only in rows 155 and 156; every other DiagonalWipe row leaves `b` at its default
// of 0, so those wipes start from the corners instead of moving towards them.
constexpr std::int32_t kToCorners = RegionWipeArgs::kToCorners;

// Index, stored name (spelling and all), family, routine, parameters, close. The order is the
// stored lists' numbering: a row never moves.
constexpr EffectRow kEffects[kEffectCount] = {
    // clang-format off
    {0, "Band down large", kBands, Band, {20, BandFront::kDown, 20}, kNone},
    {1, "Band down small", kBands, Band, {5, BandFront::kDown, 20}, kNone},
    {2, "Band from center large", kBands, Band, {15, BandFront::kFromCentre, 20}, kNone},
    {3, "Band from center small", kBands, Band, {5, BandFront::kFromCentre, 20}, kNone},
    {4, "Band from left-bottom large", kBands, Band, {15, BandFront::kLeftBottom, 10}, kNone},
    {5, "Band from left-bottom small", kBands, Band, {5, BandFront::kLeftBottom, 10}, kNone},
    {6, "Band from left-top large", kBands, Band, {15, BandFront::kLeftTop, 20}, kNone},
    {7, "Band from left-top small", kBands, Band, {5, BandFront::kLeftTop, 20}, kNone},
    {8, "Band from right-bottom large", kBands, Band, {15, BandFront::kRightBottom, 10}, kNone},
    {9, "Band from right-bottom small", kBands, Band, {5, BandFront::kRightBottom, 10}, kNone},
    {10, "Band from right-top large", kBands, Band, {15, BandFront::kRightTop, 10}, kNone},
    {11, "Band from right-top small", kBands, Band, {5, BandFront::kRightTop, 10}, kNone},
    {12, "Band left large", kBands, Band, {15, BandFront::kLeft, 10}, kNone},
    {13, "Band left samll", kBands, Band, {5, BandFront::kLeft, 10}, kNone},
    {14, "Band right large", kBands, Band, {15, BandFront::kRight, 15}, kNone},
    {15, "Band right small", kBands, Band, {5, BandFront::kRight, 15}, kNone},
    {16, "Band to center large", kBands, Band, {15, BandFront::kToCentre, 15}, kNone},
    {17, "Band to center small", kBands, Band, {5, BandFront::kToCentre, 15}, kNone},
    {18, "Band up large", kBands, Band, {15, BandFront::kUp, 15}, kNone},
    {19, "Band up small", kBands, Band, {5, BandFront::kUp, 15}, kNone},
    {20, "Block from center", kTiles, Block, {0}, kNone},
    {21, "Block to center", kTiles, Block, {1}, kNone},
    {22, "Center(Diffuse)", kTiles, CenterDiffuse, {}, kAlways},
    {23, "Center(Envelop)", kTiles, CenterEnvelop, {}, kAlways},
    {24, "Checkerboard down", kTiles, Checkerboard, {0, 0, 0}, kNone},
    {25, "Checkerboard down rebound", kTiles, Checkerboard, {0, 0, 1}, kNone},
    {26, "Checkerboard left", kTiles, Checkerboard, {1, 0, 0}, kNone},
    {27, "Checkerboard left rebound", kTiles, Checkerboard, {1, 0, 1}, kNone},
    {28, "Checkerboard right", kTiles, Checkerboard, {1, 1, 1}, kNone},
    {29, "Checkerboard right rebound", kTiles, Checkerboard, {1, 1, 0}, kNone},
    {30, "Checkerboard up", kTiles, Checkerboard, {0, 1, 1}, kNone},
    {31, "Checkerboard up rebound", kTiles, Checkerboard, {0, 1, 0}, kNone},
    {32, "Circle left-bottom", kShapes, CircleSweep, {Pivot::kLeftBottom, 0, 2}, kLast},
    {33, "Circle left-top", kShapes, CircleSweep, {Pivot::kLeftTop, 0, ShapeArgs::kSweepDone}, kLast},
    {34, "Circle right-bottom", kShapes, CircleSweep, {Pivot::kRightBottom, 0, 3}, kLast},
    {35, "Circle right-top", kShapes, CircleSweep, {Pivot::kRightTop, 1, ShapeArgs::kSweepDone}, kLast},
    {36, "Circle(Center)", kShapes, CircleSweep, {Pivot::kCentre, 0, ShapeArgs::kSweepDone}, kLast},
    {37, "Circle(Random)", kShapes, CircleSweep, {Pivot::kRandom, 0, ShapeArgs::kSweepDone}, kLast},
    {38, "Cross wipe from center", kShapes, CrossWipe, {ShapeArgs::kGrow}, kAlways},
    {39, "Cross wipe to center", kShapes, CrossWipe, {ShapeArgs::kShrink}, kAlways},
    {40, "Diamond from center", kShapes, DiamondWipe, {ShapeArgs::kGrow}, kAlways},
    {41, "Diamond to center", kShapes, DiamondWipe, {ShapeArgs::kShrink}, kAlways},
    {42, "Ellipse from center", kShapes, EllipseWipe, {ShapeArgs::kGrow}, kAlways},
    {43, "Ellipse to center", kShapes, EllipseWipe, {ShapeArgs::kShrink}, kAlways},
    {44, "Ellipse(Random)", kShapes, EllipseWipe, {ShapeArgs::kRandomCentre}, kAlways},
    {45, "Fan wipe", kShapes, FanWipe, {ShapeArgs::kClockwise}, kLast},
    {46, "Fan wipe(Anticlockwise)", kShapes, FanWipe, {ShapeArgs::kAnticlockwise}, kLast},
    {47, "Increase show", kTiles, IncreaseShow, {}, kAlways},
    {48, "Line down", kLines, LinePasses, {LineArgs::kDown, 0, 10}, kNone},
    {49, "Line down rebound", kLines, LinePasses, {LineArgs::kDown, 1, 10}, kNone},
    {50, "Line left", kLines, LinePasses, {LineArgs::kLeft, 0, 5}, kNone},
    {51, "Line left rebound", kLines, LinePasses, {LineArgs::kLeft, 1, 5}, kNone},
    {52, "Line right", kLines, LinePasses, {LineArgs::kRight, 0, 5}, kNone},
    {53, "Line right rebound", kLines, LinePasses, {LineArgs::kRight, 1, 5}, kNone},
    {54, "Line up", kLines, LinePasses, {LineArgs::kUp, 0, 5}, kNone},
    {55, "Line up rebound", kLines, LinePasses, {LineArgs::kUp, 1, 5}, kNone},
    {56, "Lines(Horizontal)", kLines, RandomLines, {LineArgs::kRows}, kNone},
    {57, "Lines(Vertical)", kLines, RandomLines, {LineArgs::kColumns}, kNone},
    {58, "Mosaic", kTiles, Mosaic, {}, kNone},
    {59, "Move down", kMoves, MoveFrame, {kMoveDown, 1}, kNone},
    {60, "Move down 1", kChoreographies, MoveHalvesFollowing, {kMoveDown, 1, 1000}, kNone},
    {61, "Move down 2", kChoreographies, MoveHalvesMeeting, {kMoveDown, 1, 0}, kNone},
    {62, "Move down 3", kChoreographies, CarryHalfThenEmerge, {kMoveDown, 1, 0}, kNone},
    {63, "Move down 4", kChoreographies, CarryHalfThenFollow, {kMoveDown, 1, 0}, kNone},
    {64, "Move down 5", kChoreographies, MoveStrips, {kMoveDown, 1}, kNone},
    {65, "Move from bottom left", kMoves, MoveFrame, {kMoveUp | kMoveRight, 1}, kNone},
    {66, "Move from bottom right", kMoves, MoveFrame, {kMoveUp | kMoveLeft, 2}, kNone},
    {67, "Move from top left", kMoves, MoveFrame, {kMoveDown | kMoveRight, 2}, kNone},
    {68, "Move from top right", kMoves, MoveFrame, {kMoveDown | kMoveLeft, 2}, kNone},
    {69, "Move left", kMoves, MoveFrame, {kMoveLeft, 2}, kNone},
    {70, "Move left 1", kChoreographies, MoveHalvesFollowing, {kMoveLeft, 2, 1000}, kNone},
    {71, "Move left 2", kChoreographies, MoveHalvesMeeting, {kMoveLeft, 1, 0}, kNone},
    {72, "Move left 3", kChoreographies, CarryHalfThenEmerge, {kMoveLeft, 1, 0}, kNone},
    {73, "Move left 4", kChoreographies, CarryHalfThenFollow, {kMoveLeft, 2, 0}, kNone},
    {74, "Move left 5", kChoreographies, MoveStrips, {kMoveLeft, 2}, kNone},
    {75, "Move left right", kMoves, MoveHalvesIn, {kMoveLeft | kMoveRight, 2}, kNone},
    {76, "Move right", kMoves, MoveFrame, {kMoveRight, 2}, kNone},
    {77, "Move right 1", kChoreographies, MoveHalvesFollowing, {kMoveRight, 2, 1000}, kNone},
    {78, "Move right 2", kChoreographies, MoveHalvesMeeting, {kMoveRight, 2, 800}, kNone},
    {79, "Move right 3", kChoreographies, CarryHalfThenEmerge, {kMoveRight, 2, 1000}, kNone},
    {80, "Move right 4", kChoreographies, CarryHalfThenFollow, {kMoveRight, 2, 1000}, kNone},
    {81, "Move right 5", kChoreographies, MoveStrips, {kMoveRight, 2}, kNone},
    {82, "Move up", kMoves, MoveFrame, {kMoveUp, 2}, kNone},
    {83, "Move up 1", kChoreographies, MoveHalvesFollowing, {kMoveUp, 2, 1000}, kNone},
    {84, "Move up 2", kChoreographies, MoveHalvesMeeting, {kMoveUp, 2, 1000}, kNone},
    {85, "Move up 3", kChoreographies, CarryHalfThenEmerge, {kMoveUp, 2, 1000}, kNone},
    {86, "Move up 4", kChoreographies, CarryHalfThenFollow, {kMoveUp, 2, 1000}, kNone},
    {87, "Move up 5", kChoreographies, MoveStrips, {kMoveUp, 2}, kNone},
    {88, "Move up down", kMoves, MoveHalvesIn, {kMoveUp | kMoveDown, 2}, kNone},
    {89, "Multi-Box from center", kTiles, MultiBoxFromCenter, {}, kAlways},
    {90, "Multi-Box to center", kTiles, MultiBoxToCenter, {}, kAlways},
    {91, "Multi-Wipe from bottom-left", kWipes, MultiWipe, {Corner::kLeftBottom}, kAlways},
    {92, "Multi-Wipe from bottom-right", kWipes, MultiWipe, {Corner::kRightBottom}, kAlways},
    {93, "Multi-Wipe from left-top", kWipes, MultiWipe, {Corner::kLeftTop}, kAlways},
    {94, "Multi-Wipe from right-top", kWipes, MultiWipe, {Corner::kRightTop}, kAlways},
    {95, "Rain down", kRainRoll, Rain, {RainRollArgs::kDown, 1}, kAlways},
    {96, "Rain left", kRainRoll, Rain, {RainRollArgs::kLeft, 0}, kAlways},
    {97, "Rain right", kRainRoll, Rain, {RainRollArgs::kRight, 0}, kAlways},
    {98, "Rain up", kRainRoll, Rain, {RainRollArgs::kUp, 0}, kAlways},
    {99, "Random crossLines", kLines, RandomCrossLines, {}, kNone},
    {100, "Roll down", kRainRoll, Roll, {RainRollArgs::kDown}, kAlways},
    {101, "Roll left", kRainRoll, Roll, {RainRollArgs::kLeft, 1}, kAlways},
    {102, "Roll right", kRainRoll, Roll, {RainRollArgs::kRight}, kAlways},
    {103, "Roll up", kRainRoll, Roll, {RainRollArgs::kUp, 0}, kAlways},
    {104, "Scan down", kLines, ScanForward, {LineArgs::kRows, 2, 2}, kNone},
    {105, "Scan left", kLines, ScanBackward, {LineArgs::kColumns, 1, 5}, kNone},
    {106, "Scan right", kLines, ScanForward, {LineArgs::kColumns, 0, 5}, kNone},
    {107, "Scan to center(Horizontal)", kLines, ScanToCenter, {LineArgs::kRows}, kAlways},
    {108, "Scan to center(Vertical)", kLines, ScanToCenter, {LineArgs::kColumns}, kAlways},
    {109, "Scan to edge(Horizontal)", kLines, ScanToEdge, {LineArgs::kRows}, kAlways},
    {110, "Scan to edge(Vertical)", kLines, ScanToEdge, {LineArgs::kColumns}, kAlways},
    {111, "Scan up", kLines, ScanBackward, {LineArgs::kRows, 2, 5}, kAlways},
    {112, "Show from bottom-left", kRainRoll, ShowFromCorner, {0, 1}, kAlways},
    {113, "Show from bottom-right", kRainRoll, ShowFromCorner, {1, 1}, kAlways},
    {114, "Show from top-left", kRainRoll, ShowFromCorner, {0, 0}, kAlways},
    {115, "Show from top-right", kRainRoll, ShowFromCorner, {1, 0}, kAlways},
    {116, "Show left-right", kRainRoll, ShowCombs, {RainRollArgs::kColumns, 1}, kAlways},
    {117, "Show up-dwon", kRainRoll, ShowCombs, {RainRollArgs::kRows, 2}, kAlways},
    {118, "Shutter(Horizontal)", kLines, ShutterHorizontal, {}, kAlways},
    {119, "Shutter(Vertical)", kLines, ShutterVertical, {}, kAlways},
    {120, "Stretch from bottom", kStretch, StretchFromEdge, {0, 1}, kAlways},
    {121, "Stretch from bottom-left", kStretch, StretchFromCorner, {0, 1}, kAlways},
    {122, "Stretch from bottom-right", kStretch, StretchFromCorner, {1, 1}, kAlways},
    {123, "Stretch from center", kStretch, StretchFromCenter, {}, kAlways},
    {124, "Stretch from left", kStretch, StretchFromEdge, {1, 0}, kAlways},
    {125, "Stretch from right", kStretch, StretchFromEdge, {1, 1, 2}, kAlways},
    {126, "Stretch from top", kStretch, StretchFromEdge, {0, 0}, kAlways},
    {127, "Stretch from top-left", kStretch, StretchFromCorner, {0, 0}, kAlways},
    {128, "Stretch from top-right", kStretch, StretchFromCorner, {1, 0}, kAlways},
    {129, "Sweep down", kRainRoll, Sweep, {RainRollArgs::kDown}, kAlways},
    {130, "Sweep left", kRainRoll, Sweep, {RainRollArgs::kLeft}, kAlways},
    {131, "Sweep right", kRainRoll, Sweep, {RainRollArgs::kRight}, kAlways},
    {132, "Sweep up", kRainRoll, Sweep, {RainRollArgs::kUp}, kAlways},
    {133, "Tow bar move down", kMoves, MoveTwoBars, {kMoveDown, 2, 0}, kNone},
    {134, "Tow bar move up", kMoves, MoveTwoBars, {kMoveUp, 2, 0}, kNone},
    {135, "Tow bar wipe down", kMoves, MoveTwoBars, {kMoveDown, 2, 1}, kNone},
    {136, "Tow bar wipe up", kMoves, MoveTwoBars, {kMoveUp, 2, 1}, kNone},
    {137, "Two bar move left", kMoves, MoveTwoBars, {kMoveLeft, 2, 0}, kNone},
    {138, "Two bar move right", kMoves, MoveTwoBars, {kMoveRight, 2, 0}, kNone},
    {139, "Two bar wipe left", kMoves, MoveTwoBars, {kMoveLeft, 2, 1}, kNone},
    {140, "Two bar wipe right", kMoves, MoveTwoBars, {kMoveRight, 2, 1}, kNone},
    {141, "Wedge wipe down", kWipes, WedgeWipe, {RegionWipeArgs::kFromTop}, kAlways},
    {142, "Wedge wipe left", kWipes, WedgeWipe, {RegionWipeArgs::kFromRight}, kAlways},
    {143, "Wedge wipe right", kWipes, WedgeWipe, {RegionWipeArgs::kFromLeft}, kAlways},
    {144, "Wedge wipe up", kWipes, WedgeWipe, {RegionWipeArgs::kFromBottom}, kAlways},
    {145, "Window blind down", kLines, WindowBlind, {LineArgs::kRows, 0}, kNone},
    {146, "Window blind left", kLines, WindowBlind, {LineArgs::kColumns, 1}, kNone},
    {147, "Window blind right", kLines, WindowBlind, {LineArgs::kColumns, 0}, kNone},
    {148, "Window blind up", kLines, WindowBlind, {LineArgs::kRows, 1}, kNone},
    {149, "Wipe from left-bottom", kWipes, DiagonalWipe, {Corner::kLeftBottom}, kAlways},
    {150, "Wipe from left-top", kWipes, DiagonalWipe, {Corner::kLeftTop}, kAlways},
    {151, "Wipe from left-top/right-bottom", kWipes, DiagonalWipe, {kLeftTopRightBottom}, kAlways},
    {152, "Wipe from right-bottom", kWipes, DiagonalWipe, {Corner::kRightBottom}, kAlways},
    {153, "Wipe from right-top", kWipes, DiagonalWipe, {Corner::kRightTop}, kAlways},
    {154, "Wipe from right-top/left-bottom", kWipes, DiagonalWipe, {kRightTopLeftBottom}, kAlways},
    {155, "Wipe to left-top/right-bottom", kWipes, DiagonalWipe, {kLeftTopRightBottom, kToCorners}, kAlways},
    {156, "Wipe to right-top/left-bottom", kWipes, DiagonalWipe, {kRightTopLeftBottom, kToCorners}, kAlways},
    {157, "Zig-zag down", kTiles, ZigZag, {0, 0}, kAlways},
    {158, "Zig-zag left", kTiles, ZigZag, {1, 1}, kAlways},
    {159, "Zig-zag right", kTiles, ZigZag, {1, 0}, kAlways},
    {160, "Zig-zag up", kTiles, ZigZag, {0, 1}, kAlways},
    // clang-format on
};

// Compares each row's stored index with its array position. Because the array is sized by
// kEffectCount, a dropped row shows up here: if row 20 were missing, position 20 would hold index
// 21 and the check would fail. A short list would also fail, because the trailing rows would be
// value-initialised with index 0.
constexpr bool RowsInIndexOrder() {
  for (int i = 0; i < kEffectCount; ++i) {
    // A false result makes the static_assert below fail, so the mismatch stops the build instead
    // of sending an index to the wrong effect at run time.
    if (kEffects[i].index != i) return false;
  }
  return true;
}
// Evaluated at compile time only. FindEffect depends on it, because it returns &kEffects[index]
// without searching for the row.
static_assert(RowsInIndexOrder(), "each catalogue row sits at its own index");

// Catches a row left without a routine, such as a value-initialised trailing row whose routine
// pointer is null. RunEffect calls row->routine with no null check, so this check is what makes
// that call sound.
constexpr bool EveryRowHasARoutine() {
  for (const EffectRow& row : kEffects) {
    // One null routine is enough to fail the build.
    if (row.routine == nullptr) return false;
  }
  return true;
}
// Like the index check, this costs nothing at run time.
static_assert(EveryRowHasARoutine(), "each index runs its own routine");

}  // namespace

// Checks both ends of the range: -1 and 161 both give null, and 0..160 give the row whose index
// equals the argument, as the first static_assert ensures. The returned pointer refers to static
// storage and stays valid for the whole program.
const EffectRow* FindEffect(int index) {
  // The bounds test runs before the array access, so an out-of-range index never reads past
  // kEffects.
  return index >= 0 && index < kEffectCount ? &kEffects[index] : nullptr;
}

// Passes null on for any index outside 0..160, including -1, which RunEffect accepts but which has
// no row and so no name. Callers that print the result must check for null first.
const char* EffectName(int index) {
  const EffectRow* row = FindEffect(index);
  // The name is a string literal in the table, so the pointer needs no freeing and never dangles.
  return row != nullptr ? row->name : nullptr;
}

// Maps each of the nine families to a fixed literal used in reports and file names. The table
// itself does not store this string; it only stores the family.
const char* FamilyName(EffectFamily family) {
  // The switch has no default, so a compiler that warns about unhandled enumerators will flag a
  // new family that gets no case here.
  switch (family) {
    case EffectFamily::Band:
      return "bands";
    case EffectFamily::Tile:
      return "tiles";
    case EffectFamily::Shape:
      return "shapes";
    case EffectFamily::RegionWipe:
      return "region-wipes";
    case EffectFamily::Line:
      return "lines";
    case EffectFamily::Move:
      return "moves";
    case EffectFamily::MoveChoreography:
      return "move-choreographies";
    case EffectFamily::RainRoll:
      return "rain-roll-show-sweep";
    case EffectFamily::Stretch:
      return "stretch";
  }
  // Reached only for a value outside the nine enumerators, for example an integer cast to
  // EffectFamily. It also gives the function a return on every path.
  return "unknown";
}

// Takes an engine that is already prepared. It does no drawing of its own apart from the final
// ShowAtOnce that a row's close rule may ask for.
void RunEffect(CTransitionEffects& fx, int index) {
  // -1 is tested before the lookup because FindEffect returns null for it, and without this branch
  // the call would draw nothing.
  if (index == -1) {
    fx.ShowAtOnce();
    return;
  }
  // An unknown index gives null here.
  const EffectRow* row = FindEffect(index);
  // For such an index, nothing is drawn and ShowAtOnce is not called, so the window keeps whatever
  // picture it had.
  if (row == nullptr) return;
  // The routine receives only the row's parameters, which it reads as its family defines them. For
  // example, row 14 passes band width 15, front kRight and a 15 ms delay to Band.
  row->routine(fx, row->args);
  // The close rule is checked after the routine returns, so Stopped() shows whether the routine
  // ended early. Row 22 (Always) calls ShowAtOnce either way. Row 32 (Last) calls it only when the
  // routine ran to its end. Rows marked None leave whatever the routine drew, including a partly
  // drawn frame after a stop.
  if (row->close == EffectClose::Always || (row->close == EffectClose::Last && !fx.Stopped()))
    fx.ShowAtOnce();
}
