#include "transitions/EffectCatalogue.h"

#include "app/FileLog.h"
#include "transitions/BandEffects.h"
#include "transitions/TransitionEffects.h"

namespace {

constexpr EffectClose kNone = EffectClose::None;
constexpr EffectClose kAlways = EffectClose::Always;
constexpr EffectClose kLast = EffectClose::Last;

// Index, stored name (spelling and all), routine, parameters, close. The order is the
// stored lists' numbering: a row never moves.
constexpr EffectRow kEffects[kEffectCount] = {
    {0, "Band down large", BandDown, {20}, kNone},
    {1, "Band down small", BandDown, {5}, kNone},
    {2, "Band from center large", BandFromCenter, {15}, kNone},
    {3, "Band from center small", BandFromCenter, {5}, kNone},
    {4, "Band from left-bottom large", BandFromLeftBottom, {15}, kNone},
    {5, "Band from left-bottom small", BandFromLeftBottom, {5}, kNone},
    {6, "Band from left-top large", BandFromLeftTop, {15}, kNone},
    {7, "Band from left-top small", BandFromLeftTop, {5}, kNone},
    {8, "Band from right-bottom large", BandFromRightBottom, {15}, kNone},
    {9, "Band from right-bottom small", BandFromRightBottom, {5}, kNone},
    {10, "Band from right-top large", BandFromRightTop, {15}, kNone},
    {11, "Band from right-top small", BandFromRightTop, {5}, kNone},
    {12, "Band left large", BandLeft, {15}, kNone},
    {13, "Band left samll", BandLeft, {5}, kNone},
    {14, "Band right large", BandRight, {15}, kNone},
    {15, "Band right small", BandRight, {5}, kNone},
    {16, "Band to center large", BandToCenter, {15}, kNone},
    {17, "Band to center small", BandToCenter, {5}, kNone},
    {18, "Band up large", BandUp, {15}, kNone},
    {19, "Band up small", BandUp, {5}, kNone},
    {20, "Block from center", nullptr, {}, kNone},
    {21, "Block to center", nullptr, {}, kNone},
    {22, "Center(Diffuse)", nullptr, {}, kAlways},
    {23, "Center(Envelop)", nullptr, {}, kAlways},
    {24, "Checkerboard down", nullptr, {}, kNone},
    {25, "Checkerboard down rebound", nullptr, {}, kNone},
    {26, "Checkerboard left", nullptr, {}, kNone},
    {27, "Checkerboard left rebound", nullptr, {}, kNone},
    {28, "Checkerboard right", nullptr, {}, kNone},
    {29, "Checkerboard right rebound", nullptr, {}, kNone},
    {30, "Checkerboard up", nullptr, {}, kNone},
    {31, "Checkerboard up rebound", nullptr, {}, kNone},
    {32, "Circle left-bottom", nullptr, {}, kLast},
    {33, "Circle left-top", nullptr, {}, kLast},
    {34, "Circle right-bottom", nullptr, {}, kLast},
    {35, "Circle right-top", nullptr, {}, kLast},
    {36, "Circle(Center)", nullptr, {}, kLast},
    {37, "Circle(Random)", nullptr, {}, kLast},
    {38, "Cross wipe from center", nullptr, {}, kAlways},
    {39, "Cross wipe to center", nullptr, {}, kAlways},
    {40, "Diamond from center", nullptr, {}, kAlways},
    {41, "Diamond to center", nullptr, {}, kAlways},
    {42, "Ellipse from center", nullptr, {}, kAlways},
    {43, "Ellipse to center", nullptr, {}, kAlways},
    {44, "Ellipse(Random)", nullptr, {}, kAlways},
    {45, "Fan wipe", nullptr, {}, kLast},
    {46, "Fan wipe(Anticlockwise)", nullptr, {}, kLast},
    {47, "Increase show", nullptr, {}, kAlways},
    {48, "Line down", nullptr, {}, kNone},
    {49, "Line down rebound", nullptr, {}, kNone},
    {50, "Line left", nullptr, {}, kNone},
    {51, "Line left rebound", nullptr, {}, kNone},
    {52, "Line right", nullptr, {}, kNone},
    {53, "Line right rebound", nullptr, {}, kNone},
    {54, "Line up", nullptr, {}, kNone},
    {55, "Line up rebound", nullptr, {}, kNone},
    {56, "Lines(Horizontal)", nullptr, {}, kNone},
    {57, "Lines(Vertical)", nullptr, {}, kNone},
    {58, "Mosaic", nullptr, {}, kNone},
    {59, "Move down", nullptr, {}, kNone},
    {60, "Move down 1", nullptr, {}, kNone},
    {61, "Move down 2", nullptr, {}, kNone},
    {62, "Move down 3", nullptr, {}, kNone},
    {63, "Move down 4", nullptr, {}, kNone},
    {64, "Move down 5", nullptr, {}, kNone},
    {65, "Move from bottom left", nullptr, {}, kNone},
    {66, "Move from bottom right", nullptr, {}, kNone},
    {67, "Move from top left", nullptr, {}, kNone},
    {68, "Move from top right", nullptr, {}, kNone},
    {69, "Move left", nullptr, {}, kNone},
    {70, "Move left 1", nullptr, {}, kNone},
    {71, "Move left 2", nullptr, {}, kNone},
    {72, "Move left 3", nullptr, {}, kNone},
    {73, "Move left 4", nullptr, {}, kNone},
    {74, "Move left 5", nullptr, {}, kNone},
    {75, "Move left right", nullptr, {}, kNone},
    {76, "Move right", nullptr, {}, kNone},
    {77, "Move right 1", nullptr, {}, kNone},
    {78, "Move right 2", nullptr, {}, kNone},
    {79, "Move right 3", nullptr, {}, kNone},
    {80, "Move right 4", nullptr, {}, kNone},
    {81, "Move right 5", nullptr, {}, kNone},
    {82, "Move up", nullptr, {}, kNone},
    {83, "Move up 1", nullptr, {}, kNone},
    {84, "Move up 2", nullptr, {}, kNone},
    {85, "Move up 3", nullptr, {}, kNone},
    {86, "Move up 4", nullptr, {}, kNone},
    {87, "Move up 5", nullptr, {}, kNone},
    {88, "Move up down", nullptr, {}, kNone},
    {89, "Multi-Box from center", nullptr, {}, kAlways},
    {90, "Multi-Box to center", nullptr, {}, kAlways},
    {91, "Multi-Wipe from bottom-left", nullptr, {}, kAlways},
    {92, "Multi-Wipe from bottom-right", nullptr, {}, kAlways},
    {93, "Multi-Wipe from left-top", nullptr, {}, kAlways},
    {94, "Multi-Wipe from right-top", nullptr, {}, kAlways},
    {95, "Rain down", nullptr, {}, kAlways},
    {96, "Rain left", nullptr, {}, kAlways},
    {97, "Rain right", nullptr, {}, kAlways},
    {98, "Rain up", nullptr, {}, kAlways},
    {99, "Random crossLines", nullptr, {}, kNone},
    {100, "Roll down", nullptr, {}, kAlways},
    {101, "Roll left", nullptr, {}, kAlways},
    {102, "Roll right", nullptr, {}, kAlways},
    {103, "Roll up", nullptr, {}, kAlways},
    {104, "Scan down", nullptr, {}, kNone},
    {105, "Scan left", nullptr, {}, kNone},
    {106, "Scan right", nullptr, {}, kNone},
    {107, "Scan to center(Horizontal)", nullptr, {}, kAlways},
    {108, "Scan to center(Vertical)", nullptr, {}, kAlways},
    {109, "Scan to edge(Horizontal)", nullptr, {}, kAlways},
    {110, "Scan to edge(Vertical)", nullptr, {}, kAlways},
    {111, "Scan up", nullptr, {}, kAlways},
    {112, "Show from bottom-left", nullptr, {}, kAlways},
    {113, "Show from bottom-right", nullptr, {}, kAlways},
    {114, "Show from top-left", nullptr, {}, kAlways},
    {115, "Show from top-right", nullptr, {}, kAlways},
    {116, "Show left-right", nullptr, {}, kAlways},
    {117, "Show up-dwon", nullptr, {}, kAlways},
    {118, "Shutter(Horizontal)", nullptr, {}, kAlways},
    {119, "Shutter(Vertical)", nullptr, {}, kAlways},
    {120, "Stretch from bottom", nullptr, {}, kAlways},
    {121, "Stretch from bottom-left", nullptr, {}, kAlways},
    {122, "Stretch from bottom-right", nullptr, {}, kAlways},
    {123, "Stretch from center", nullptr, {}, kAlways},
    {124, "Stretch from left", nullptr, {}, kAlways},
    {125, "Stretch from right", nullptr, {}, kAlways},
    {126, "Stretch from top", nullptr, {}, kAlways},
    {127, "Stretch from top-left", nullptr, {}, kAlways},
    {128, "Stretch from top-right", nullptr, {}, kAlways},
    {129, "Sweep down", nullptr, {}, kAlways},
    {130, "Sweep left", nullptr, {}, kAlways},
    {131, "Sweep right", nullptr, {}, kAlways},
    {132, "Sweep up", nullptr, {}, kAlways},
    {133, "Tow bar move down", nullptr, {}, kNone},
    {134, "Tow bar move up", nullptr, {}, kNone},
    {135, "Tow bar wipe down", nullptr, {}, kNone},
    {136, "Tow bar wipe up", nullptr, {}, kNone},
    {137, "Two bar move left", nullptr, {}, kNone},
    {138, "Two bar move right", nullptr, {}, kNone},
    {139, "Two bar wipe left", nullptr, {}, kNone},
    {140, "Two bar wipe right", nullptr, {}, kNone},
    {141, "Wedge wipe down", nullptr, {}, kAlways},
    {142, "Wedge wipe left", nullptr, {}, kAlways},
    {143, "Wedge wipe right", nullptr, {}, kAlways},
    {144, "Wedge wipe up", nullptr, {}, kAlways},
    {145, "Window blind down", nullptr, {}, kNone},
    {146, "Window blind left", nullptr, {}, kNone},
    {147, "Window blind right", nullptr, {}, kNone},
    {148, "Window blind up", nullptr, {}, kNone},
    {149, "Wipe from left-bottom", nullptr, {}, kAlways},
    {150, "Wipe from left-top", nullptr, {}, kAlways},
    {151, "Wipe from left-top/right-bottom", nullptr, {}, kAlways},
    {152, "Wipe from right-bottom", nullptr, {}, kAlways},
    {153, "Wipe from right-top", nullptr, {}, kAlways},
    {154, "Wipe from right-top/left-bottom", nullptr, {}, kAlways},
    {155, "Wipe to left-top/right-bottom", nullptr, {}, kAlways},
    {156, "Wipe to right-top/left-bottom", nullptr, {}, kAlways},
    {157, "Zig-zag down", nullptr, {}, kAlways},
    {158, "Zig-zag left", nullptr, {}, kAlways},
    {159, "Zig-zag right", nullptr, {}, kAlways},
    {160, "Zig-zag up", nullptr, {}, kAlways},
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
