// Caption text through GDI into our bitmaps, under Wine with its own fonts (Tahoma).

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

#include "gfx/Region.h"
#include "platform/win32/Win32TextRenderer.h"

namespace {

using platform::TextFont;
using platform::win32::Win32TextRenderer;

// The X byte is set, so a renderer that writes it is seen.
constexpr gfx::Pixel kBackground = 0xAB102030;

struct Box {
  int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  int changed = 0;
};

// Where the bitmap differs from `background`.
Box Changed(const gfx::Bitmap& bitmap, gfx::Pixel background = kBackground) {
  Box box;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (bitmap.GetPixel(x, y) == background) continue;
      ++box.changed;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

void ExpectSamePixels(const gfx::Bitmap& a, const gfx::Bitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
}

TEST(Win32TextRendererTest, TextLandsInItsCellInItsColourAndLeavesEveryOtherPixelAlone) {
  Win32TextRenderer renderer;
  const TextFont font{"", -24, 0, platform::kDefaultCharSet};
  const platform::TextExtent extent = renderer.FitLine(font, "HIH", INT32_MAX).extent;
  ASSERT_GT(extent.width, 24);
  ASSERT_GT(extent.height, 24);  // the cell holds more than the character height

  // A background of different colours: nothing is drawn behind the glyphs.
  gfx::Bitmap bitmap(200, 60), before(200, 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) bitmap.SetPixel(x, y, 0xAB000000 | gfx::MakePixel(20 + x / 4, 30 + y, 40));
  before = bitmap.Clone();
  renderer.DrawText(bitmap, 30, 10, "HIH", font, 0xFF0000FF);  // COLORREF red, with a top byte

  Box box;
  int solid = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      const gfx::Pixel was = before.GetPixel(x, y), now = bitmap.GetPixel(x, y);
      ASSERT_EQ(now >> 24, 0xABu) << "the X byte is kept at " << x << "," << y;
      if (now == was) continue;
      ++box.changed;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
      // Touched pixels are red or a blend of red and what was there: never more green or blue.
      EXPECT_LE(gfx::PixelGreen(now), gfx::PixelGreen(was)) << x << "," << y;
      EXPECT_LE(gfx::PixelBlue(now), gfx::PixelBlue(was)) << x << "," << y;
      if (gfx::SameRgb(now, gfx::MakePixel(255, 0, 0))) ++solid;
    }
  }
  ASSERT_GT(box.changed, 50);
  EXPECT_GT(solid, 20);  // the stems of the capitals
  EXPECT_GE(box.left, 30 - 1);
  EXPECT_GE(box.top, 10);
  EXPECT_LE(box.right, 30 + extent.width + 1);
  EXPECT_LE(box.bottom, 10 + extent.height);
  // Between the letters the background shows through.
  EXPECT_LT(box.changed, (box.right - box.left) * (box.bottom - box.top));
}

TEST(Win32TextRendererTest, AMissingFaceIsTheDefaultFace) {
  Win32TextRenderer renderer;
  gfx::Bitmap missing(160, 40, kBackground), tahoma(160, 40, kBackground), unnamed(160, 40, kBackground);
  renderer.DrawText(missing, 2, 2, "Zemra 42", TextFont{"No Such Face Anywhere", -20, 0, 1}, 0xFFFFFF);
  renderer.DrawText(tahoma, 2, 2, "Zemra 42", TextFont{"Tahoma", -20, 0, 1}, 0xFFFFFF);
  renderer.DrawText(unnamed, 2, 2, "Zemra 42", TextFont{"", -20, 0, 1}, 0xFFFFFF);
  ASSERT_GT(Changed(tahoma).changed, 0);
  ExpectSamePixels(missing, tahoma);
  ExpectSamePixels(unnamed, tahoma);
}

TEST(Win32TextRendererTest, HeightsStylesAndLines) {
  Win32TextRenderer renderer;
  // A positive height is the cell height, a negative one the character height.
  for (int cell : {12, 20, 33}) {
    EXPECT_NEAR(renderer.FitLine(TextFont{"", cell, 0, 1}, "x", INT32_MAX).extent.height, cell, 1) << cell;
    EXPECT_GT(renderer.FitLine(TextFont{"", -cell, 0, 1}, "x", INT32_MAX).extent.height, cell) << cell;
  }
  EXPECT_EQ(renderer.FitLine(TextFont{}, "x", INT32_MAX).extent.height,
            renderer.FitLine(TextFont{"", -Win32TextRenderer::kDefaultPixelSize, 0, 1}, "x", INT32_MAX)
                .extent.height);
  // Oversized heights from damaged data stop at the limit.
  EXPECT_NEAR(renderer.FitLine(TextFont{"", 100000, 0, 1}, "x", INT32_MAX).extent.height,
              platform::TextRenderer::kMaxHeight, 1);
  EXPECT_NEAR(
      renderer.FitLine(TextFont{"", INT32_MIN, 0, 1}, "x", INT32_MAX).extent.height,
      renderer.FitLine(TextFont{"", -platform::TextRenderer::kMaxHeight, 0, 1}, "x", INT32_MAX).extent.height,
      1);

  // Bold strokes are thicker, underline and strike-out add lines of their own, italics lean
  // the same glyphs.
  const auto drawn = [&](unsigned style) {
    gfx::Bitmap bitmap(120, 40, kBackground);
    renderer.DrawText(bitmap, 4, 4, "HHHH", TextFont{"", -20, style, 1}, 0xFFFFFF);
    return Changed(bitmap);
  };
  const Box plain = drawn(0);
  EXPECT_GT(drawn(platform::kTextBold).changed, plain.changed);
  EXPECT_GT(drawn(platform::kTextUnderline).bottom, plain.bottom);
  EXPECT_GT(drawn(platform::kTextStrikeOut).changed, plain.changed);
  EXPECT_NE(drawn(platform::kTextItalic).changed, plain.changed);

  // Each further line starts one cell lower; a final line break adds nothing.
  const TextFont font{"", -16, 0, 1};
  const int cell = renderer.FitLine(font, "", INT32_MAX).extent.height;
  for (const std::string_view twoLines : {"Hg\r\nHg", "Hg\nHg", "Hg\rHg"}) {
    gfx::Bitmap one(100, 100, kBackground), two(100, 100, kBackground), trailing(100, 100, kBackground);
    renderer.DrawText(one, 5, 5, "Hg", font, 0xFFFFFF);
    renderer.DrawText(two, 5, 5, twoLines, font, 0xFFFFFF);
    renderer.DrawText(trailing, 5, 5, "Hg\r\n", font, 0xFFFFFF);
    const Box first = Changed(one), both = Changed(two);
    EXPECT_EQ(both.top, first.top);
    EXPECT_EQ(both.bottom, first.bottom + cell);
    EXPECT_EQ(both.changed, 2 * first.changed);
    EXPECT_EQ(Changed(trailing).changed, first.changed);
  }
}

TEST(Win32TextRendererTest, ACharacterSetChoosesAFaceWithItsScript) {
  Win32TextRenderer renderer;
  // Cyrillic text draws glyphs in the Cyrillic character set, as in the default one.
  for (int charSet : {1, 204}) {
    gfx::Bitmap bitmap(200, 40, kBackground);
    renderer.DrawText(bitmap, 2, 2, "\xD0\x96\xD0\xB8\xD0\xB2", TextFont{"", -20, 0, charSet}, 0xFFFFFF);
    EXPECT_GT(Changed(bitmap).changed, 30) << charSet;
  }
}

TEST(Win32TextRendererTest, DrawingStaysInsideTheClipAndCopesWithFarCoordinates) {
  Win32TextRenderer renderer;
  const TextFont font{"", -30, 0, 1};
  gfx::Bitmap bitmap(120, 40, kBackground), whole(120, 40, kBackground);
  const gfx::Region clip = gfx::Region::Combine(gfx::Region(gfx::Rect{0, 0, 40, 40}),
                                                gfx::Region(gfx::Rect{70, 0, 90, 40}), gfx::RegionOp::Or);
  renderer.DrawText(bitmap, 0, 0, "MMMMMM", font, 0xFFFFFF, &clip);
  renderer.DrawText(whole, 0, 0, "MMMMMM", font, 0xFFFFFF);
  ASSERT_GT(Changed(bitmap).changed, 0);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) {
      const gfx::Pixel expected = clip.Contains(x, y) ? whole.GetPixel(x, y) : kBackground;
      ASSERT_EQ(bitmap.GetPixel(x, y), expected) << x << "," << y;
    }
  }

  gfx::Bitmap untouched(50, 50, kBackground);
  renderer.DrawText(untouched, INT32_MAX - 5, INT32_MIN + 5, "far", font, 0xFFFFFF);
  renderer.DrawText(untouched, -2000000000, 10, "far", font, 0xFFFFFF);
  renderer.DrawText(untouched, 10, 2000000000, "far", font, 0xFFFFFF);
  EXPECT_EQ(Changed(untouched).changed, 0);

  // Text cut by the edges draws what lies inside them, the same as on a larger picture.
  gfx::Bitmap small(30, 20, kBackground), large(90, 60, kBackground);
  renderer.DrawText(small, -12, -9, "Wg", font, 0xFFFFFF);
  renderer.DrawText(large, 18, 11, "Wg", font, 0xFFFFFF);
  ASSERT_GT(Changed(small).changed, 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(small.GetPixel(x, y), large.GetPixel(x + 30, y + 20)) << x << "," << y;
}

TEST(Win32TextRendererTest, ABottomUpViewIsDrawnTheWayAnOwnedBitmapIs) {
  Win32TextRenderer renderer;
  const TextFont font{"", -18, 0, 1};
  gfx::Bitmap owned(80, 30, kBackground), storage(80, 30, kBackground);
  // The rows of `storage` seen from its last row upwards.
  gfx::Bitmap view = gfx::Bitmap::Wrap(storage.Row(29), 80, 30, -storage.Pitch());
  renderer.DrawText(owned, 3, 4, "Ab", font, 0x00FF00);
  renderer.DrawText(view, 3, 4, "Ab", font, 0x00FF00);
  ASSERT_GT(Changed(owned).changed, 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(view.GetPixel(x, y), owned.GetPixel(x, y)) << x << "," << y;
}

// A caption ten megabytes long, made of `unit` over and over.
std::string Huge(const std::string& unit) {
  std::string text;
  text.reserve((10u << 20) + unit.size());
  while (text.size() < (10u << 20)) text += unit;
  return text;
}

// The start of the last UTF-8 character of text[0, length).
std::size_t LastCharacter(const std::string& text, std::size_t length) {
  std::size_t at = length - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

TEST(Win32TextRendererTest, FitLineLaysOutALineOnlyUntilItHasReachedTheWidth) {
  Win32TextRenderer renderer;
  const TextFont font{"", -16, 0, 1};
  // A line that fits is measured whole.
  const platform::LineFit whole = renderer.FitLine(font, "Zemra 42", 1000);
  EXPECT_EQ(whole.length, 8u);
  EXPECT_GT(whole.extent.width, 40);
  EXPECT_EQ(renderer.FitLine(font, "Zemra 42", 0).length, 0u);
  EXPECT_EQ(renderer.FitLine(font, "", 100).extent, (platform::TextExtent{0, whole.extent.height}));
  // Split measures add up: no kerning moves a line across a seam.
  EXPECT_EQ(
      renderer.FitLine(font, "Zemra", 1000).extent.width + renderer.FitLine(font, " 42", 1000).extent.width,
      whole.extent.width);

  // A long one stops at the character that reaches the width, on a character boundary.
  for (const std::string unit :
       {"W", "\xC3\xA9", "ab ", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80", "\xFF"}) {
    SCOPED_TRACE(unit);
    const std::string text = Huge(unit);
    const platform::LineFit fit = renderer.FitLine(font, text, 300);
    ASSERT_GT(fit.length, 0u);
    ASSERT_LT(fit.length, 1000u);
    EXPECT_NE(static_cast<unsigned char>(text[fit.length]) & 0xC0, 0x80);
    EXPECT_GE(fit.extent.width, 300);
    EXPECT_EQ(fit.extent.height, whole.extent.height);
    const std::string part = text.substr(0, fit.length);
    EXPECT_EQ(renderer.FitLine(font, part, INT32_MAX).extent.width, fit.extent.width);
    EXPECT_LT(
        renderer.FitLine(font, part.substr(0, LastCharacter(part, part.size())), INT32_MAX).extent.width,
        300);
  }
  // Characters that do not advance the pen stop at the byte limit.
  const platform::LineFit zeroWidth = renderer.FitLine(font, Huge("\xE2\x80\x8B"), 300);
  EXPECT_LE(zeroWidth.length, platform::TextRenderer::kMaxLineBytes);
}

TEST(Win32TextRendererTest, AHugeTextDrawsWhatItsVisiblePartDraws) {
  Win32TextRenderer renderer;
  const TextFont font{"", -16, 0, 1};
  struct Case {
    std::string what, text;
    std::size_t visible;  // a part at least as long as what can reach the bitmap
    int x;
  } cases[] = {
      {"one line", Huge("Wide "), 100, 5},
      {"many lines", Huge("Hg\r\n"), 20 * 4, 5},
      {"far to the left", Huge("Wide "), platform::TextRenderer::kMaxLineBytes, -5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gfx::Bitmap huge(300, 120, kBackground), part(300, 120, kBackground);
    renderer.DrawText(huge, c.x, 5, c.text, font, 0xFFFFFF);
    renderer.DrawText(part, c.x, 5, std::string_view(c.text).substr(0, c.visible), font, 0xFFFFFF);
    ASSERT_GT(Changed(part).changed, 100);
    ExpectSamePixels(huge, part);
  }
}

TEST(Win32TextRendererTest, PixelsPerInchIsTheScreens) {
  Win32TextRenderer renderer;
  const int dpi = renderer.PixelsPerInchY();
  EXPECT_GE(dpi, 72);
  EXPECT_LE(dpi, 480);
}

}  // namespace
