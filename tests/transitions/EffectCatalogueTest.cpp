/*
 * Pins the effect catalogue: 161 rows, each found by its own index, with names in strictly rising
 * byte order and spellings exactly as stored. The first twenty rows must run the Band routine with
 * the band width, front and delay that BandEffectsTest models. Counts and sample rows of each
 * close kind tie each family to its closing copy.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "transitions/BandEffects.h"
#include "transitions/EffectCatalogue.h"

namespace {

TEST(EffectCatalogueTest, NamesAreTheStoredOnesInOrder) {
  ASSERT_EQ(kEffectCount, 161);
  for (int i = 0; i < kEffectCount; ++i) {
    ASSERT_NE(EffectName(i), nullptr) << i;
    EXPECT_EQ(FindEffect(i)->index, i);
    // The stored order is byte order, so every name follows the one before it.
    if (i > 0) {
      // strcmp must be strictly negative, which also rules out duplicate names.
      EXPECT_LT(std::strcmp(EffectName(i - 1), EffectName(i)), 0) << i;
    }
  }
  // Indices just outside 0 to 160 give nullptr on both sides.
  EXPECT_EQ(EffectName(-1), nullptr);
  EXPECT_EQ(EffectName(161), nullptr);

  struct Known {
    int index;
    const char* name;
  } known[] = {
      {0, "Band down large"},
      {13, "Band left samll"},
      {19, "Band up small"},
      {36, "Circle(Center)"},
      {60, "Move down 1"},
      {99, "Random crossLines"},
      {117, "Show up-dwon"},
      {133, "Tow bar move down"},
      {136, "Tow bar wipe up"},
      {137, "Two bar move left"},
      {151, "Wipe from left-top/right-bottom"},
      {160, "Zig-zag up"},
  };
  // The stored spellings, such as "samll" and "Tow", must match byte for byte.
  for (const Known& k : known) EXPECT_STREQ(EffectName(k.index), k.name) << k.index;
}

TEST(EffectCatalogueTest, BandRowsRunTheBandRoutineWithTheirFrontWidthAndDelay) {
  struct Pair {
    std::int32_t front, delay;
  } pairs[] = {{BandFront::kDown, 20},    {BandFront::kFromCentre, 20},  {BandFront::kLeftBottom, 10},
               {BandFront::kLeftTop, 20}, {BandFront::kRightBottom, 10}, {BandFront::kRightTop, 10},
               {BandFront::kLeft, 10},    {BandFront::kRight, 15},       {BandFront::kToCentre, 15},
               {BandFront::kUp, 15}};
  for (int i = 0; i < 20; ++i) {
    const EffectRow& row = *FindEffect(i);
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.routine, Band);
    // Same width rule as LiteralBands: 20 for row 0, 15 for the other large rows, 5 for the small
    // ones.
    EXPECT_EQ(row.args.a, i == 0 ? 20 : i % 2 == 0 ? 15 : 5);
    EXPECT_EQ(row.args.b, pairs[i / 2].front);
    EXPECT_EQ(row.args.c, pairs[i / 2].delay);
    const std::string name = row.name;
    // The last word of the name gives the size; row 13 keeps its stored spelling.
    EXPECT_EQ(name.substr(name.rfind(' ') + 1), i % 2 == 0 ? "large" : i == 13 ? "samll" : "small");
    EXPECT_EQ(row.close, EffectClose::None);
  }
}

TEST(EffectCatalogueTest, CloseKindsFollowTheFamilies) {
  int always = 0, last = 0;
  for (int i = 0; i < kEffectCount; ++i) {
    // A bool comparison adds 0 or 1, so these count the rows of each kind.
    always += FindEffect(i)->close == EffectClose::Always;
    last += FindEffect(i)->close == EffectClose::Last;
  }
  // 66 Always and 8 Last, so the other 87 rows are None.
  EXPECT_EQ(always, 66);
  EXPECT_EQ(last, 8);
  for (int i : {32, 33, 34, 35, 36, 37, 45, 46}) EXPECT_EQ(FindEffect(i)->close, EffectClose::Last) << i;
  for (int i : {22, 47, 95, 129, 160}) EXPECT_EQ(FindEffect(i)->close, EffectClose::Always) << i;
  for (int i : {20, 48, 59, 133, 145}) EXPECT_EQ(FindEffect(i)->close, EffectClose::None) << i;
}

}  // namespace
