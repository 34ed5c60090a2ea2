/*
 * Tests for the background painter. It draws from semicolon-terminated lists and `rand()`, then
 * paints one of three kinds. A solid colour, a gradient in one of twelve styles, or a picture that
 * is stretched, centred or tiled. The picture comes from the project's media, its backimage rows,
 * files on disk or a desktop snapshot. Title and description captions are drawn on top. A fixture
 * wires the painter to a 20 x 10 target and the setting objects. `Open` packs a project into a
 * fake environment and attaches the database and container behind it. Random outcomes are
 * predicted by reseeding `std::srand` with the painter's seed and replaying its `rand()` calls in
 * the same order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/FileLog.h"
#include "gfx/Bmp.h"
#include "picture/Background.h"
#include "picture/ComPicture.h"
#include "picture/PictureTestUtil.h"
#include "project/Media.h"
#include "project/MediaSetting.h"
#include "project/SQLiteDB.h"
#include "project/ScrFile.h"
#include "project/ZemraGlobeSettings.h"
#include "support/TestSupport.h"

namespace {

using gfx::ColorRef;
using picturetest::At;
using picturetest::FakePic;
using picturetest::Rows;
using picturetest::Snapshot;

// A colour the painter is never asked to produce; a pixel that still holds it shows where nothing
// was drawn.
constexpr ColorRef kSentinel = 0x5A5A5A;

// A ColorRef keeps red in the low byte, green in the next and blue in the third, so 0x0000FF is
// pure red.
ColorRef Red(ColorRef c) { return c & 0xFF; }
ColorRef Green(ColorRef c) { return (c >> 8) & 0xFF; }
ColorRef Blue(ColorRef c) { return (c >> 16) & 0xFF; }

class BackgroundTest : public ::testing::Test {
 protected:
  // The target and the painter's links are set up before any project is opened. Tests that never
  // call `Open` therefore paint with default settings and an empty project.
  BackgroundTest() {
    target.Create(20, 10, kSentinel);
    bg.Target = &target;
    bg.Media = &media;
    bg.Attach(&settings, &project);
  }
  // The database is closed before the project folder is left. The folder is only left when the
  // container opened one. The members are destroyed after this body, env last, so the fake backend
  // outlives everything that used it.
  ~BackgroundTest() override {
    db.Close();
    if (!container.ProjectFolder().empty()) env.backend.files->LeaveFolder(container.ProjectFolder(), true);
  }

  // A project whose database and blobs the painter reads.
  void Open(const pack::Project& packed) {
    // The order matters: the packed program must exist before the container opens it, and the
    // container yields the `DatabasePath` the database is opened on.
    env.Pack(packed);
    container.Open(env.ProgramPath());
    ASSERT_TRUE(db.Open(container.DatabasePath));
    project.Attach(&db, &container);
    // The project settings are loaded from the database before the program path is set on them.
    project.Load();
    project.SetProgramPath(env.ProgramPath());
    media.Attach(&db, &container);
    // The painter is attached again so that it sees the loaded project settings.
    bg.Attach(&settings, &project);
  }

  // The fake renderer records each drawn string with its place, font and colour. It also holds the
  // pixels-per-inch value, the fonts measured and the count of glyphs laid out.
  platform::fake::FakeTextRenderer& Text() { return env.backend.text; }

  zt::FakeEnvironment env;
  TScrFile container;
  TSQLiteDB db;
  // Project-wide settings, such as whether pictures are packed and whether files are looked for
  // beside the program.
  CZemraGlobeSettings project;
  CMedia media;
  // The per-picture settings the painter reads: the background kinds allowed, colours, lists and
  // captions.
  CMediaSetting settings;
  CComPicture target;
  CBackground bg;
};

// ---- Lists and random draws ----

TEST(PickFromListTest, ReadsEntriesAndPicksWithRand) {
  // An empty range gives 0 instead of a draw.
  EXPECT_EQ(RandomBelow(0), 0);
  EXPECT_EQ(PickFromList(""), -1);
  // An entry counts only when a ";" ends it, so "" and "7" both have no entry and give -1; leading
  // spaces are skipped.
  EXPECT_EQ(PickFromList("7"), -1);  // text after the last ";" is ignored
  EXPECT_EQ(PickFromList(" 7;"), 7);
  const int entries[] = {4, 9, 12};
  bool seen[3] = {};
  // The list " 4; 9;12;xx" holds three entries, because "xx" has no ";". Replaying `rand() % 3`
  // from the same seed therefore names the entry the picker must return. Seeds 1 to 29 must reach
  // every index.
  for (unsigned seed = 1; seed < 30; ++seed) {
    std::srand(seed);
    const int index = std::rand() % 3;
    seen[index] = true;
    std::srand(seed);
    EXPECT_EQ(PickFromList(" 4; 9;12;xx"), entries[index]) << seed;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

// ---- Solid colours and the order of random draws ----

TEST_F(BackgroundTest, SolidColourIsAColorRefMaskedTo24Bits) {
  settings.bgsolid = true;
  // The stray top byte must be masked off, so only red is painted.
  settings.solidcolor = int(0xFF0000FFu);  // red with a stray top byte
  bg.PaintBackground();
  // The bitmap stores each pixel as blue, green, red, so red lands in the third byte.
  const std::uint8_t* bytes = target.Bitmap->Pixels.Bits();
  EXPECT_EQ(bytes[0], 0);    // B
  EXPECT_EQ(bytes[1], 0);    // G
  EXPECT_EQ(bytes[2], 255);  // R
  EXPECT_EQ(At(target, 19, 9), 0x0000FFu);
}

// With no kind allowed, the painter falls back to the solid colour.
TEST_F(BackgroundTest, NoKindAllowedMeansSolid) {
  settings.solidcolor = 0x123456;
  bg.PaintBackground();
  EXPECT_EQ(At(target, 5, 5), 0x123456u);
}

TEST_F(BackgroundTest, RandomDrawsFollowKindThenPaletteOrStyle) {
  // Both palettes have 13 entries, matching the `rand() % 13` replayed below.
  EXPECT_EQ(bg.SolidPalette[12], 0x000080u);
  EXPECT_EQ(bg.SolidPalette[4], 0x0000FFu);
  EXPECT_EQ(bg.GradientPalette[7].From, 0xFF8000u);
  EXPECT_EQ(bg.GradientPalette[7].To, 0xFF00FFu);
  settings.bgsolid = settings.bgimage = settings.bggradient = true;
  settings.brandomsolidcolor = settings.brandomgradientcolor = true;
  // Only a desktop snapshot is allowed as picture source. The fixture opened no project folder, so
  // the picture kind paints black.
  settings.imgbkdesktop = true;  // no project folder: the snapshot is missing, black
  settings.gradientstring = " 0;";
  // Logging is switched on and the global `FileLog` is created, so each gradient draw writes a
  // line. The expected lines use the exact text the painter logs.
  env.EnableLog();
  FileLog = new CFileLog();
  std::vector<std::string> logged;
  bool sawKind[3] = {};
  // Each seed replays the painter's draws in order. First comes the kind, `rand() % 3`: 0 solid, 1
  // picture, 2 gradient. Then solid takes a palette index, while gradient takes a style from its
  // list and then a palette index.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::srand(seed);
    const int kind = std::rand() % 3;
    sawKind[kind] = true;
    std::srand(seed);
    bg.PaintBackground();
    SCOPED_TRACE(seed);
    std::srand(seed);
    std::rand();
    if (kind == 0) {
      // Style 0 starts at the top row with the From colour, so pixel (3, 0) reads From; for solid,
      // any pixel reads the palette colour.
      EXPECT_EQ(At(target, 3, 3), bg.SolidPalette[std::rand() % 13]);
    } else if (kind == 1) {
      EXPECT_EQ(At(target, 3, 3), 0u);
    } else {
      std::rand();  // the style, from a one-entry list
      const int i = std::rand() % 13;
      EXPECT_EQ(At(target, 3, 0), bg.GradientPalette[i].From);
      logged.push_back("draw gradient backgroup " + std::to_string(i));
    }
  }
  // The global logger is deleted and cleared so that no later test writes through a dangling
  // pointer.
  delete FileLog;
  FileLog = nullptr;
  EXPECT_TRUE(sawKind[0] && sawKind[1] && sawKind[2]);
  std::vector<std::string> gradientLines;
  // Only the gradient lines are compared, in draw order, against the palette indices replayed
  // above.
  for (const std::string& line : env.LogLines())
    if (line.rfind("draw gradient", 0) == 0) gradientLines.push_back(line);
  EXPECT_EQ(gradientLines, logged);
}

// ---- Gradients ----

struct GradientCase {
  int style, w, h;
  // The red channel of each pixel, because the tests paint from black to pure red.
  Rows expected;  // the red channel of every pixel (from red 0 to red 255)
};

TEST_F(BackgroundTest, GradientStylesGiveTheirGeometryAndColours) {
  // Style 4 at width 5 uses count (5 + 1) / 2 = 3 and D = 2.5, so each step adds 255 / 2.5 = 102.
  // Styles 8 and 9 on a 6 x 6 square use count 3 and D = 3, so steps are 85.
  const GradientCase cases[] = {
      // D = H = 4: steps of 63.75, truncated.
      {0, 2, 4, {{0, 0}, {63, 63}, {127, 127}, {191, 191}}},
      {1, 2, 4, {{255, 255}, {192, 192}, {128, 128}, {64, 64}}},
      {2, 4, 1, {{0, 63, 127, 191}}},
      {3, 4, 1, {{255, 192, 128, 64}}},
      // D = 2.5, count 3: rectangles (0,0,5,H), (1,0,4,H), (2,0,3,H).
      {4, 5, 2, {{0, 102, 204, 102, 0}, {0, 102, 204, 102, 0}}},
      // Step values 3, 2, 1: 306 wraps to 50 at the edges.
      {5, 5, 1, {{50, 204, 102, 204, 50}}},
      {6, 1, 5, {{0}, {102}, {204}, {102}, {0}}},
      {7, 1, 5, {{50}, {204}, {102}, {204}, {50}}},
      // clang-format off
      // A square: count H / 2 = 3, x = y = i, D = 3.
      {8, 6, 6,
       {{255, 255, 255, 255, 255, 255},
        {255, 170, 170, 170, 170, 255},
        {255, 170, 85, 85, 170, 255},
        {255, 170, 85, 85, 170, 255},
        {255, 170, 170, 170, 170, 255},
        {255, 255, 255, 255, 255, 255}}},
      {9, 6, 6,
       {{0, 0, 0, 0, 0, 0},
        {0, 85, 85, 85, 85, 0},
        {0, 85, 170, 170, 85, 0},
        {0, 85, 170, 170, 85, 0},
        {0, 85, 85, 85, 85, 0},
        {0, 0, 0, 0, 0, 0}}},
      // Wide: count (8 + 1) / 2 = 4, ratio 0.5, rectangles (0,0,8,4) (1,0,7,4) (2,1,6,3) (3,1,5,3).
      {8, 8, 4,
       {{255, 191, 191, 191, 191, 191, 191, 255},
        {255, 191, 127, 63, 63, 127, 191, 255},
        {255, 191, 127, 63, 63, 127, 191, 255},
        {255, 191, 191, 191, 191, 191, 191, 255}}},
      // clang-format on
  };
  for (const GradientCase& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    // `Create` returns 1 on success; each case builds a target of its own size.
    ASSERT_EQ(target.Create(c.w, c.h, kSentinel), 1);
    bg.PaintGradient(0x000000, 0x0000FF, c.style);
    Rows red = Snapshot(target);
    for (auto& row : red)
      for (ColorRef& v : row) v = Red(v) | (v & 0xFFFF00);  // green and blue must stay 0
    EXPECT_EQ(red, c.expected);
  }
}

TEST_F(BackgroundTest, GradientChannelsMoveIndependentlyAndDownwards) {
  // R 0 -> 255, G 255 -> 0, B stays 0x10; style 4 on 5 pixels: steps k = 0, 1, 2.
  ASSERT_EQ(target.Create(5, 1, kSentinel), 1);
  bg.PaintGradient(0x10FF00, 0x1000FF, 4);
  // R steps by +102 and G by -102, while B stays 0x10. At k = 1 that gives R 0x66 and G 255 - 102
  // = 0x99, which is 0x109966. At k = 2 it gives R 0xCC and G 0x33.
  const ColorRef expected[] = {0x10FF00, 0x109966, 0x1033CC, 0x109966, 0x10FF00};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(At(target, x, 0), expected[x]) << x;
}

// The painter draws only what the last shape leaves visible; painting every shape whole, in
// order, must give the same picture.
Rows PaintWhole(int style, int w, int h, ColorRef from, ColorRef to) {
  // A reference painter that draws every band or shape whole, outermost first, for comparison with
  // the painter's nested styles.
  CComPicture picture;
  picture.Create(w, h, kSentinel);
  CDC& dc = *picture.DC;
  // Wide means the target's height is less than its width.
  const bool wide = h < w;
  // Styles up to 5 are vertical bands, narrowing from left and right, with (w + 1) / 2 steps.
  // Styles 6 and 7 narrow from top and bottom with (h + 1) / 2. The boxed styles take (w + 1) / 2
  // when wide and h / 2 otherwise.
  const int count = style <= 5 ? (w + 1) / 2 : style <= 7 ? (h + 1) / 2 : wide ? (w + 1) / 2 : h / 2;
  // The divisor is half the side the shapes close in along: 2.5 for a width of 5.
  const float divisor = style <= 5   ? float(w * 0.5)
                        : style <= 7 ? float(h * 0.5)
                        : wide       ? float(w * 0.5)
                                     : float(h * 0.5);
  // The short side over the long one, so inner shapes shrink along the short side in proportion.
  // For 8 x 4 the ratio is 0.5.
  const float ratio = wide ? float(double(h) / w) : float(double(w) / h);
  auto channel = [&](int shift, int k) {
    const int a = int((from >> shift) & 0xFF), b = int((to >> shift) & 0xFF);
    // Each channel's step is the float difference over the divisor. For example, 255 / 2.5 = 102.
    const float d = float(double(b - a) / divisor);
    // k times the step is truncated, added to the start and masked to a byte. So 3 x 102 = 306
    // wraps to 50 instead of clamping.
    return ColorRef((a + std::int64_t(double(k) * d)) & 0xFF) << shift;
  };
  // The ellipse styles first fill the whole rectangle with one end colour, which is what the
  // corners outside every ellipse keep.
  if (style == 10) picture.FillRect(picture.GetRect(), to);
  if (style == 11) picture.FillRect(picture.GetRect(), from);
  for (int i = 0; i < count; ++i) {
    // These styles run outward-in from step 0; the others start from step count and go down to 1.
    const bool up = style == 4 || style == 6 || style == 9 || style == 11;
    const int k = up ? i : count - i;
    const ColorRef color = channel(0, k) | channel(8, k) | channel(16, k);
    gfx::Rect rect;
    if (style <= 5)
      rect = {i, 0, w - i, h};
    else if (style <= 7)
      rect = {0, i, w, h - i};
    else {
      // The short side's inset is i times the ratio, truncated. For 8 x 4 at i = 3 this gives x =
      // 3 and y = 1.
      const int along = int(double(i) * ratio);
      const int x = wide ? i : along, y = wide ? along : i;
      rect = {x, y, w - x, h - y};
    }
    dc.SetBrushColor(color);
    if (style >= 10) {
      // Ellipses get an outline in their own colour, two pixels wide.
      dc.SetPen(psSolid, 2, color);
      dc.Ellipse(rect);
    } else {
      dc.FillRect(rect);
    }
  }
  return Snapshot(picture);
}

TEST_F(BackgroundTest, NestedStylesMatchPaintingEveryShapeWhole) {
  // The sizes cover a single pixel, odd sides, wide and tall shapes and a near square, so every
  // branch of the count and inset rules is reached.
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {7, 7}, {31, 12}, {12, 31}, {40, 39}};
  for (int style = 4; style <= 11; ++style) {
    for (const auto& [w, h] : sizes) {
      SCOPED_TRACE("style " + std::to_string(style) + " " + std::to_string(w) + "x" + std::to_string(h));
      ASSERT_EQ(target.Create(w, h, kSentinel), 1);
      bg.PaintGradient(0x2080FF, 0xE01000, style);
      EXPECT_EQ(Snapshot(target), PaintWhole(style, w, h, 0x2080FF, 0xE01000));
    }
  }
}

TEST_F(BackgroundTest, EllipseStylesFillTheCornersFirst) {
  ASSERT_EQ(target.Create(10, 10, kSentinel), 1);
  bg.PaintGradient(0x000000, 0x0000FF, 10);
  // On 10 x 10 the count is 5 and D = 5. The innermost ellipse is i = 4, so style 10 gives k = 5 -
  // 4 = 1, or 51 = 0x33. Style 11 counts up, giving k = 4, or 204 = 0xCC.
  EXPECT_EQ(At(target, 0, 0), 0x0000FFu);  // to, outside every ellipse
  EXPECT_EQ(At(target, 5, 5), 0x000033u);  // the innermost ellipse, step value 1 of D = 5
  bg.PaintGradient(0x000000, 0x0000FF, 11);
  EXPECT_EQ(At(target, 0, 0), 0x000000u);  // from
  EXPECT_EQ(At(target, 5, 5), 0x0000CCu);  // step value 4
}

TEST_F(BackgroundTest, GradientStyleOutsideTheTableOrEmptyListDrawsNothing) {
  // Styles outside 0 to 11 leave the target untouched.
  for (int style : {-1, 12, 1000}) {
    bg.PaintGradient(0x000000, 0xFFFFFF, style);
    EXPECT_EQ(At(target, 0, 0), kSentinel) << style;
  }
  settings.bggradient = true;
  // With no ";"-terminated entry, the style list yields -1 and nothing is painted.
  settings.gradientstring = "abc";
  bg.PaintBackground();
  EXPECT_EQ(At(target, 19, 9), kSentinel);
  // Style 2 runs left to right; with both end colours red, the whole target turns red.
  settings.gradientstring = " 2;";
  settings.gradientcolorfrom = 0x0000FF;
  settings.gradientcolorto = 0x0000FF;
  bg.PaintBackground();
  EXPECT_EQ(At(target, 19, 9), 0x0000FFu);
}

// ---- Background pictures: placement ----

// 4 x 2 quadrants: red, blue on top, green, white below. Scaled up, a tile's corners keep
// their colours, so the tile grid can be read back.
void Quadrants(CComPicture& picture) {
  // The colours are ColorRefs: 0x0000FF is red and 0xFF0000 is blue.
  picture.Create(4, 2, 0);
  for (int x = 0; x < 4; ++x) {
    picture.Bitmap->Pixels.SetPixel(x, 0, gfx::ColorRefToPixel(x < 2 ? 0x0000FF : 0xFF0000));
    picture.Bitmap->Pixels.SetPixel(x, 1, gfx::ColorRefToPixel(x < 2 ? 0x00FF00 : 0xFFFFFF));
  }
}

// Loose thresholds tolerate the blending that halftone stretching leaves near tile edges.
bool IsRed(ColorRef c) { return Red(c) > 200 && Green(c) < 60 && Blue(c) < 60; }
bool IsBlue(ColorRef c) { return Blue(c) > 200 && Red(c) < 60 && Green(c) < 60; }
bool IsGreen(ColorRef c) { return Green(c) > 200 && Red(c) < 60 && Blue(c) < 60; }

// Mode 2 tiles. A tile is the target's width over `size` when that is at least 16 pixels,
// otherwise 16. Its height keeps the picture's 2 : 1 shape. A size of zero or less gives one tile
// across. Each tile is checked by its corners: red at the top left, blue at the top right, green
// at the bottom left. A far corner is only checked when the tile lies wholly inside the target.
TEST_F(BackgroundTest, TilesFollowTheWidthRuleAndTheirProportions) {
  struct Case {
    int w, h, size;
    bool random;
    int tileWidth, tileHeight;
  } cases[] = {
      {1920, 4, 3, false, 640, 320},  // 4 columns, the fourth wholly outside
      {100, 30, 10, false, 16, 8},    // 10 pixels would be narrower than 16
      {64, 20, 0, false, 64, 32},     // no size: one tile across
      {64, 20, -2, false, 64, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " size " + std::to_string(c.size));
    ASSERT_EQ(target.Create(c.w, c.h, kSentinel), 1);
    CComPicture picture;
    Quadrants(picture);
    bg.PlaceBackgroundPicture(2, c.size, picture, c.random);
    for (int x = 0; x < c.w; x += c.tileWidth) {
      for (int y = 0; y < c.h; y += c.tileHeight) {
        EXPECT_TRUE(IsRed(At(target, x, y))) << x << "," << y;
        if (x + c.tileWidth <= c.w) {
          EXPECT_TRUE(IsBlue(At(target, x + c.tileWidth - 1, y))) << x << "," << y;
        }
        if (y + c.tileHeight <= c.h) {
          EXPECT_TRUE(IsGreen(At(target, x, y + c.tileHeight - 1))) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(BackgroundTest, TileTallerThanTheTargetShowsTheTopOfTheWholeTile) {
  ASSERT_EQ(target.Create(64, 20, kSentinel), 1);
  CComPicture picture;
  Quadrants(picture);
  // The tile is 64 x 32 on a 20-high target. The target must show the tile's top 20 rows, not a
  // squashed tile.
  bg.PlaceBackgroundPicture(2, 1, picture, false);  // a 64 x 32 tile
  CComPicture whole;
  whole.Create(64, 32, 0);
  // The reference tile is stretched with the same halftone mode, so the pixels must match exactly.
  whole.DC->SetStretchBltMode(kHalftone);
  whole.DC->StretchBlt(0, 0, 64, 32, *picture.DC, 0, 0, 4, 2, gfx::Rop::SrcCopy);
  Rows top = Snapshot(whole);
  top.resize(20);
  EXPECT_EQ(Snapshot(target), top);
}

TEST_F(BackgroundTest, RandomTileCountAndRandomModeUseRand) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    ASSERT_EQ(target.Create(240, 4, kSentinel), 1);
    CComPicture picture;
    Quadrants(picture);
    std::srand(seed);
    // With `random` set, the painter's first draw picks the mode: 0 stretch, 1 centre, 2 tile.
    // Tiling then draws 1 to 4 columns.
    const int mode = std::rand() % 3;
    const int across = mode == 2 ? std::rand() % 4 + 1 : 1;
    std::srand(seed);
    bg.PlaceBackgroundPicture(3, 4, picture, true);
    if (mode == 0) {  // stretched over the whole target
      EXPECT_TRUE(IsRed(At(target, 0, 0)));
      EXPECT_TRUE(IsBlue(At(target, 239, 0)));
    } else if (mode == 1) {  // centred at its own size
      EXPECT_EQ(At(target, 0, 0), 0u);
      // The 4 x 2 picture is centred at (118, 1) on 240 x 4, and the rest is cleared to black. Its
      // top row is red at x 118 and 119 and blue at x 120 and 121.
      EXPECT_EQ(At(target, 118, 1), 0x0000FFu);
      EXPECT_EQ(At(target, 121, 1), 0xFF0000u);
    } else {
      const int tw = 240 / across;
      EXPECT_TRUE(IsRed(At(target, 0, 0)));
      EXPECT_TRUE(IsBlue(At(target, tw - 1, 0)));
      if (across > 1) {
        EXPECT_TRUE(IsRed(At(target, tw, 0)));
      }
    }
  }
}

TEST_F(BackgroundTest, CentredPictureKeepsItsSizeOrShrinksToFit) {
  CComPicture small;
  small.Create(4, 2, 0x0000FF);
  ASSERT_EQ(target.Create(10, 6, kSentinel), 1);
  // Mode 1 centres the 4 x 2 picture at ((10 - 4) / 2, (6 - 2) / 2) = (3, 2) and paints the rest
  // black.
  bg.PlaceBackgroundPicture(1, 1, small, false);
  Rows expected(6, std::vector<ColorRef>(10, 0));
  for (int y = 2; y < 4; ++y)
    for (int x = 3; x < 7; ++x) expected[y][x] = 0x0000FF;
  EXPECT_EQ(Snapshot(target), expected);

  CComPicture wide;
  // Scaling 40 x 10 to a width of 10 gives a height of 2.5, truncated to 2, centred at y = (6 - 2)
  // / 2 = 2.
  wide.Create(40, 10, 0x00FF00);  // fits as 10 x 2 at (0, 2)
  bg.PlaceBackgroundPicture(1, 1, wide, false);
  expected.assign(6, std::vector<ColorRef>(10, 0));
  for (int y = 2; y < 4; ++y) expected[y].assign(10, 0x00FF00);
  EXPECT_EQ(Snapshot(target), expected);
}

TEST_F(BackgroundTest, StretchCoversTheTargetAndUnknownModesDrawNothing) {
  CComPicture picture;
  picture.Create(3, 3, 0x00FF00);
  // Mode 7 is not a placement, so the target keeps its sentinel.
  bg.PlaceBackgroundPicture(7, 1, picture, false);
  EXPECT_EQ(At(target, 0, 0), kSentinel);
  bg.PlaceBackgroundPicture(0, 1, picture, false);
  EXPECT_EQ(Snapshot(target), Rows(10, std::vector<ColorRef>(20, 0x00FF00)));
}

TEST_F(BackgroundTest, TileOfAVeryWidePictureIsOnePixelHigh) {
  CComPicture picture;
  picture.Create(16384, 1, 0xFF0000);
  // A proportional height of 20 / 16384 pixels would be 0. The tile is kept at least one pixel
  // high, so the rows repeat and fill all ten.
  bg.PlaceBackgroundPicture(2, 1, picture, false);  // 20 wide: the height would be 0
  EXPECT_EQ(Snapshot(target), Rows(10, std::vector<ColorRef>(20, 0xFF0000)));
}

// ---- Background pictures: sources ----

pack::Row SettingRow(const std::string& filename, int mediatype) {
  // A setting row names a picture by file name; in these tests, media type 0 marks a picture and 2
  // a clip.
  return {{"filename", filename}, {"mediatype", std::int64_t(mediatype)}};
}
// A media row maps a name to the index of its blob.
pack::Row NameRow(const std::string& name, int blob) {
  return {{"name", name}, {"media", std::int64_t(blob)}};
}

TEST_F(BackgroundTest, AnotherPictureOfTheProjectIsPickedFromThePictureMedia) {
  pack::Project packed;
  // `FakePic` reads its colour text as red, green, blue. So "FF0000" paints ColorRef 0x0000FF, and
  // "00FF00" paints ColorRef 0x00FF00.
  const int a = packed.AddBlob(FakePic(2, 2, "FF0000"));
  const int b = packed.AddBlob(FakePic(2, 2, "00FF00"));
  const int c = packed.AddBlob(FakePic(2, 2, "0000FF"));
  // Only the two picture settings are candidates. "B.png" must still find the media row "b.png",
  // and the apostrophe in "it's.png" must not break the lookup.
  packed.tables["setting"] = {SettingRow("it's.png", 0), SettingRow("clip.avi", 2), SettingRow("B.png", 0)};
  packed.tables["media"] = {NameRow("it's.png", a), NameRow("b.png", b), NameRow("clip.avi", c)};
  Open(packed);
  settings.bgimage = true;  // no source chosen: another picture of the project
  settings.imagebkshowoptions = 0;
  bool seen[2] = {};
  for (unsigned seed = 1; seed <= 16; ++seed) {
    std::srand(seed);
    // The kind draw is made even though only pictures are allowed, so it is replayed along with
    // the source draw before the pick.
    std::rand();  // kind
    std::rand();  // source
    const int pick = std::rand() % 2;
    seen[pick] = true;
    std::srand(seed);
    bg.PaintBackground();
    EXPECT_EQ(At(target, 4, 4), pick == 0 ? 0x0000FFu : 0x00FF00u) << seed;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

// A container file held as a few pieces with zeros between them, so that a blob can be
// gigabytes long; counts the bytes read from it.
class SparseContainer : public ByteSource {
 public:
  // The size is the furthest end of any piece; the gaps between pieces read as zeros.
  void Put(std::uint64_t at, const std::vector<std::uint8_t>& bytes) {
    pieces_.emplace_back(at, bytes);
    size_ = std::max(size_, at + bytes.size());
  }
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    // This range check is written so it cannot overflow when offset plus length would pass 2^64.
    if (offset > size_ || length > size_ - offset) return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::fill(out, out + length, 0);
    for (const auto& [at, bytes] : pieces_) {
      // Only the overlap of each piece with the requested range is copied, at its place in the
      // buffer.
      const std::uint64_t from = std::max(at, offset), to = std::min(at + bytes.size(), offset + length);
      if (from < to) std::copy(&bytes[from - at], &bytes[from - at] + (to - from), out + (from - offset));
    }
    *read += length;
    return true;
  }
  // Shared, so the test can still read the count after the container is moved into `TScrFile`.
  std::shared_ptr<std::uint64_t> read = std::make_shared<std::uint64_t>(0);

 private:
  std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> pieces_;
  std::uint64_t size_ = 0;
};

// The low 32 bits of v, little-endian.
std::vector<std::uint8_t> Le32(std::uint64_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

TEST_F(BackgroundTest, APictureInAHugeBlobIsReadFromItsHeaderNotWhole) {
  pack::Project packed;
  packed.projectId = "{0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}";
  packed.tables["setting"] = {SettingRow("huge.png", 0)};
  packed.tables["media"] = {NameRow("huge.png", 0)};
  const std::vector<std::uint8_t> database = pack::BuildDatabase(packed);
  // The blob is 3 GiB, large enough that reading it whole would be impossible in a test, while
  // every offset still fits in 32 bits.
  constexpr std::uint64_t kFirst = 16, kBlob = std::uint64_t(3) << 30;
  const std::uint64_t record = kFirst + 4 + kBlob;
  auto file = std::make_unique<SparseContainer>();
  const std::shared_ptr<std::uint64_t> read = file->read;
  // Layout written here: a 4-byte blob length at offset 16 and the fake picture at the blob's
  // start. The database record follows the blob. The trailer holds the blob offset, the record
  // offset and the project id.
  file->Put(kFirst, Le32(kBlob));
  file->Put(kFirst + 4, FakePic(2, 2, "00FF00"));
  file->Put(record, Le32(database.size()));
  file->Put(record + 4, database);
  std::vector<std::uint8_t> trailer = Le32(kFirst);
  for (std::uint8_t b : Le32(record)) trailer.push_back(b);
  trailer.insert(trailer.end(), packed.projectId.begin(), packed.projectId.end());
  file->Put(record + 4 + database.size(), trailer);
  container.Open(std::move(file), env.ProgramPath());
  ASSERT_TRUE(db.Open(container.DatabasePath));
  project.Attach(&db, &container);
  project.Load();
  media.Attach(&db, &container);
  bg.Attach(&settings, &project);

  *read = 0;
  CComPicture picture;
  ASSERT_EQ(bg.LoadExistingPicture(picture), 1);
  EXPECT_EQ(picture.GetRect(), (gfx::Rect{0, 0, 2, 2}));
  EXPECT_EQ(At(picture, 1, 1), 0x00FF00u);
  EXPECT_LE(*read, 64u * 1024);
}

// Each backimage row gives a full Windows path. The painter keeps the part after the last
// backslash and lower-cases it to find the media row, so "C:\Backs\Sky.PNG" becomes "sky.png".
TEST_F(BackgroundTest, UserPictureComesFromBackimageByItsLowerCaseFileName) {
  pack::Project packed;
  const int sky = packed.AddBlob(FakePic(2, 2, "123456"));
  const int quote = packed.AddBlob(FakePic(2, 2, "654321"));
  packed.tables["backimage"] = {{{"id", std::int64_t(1)}, {"name", std::string("C:\\Backs\\Sky.PNG")}},
                                {{"id", std::int64_t(2)}, {"name", std::string("D:\\x\\O'Hara.png")}}};
  packed.tables["media"] = {NameRow("sky.png", sky), NameRow("o'hara.png", quote)};
  Open(packed);
  // With the picture files marked as included, pictures are read from the packed media blobs.
  project.bincludepicturefile = true;
  settings.bgimage = settings.imgbkuseraddpicture = true;
  struct Case {
    std::string list;
    ColorRef expected;
  } cases[] = {
      {" 1;", 0x563412}, {" 2;", 0x214365}, {" 7;", 0x000000},  // no such row
      {"", 0x000000},    {"x", 0x000000},                       // no entry: id -1
  };
  for (const Case& c : cases) {
    // The sentinel is restored before each case, so black proves the painter painted it.
    target.FillRect(target.GetRect(), kSentinel);
    settings.selectedimagebackgroundstring = c.list;
    bg.PaintBackground();
    EXPECT_EQ(At(target, 0, 0), c.expected) << c.list;
  }
}

TEST_F(BackgroundTest, PictureFilesAreFoundThroughTheCatalogueOrBesideTheProgram) {
  zt::WriteText(env.dir.File("grass.png"), "FAKEPIC 1 1 00FF00");  // beside the program
  std::filesystem::create_directory(env.dir.File("elsewhere"));
  zt::WriteText(env.dir.File("elsewhere/grass.png"), "FAKEPIC 1 1 0000FF");
  pack::Project packed;
  packed.tables["setting"] = {SettingRow("grass.png", 0)};
  // The media row names the file by its full path in another folder.
  packed.tables["media"] = {NameRow(env.dir.File("elsewhere/grass.png"), 0)};
  Open(packed);
  project.bincludepicturefile = false;
  settings.bgimage = settings.imgbkexistingpicture = true;

  // Without looking beside the program, the file at the media row's path is used, and it is blue,
  // ColorRef 0xFF0000. With `lookcurrentpath` set, the same-named file beside the program wins,
  // and it is green.
  project.lookcurrentpath = false;
  bg.PaintBackground();
  EXPECT_EQ(At(target, 0, 0), 0xFF0000u);
  project.lookcurrentpath = true;
  bg.PaintBackground();
  EXPECT_EQ(At(target, 0, 0), 0x00FF00u);
}

TEST_F(BackgroundTest, DesktopSnapshotIsCopiedAtItsOwnSizeOrBlackWhenMissing) {
  pack::Project packed;
  Open(packed);
  settings.bgimage = settings.imgbkdesktop = true;
  // With no snapshot file in the project folder, the whole target is painted black.
  bg.PaintBackground();
  EXPECT_EQ(Snapshot(target), Rows(10, std::vector<ColorRef>(20, 0)));

  gfx::Bitmap desktop(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      desktop.SetPixel(x, y, gfx::MakePixel(std::uint8_t(50 * x), std::uint8_t(100 * y), 7));
  const std::vector<std::uint8_t> bmp = gfx::EncodeBmp(desktop);
  // The snapshot file sits in the project folder. It is copied to the top left at its own 3 x 2
  // size, and the rest of the target keeps its sentinel.
  zt::WriteFile(container.ProjectFolder() + "zemradsk.bmp", bmp);
  target.FillRect(target.GetRect(), kSentinel);
  bg.PaintBackground();
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      const ColorRef expected = x < 3 && y < 2 ? gfx::PixelToColorRef(desktop.GetPixel(x, y)) : kSentinel;
      EXPECT_EQ(At(target, x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(BackgroundTest, PictureSourcesArePickedAmongTheAllowedOnes) {
  pack::Project packed;
  const int a = packed.AddBlob(FakePic(1, 1, "00FF00"));
  const int b = packed.AddBlob(FakePic(1, 1, "0000FF"));
  packed.tables["setting"] = {SettingRow("a.png", 0)};
  packed.tables["media"] = {NameRow("a.png", a), NameRow("b.png", b)};
  packed.tables["backimage"] = {{{"id", std::int64_t(5)}, {"name", std::string("b.png")}}};
  Open(packed);
  project.bincludepicturefile = true;
  settings.bgimage = settings.imgbkdesktop = settings.imgbkexistingpicture = settings.imgbkuseraddpicture =
      true;
  settings.selectedimagebackgroundstring = "5;";
  // Sources in draw order: desktop snapshot (absent, so black), another project picture (a.png,
  // green), and the user's backimage id 5 (b.png, ColorRef 0xFF0000).
  const ColorRef bySource[] = {0x000000, 0x00FF00, 0xFF0000};  // no snapshot: black
  bool seen[3] = {};
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::srand(seed);
    // The kind draw is consumed first; `rand() % 3` then picks among the three allowed sources.
    std::rand();
    const int source = std::rand() % 3;
    seen[source] = true;
    target.FillRect(target.GetRect(), kSentinel);
    std::srand(seed);
    bg.PaintBackground();
    EXPECT_EQ(At(target, 0, 0), bySource[source]) << seed;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

// ---- Captions ----

// Stored height -12 is 16 pixels at 96 pixels per inch: box glyphs 8 wide, 16 high.
void TitleSettings(CMediaSetting& s, const std::string& title, int location) {
  s.UsePictureTitle = true;
  s.title = title;
  // 12 points at 96 pixels per inch is 12 x 96 / 72 = 16 pixels.
  s.PictureTitleFontHeight = -12;
  s.PictureTitleFontColor = 0x0000FF;
  s.TitleLocation = location;
  // These offsets are used only by the custom location code 9.
  s.TitleLeft = 7;
  s.TitleTop = 9;
}

// On 200 x 100, "abcd" is 32 x 16. Centre is (200 - 32) / 2 = 84 across and (100 - 16) / 2 = 42
// down. The right edge keeps a 20-pixel margin: 200 - 32 - 20 = 148. The bottom is 100 - 16 = 84.
// Code 9 uses (7, 9), and unknown codes draw at (0, 0).
TEST_F(BackgroundTest, TitleLandsWhereThePositionTablePutsIt) {
  struct Case {
    int code, x, y;
  } cases[] = {{0, 84, 0},  {1, 0, 0},  {2, 148, 0},  {3, 84, 84}, {4, 0, 84}, {5, 148, 84},
               {6, 84, 42}, {7, 0, 42}, {8, 148, 42}, {9, 7, 9},   {10, 0, 0}, {-1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(target.Create(200, 100, 0), 1);
    TitleSettings(settings, "abcd", c.code);  // 32 x 16
    bg.PaintTitle();
    ASSERT_FALSE(Text().drawn.empty());
    EXPECT_EQ(Text().drawn.back().x, c.x);
    EXPECT_EQ(Text().drawn.back().y, c.y);
    // The glyph box is filled from (x, y) to (x + 31, y + 15), and the pixels just past it stay
    // black.
    EXPECT_EQ(At(target, c.x, c.y), 0x0000FFu);
    EXPECT_EQ(At(target, c.x + 31, c.y + 15), 0x0000FFu);
    if (c.x + 32 < 200) {
      EXPECT_EQ(At(target, c.x + 32, c.y), 0u);
    }
    if (c.y + 16 < 100) {
      EXPECT_EQ(At(target, c.x, c.y + 16), 0u);
    }
  }
}

TEST_F(BackgroundTest, TitleAtTopRightKeepsTheTwentyPixelMargin) {
  ASSERT_EQ(target.Create(1920, 20, 0), 1);
  TitleSettings(settings, std::string(75, 'x'), 2);
  settings.PictureTitleFontHeight = -6;  // 8 pixels: glyphs 4 wide, the title 300
  bg.PaintTitle();
  ASSERT_EQ(Text().drawn.size(), 1u);
  // 75 glyphs of 4 pixels make 300, so top right is 1920 - 300 - 20 = 1600.
  EXPECT_EQ(Text().drawn[0].x, 1600);
}

TEST_F(BackgroundTest, CaptionFontCarriesHeightStyleCharacterSetAndColour) {
  struct Case {
    int storedHeight, pixelsPerInch;
    std::string style;
    int charSet;
    int height;
    unsigned bits;
  } cases[] = {
      {-12, 96, "", 1, 16, 0},
      {-11, 96, "1;3;", 204, 15, platform::kTextBold | platform::kTextUnderline},  // 14.67 rounds to 15
      {9, 96, " 2; 4;", 0, -12, platform::kTextItalic | platform::kTextStrikeOut},
      {-12, 120, "11;", 128, 20, platform::kTextBold},  // substring tests: "11;" holds "1;"
      {-7, 96, "1;2;3;4;", 161, 9, 15},                 // 9.33
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    Text().pixelsPerInch = c.pixelsPerInch;
    settings.UsePictureTitle = settings.UseDescription = true;
    settings.title = settings.description = "T";
    settings.PictureTitleFontHeight = settings.DescriptionFontHeight = c.storedHeight;
    settings.titlefontstyle = settings.descfontstyle = c.style;
    settings.PictureTitleFontCharSet = settings.DescriptionFontCharSet = c.charSet;
    settings.PictureTitleFontColor = settings.DescriptionFontColor = int(0xFF00FF00u);
    Text().drawn.clear();
    bg.PaintTitle();
    bg.PaintDescription();
    ASSERT_EQ(Text().drawn.size(), 2u);
    for (const auto& drawn : Text().drawn) {
      EXPECT_EQ(drawn.font.height, c.height);
      EXPECT_EQ(drawn.font.style, c.bits);
      EXPECT_EQ(drawn.font.charSet, c.charSet);
      EXPECT_TRUE(drawn.font.face.empty());
      EXPECT_EQ(drawn.color, 0x00FF00u);
    }
  }
}

TEST_F(BackgroundTest, DescriptionBlockFollowsItsLineRules) {
  struct Case {
    std::string text;
    int code;
    std::string drawn;
    int x, y;  // where the block is drawn
  } cases[] = {
      // Widest line 32, two lines of 16 after the empty last one is dropped: bottom centre.
      {"ab\r\ncdef\n\n", 3, "ab\ncdef", 84, 100 - 32 - 8},
      {"a\n", 3, "a", 96, 100 - 16 - 8},  // a final line break makes no empty line
      {"a\rbb\rc", 5, "a\nbb\nc", 200 - 16 - 20, 100 - 48 - 8},
      {"abc", 9, "abc", 11, 13 - 8},
      {"", 0, "", 100, -8},  // no lines: width -1, height 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(target.Create(200, 100, 0), 1);
    settings.UseDescription = true;
    settings.description = c.text;
    settings.DescriptionFontHeight = -12;
    settings.DescriptionFontColor = 0xFFFFFF;
    settings.DescriptionPosition = c.code;
    settings.DescriptionLeft = 11;
    settings.DescriptionTop = 13;
    Text().drawn.clear();
    bg.PaintDescription();
    ASSERT_EQ(Text().drawn.size(), 1u);
    EXPECT_EQ(Text().drawn[0].text, c.drawn);
    EXPECT_EQ(Text().drawn[0].x, c.x);
    EXPECT_EQ(Text().drawn[0].y, c.y);
  }
  // The lines of the first case, one cell apart: "ab" then "cdef".
  settings.description = "ab\r\ncdef\n\n";
  settings.DescriptionPosition = 3;
  ASSERT_EQ(target.Create(200, 100, 0), 1);
  bg.PaintDescription();
  // The block starts at (84, 60). "ab" fills rows 60 to 75 up to x 99, so x 100 is empty. "cdef"
  // fills rows 76 to 91 up to x 115, so row 92 and row 59 stay black.
  EXPECT_EQ(At(target, 84, 60), 0xFFFFFFu);
  EXPECT_EQ(At(target, 100, 60), 0u);
  EXPECT_EQ(At(target, 115, 91), 0xFFFFFFu);
  EXPECT_EQ(At(target, 84, 92), 0u);
  EXPECT_EQ(At(target, 84, 59), 0u);
}

// A caption larger than the frame is laid out only as far as the frame reaches: its start,
// cut where it has crossed the frame's width, and no more lines than cover its height.
TEST_F(BackgroundTest, TenMegabyteCaptionsAreLaidOutOnlyAsFarAsTheFrameReaches) {
  const std::size_t size = 10u << 20;
  std::string manyLines;
  manyLines.reserve(size);
  while (manyLines.size() + 3 <= size) manyLines += "ab\n";
  struct Case {
    std::string what, title, description;
    int code;
  } cases[] = {
      {"one line", std::string(size, 'x'), std::string(size, 'x'), 3},
      {"many lines", manyLines, manyLines, 6},
      {"custom place above the frame", std::string(size, 'x'), manyLines, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(target.Create(200, 100, 0), 1);
    TitleSettings(settings, c.title, c.code);
    // Negative offsets put the custom place (code 9) above and left of the frame.
    settings.TitleLeft = settings.DescriptionLeft = -50;
    settings.TitleTop = settings.DescriptionTop = -30;
    settings.UseDescription = true;
    settings.description = c.description;
    settings.DescriptionFontHeight = -12;
    settings.DescriptionFontColor = 0x00FF00;
    settings.DescriptionPosition = c.code;
    Text().drawn.clear();
    Text().measuredFonts.clear();
    Text().glyphsLaidOut = 0;
    bg.PaintTitle();
    bg.PaintDescription();
    ASSERT_EQ(Text().drawn.size(), 2u);
    // Measured and drawn: a frame's worth (glyphs 8 wide, lines 16 high), not the text.
    EXPECT_LE(Text().measuredFonts.size(), 20u);
    EXPECT_LE(Text().glyphsLaidOut, 2000u);
    EXPECT_LE(Text().drawn[0].text.size(), 100u);
    EXPECT_LE(Text().drawn[1].text.size(), 400u);
    // The drawn title is a prefix of the title, not some later part of it.
    EXPECT_EQ(c.title.compare(0, Text().drawn[0].text.size(), Text().drawn[0].text), 0);
    // The title's start lies on the frame, its first glyph visible.
    const auto& title = Text().drawn[0];
    // The title starts at or left of the frame's edge, and its first glyph ends to the right of 0,
    // or of -50 at the custom place.
    EXPECT_LE(title.x, 0);
    EXPECT_GT(title.x + 8, c.code == 9 ? -50 : 0);
  }
  // One long line at the top left fills the whole top row with the title's glyphs.
  ASSERT_EQ(target.Create(200, 100, 0), 1);
  TitleSettings(settings, std::string(size, 'x'), 1);
  settings.UseDescription = false;
  bg.PaintTitle();
  // Row 5 lies inside the first line's glyph boxes; every column must be lit.
  for (int x = 0; x < 200; ++x) ASSERT_EQ(At(target, x, 5), 0x0000FFu) << x;
  // Many lines in the centre cover the frame from top to bottom.
  settings.UsePictureTitle = false;
  settings.UseDescription = true;
  settings.description = manyLines;
  settings.DescriptionPosition = 6;
  ASSERT_EQ(target.Create(200, 100, 0), 1);
  bg.PaintDescription();
  // Column 95 is inside the centred "ab" block, and the lines must cover every row.
  for (int y = 0; y < 100; ++y) ASSERT_EQ(At(target, 95, y), 0x00FF00u) << y;
}

TEST_F(BackgroundTest, CaptionsRespectSwitchesPreviewAndTheTargetClip) {
  settings.solidcolor = 0x000000;
  TitleSettings(settings, "abcd", 1);
  settings.UseDescription = true;
  settings.description = "x";
  // Preview mode paints the background but no captions.
  bg.Paint(smPreview);
  EXPECT_TRUE(Text().drawn.empty());
  bg.Paint(smRun);
  EXPECT_EQ(Text().drawn.size(), 2u);

  settings.UsePictureTitle = settings.UseDescription = false;
  Text().drawn.clear();
  bg.Paint(smRun);
  EXPECT_TRUE(Text().drawn.empty());

  // Text obeys the canvas clip like every other drawing on the target.
  settings.UsePictureTitle = true;
  target.FillRect(target.GetRect(), 0);
  // A clip of 10 x 10 must stop the title at x = 10, just as it limits other drawing on the
  // target.
  target.Bitmap->Canvas.ClipRegion = gfx::Region(gfx::Rect{0, 0, 10, 10});
  bg.PaintTitle();
  EXPECT_EQ(At(target, 9, 0), 0x0000FFu);
  EXPECT_EQ(At(target, 10, 0), 0u);
}

}  // namespace
