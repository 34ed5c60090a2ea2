#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <climits>
#include <string>
#include <string_view>

#include "gfx/Region.h"
#include "platform/qt/QtTextRenderer.h"

namespace {

using platform::TextFont;
using platform::qt::QtTextRenderer;

constexpr gfx::Pixel kBackground = 0x00102030;

struct Box {
  int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  int changed = 0;
};

// Where the bitmap differs from the background colour.
Box Changed(const gfx::Bitmap& bitmap) {
  Box box;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (gfx::SameRgb(bitmap.GetPixel(x, y), kBackground)) continue;
      ++box.changed;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

TEST(QtTextRendererTest, TextLandsInTheBitmapInItsColourWithoutABackground) {
  QtTextRenderer renderer;
  gfx::Bitmap bitmap(200, 60, kBackground);
  const TextFont font{"", -24, 0, platform::kDefaultCharSet};
  const platform::TextExtent extent = renderer.FitLine(font, "HIH", INT32_MAX).extent;
  ASSERT_GT(extent.width, 24);
  ASSERT_GT(extent.height, 24);  // the cell holds more than the character height

  renderer.DrawText(bitmap, 30, 10, "HIH", font, 0x0000FF);  // COLORREF red
  const Box box = Changed(bitmap);
  ASSERT_GT(box.changed, 50);
  EXPECT_GE(box.left, 30 - 1);
  EXPECT_GE(box.top, 10);
  EXPECT_LE(box.right, 30 + extent.width + 1);
  EXPECT_LE(box.bottom, 10 + extent.height);

  // The stems of the capitals are solid red: bytes B 0, G 0, R 255. Other touched pixels are
  // a blend of red and the background, never another colour box.
  int solid = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const gfx::Pixel p = bitmap.GetPixel(x, y);
      if (gfx::SameRgb(p, gfx::MakePixel(255, 0, 0))) ++solid;
      EXPECT_LE(gfx::PixelGreen(p), 0x20);
      EXPECT_LE(gfx::PixelBlue(p), 0x30);
    }
  }
  EXPECT_GT(solid, 20);
  // Between the letters the background shows through.
  EXPECT_LT(box.changed, (box.right - box.left) * (box.bottom - box.top));
}

TEST(QtTextRendererTest, MissingFaceFallsBackToDejaVuSans) {
  const QFont fallback = QtTextRenderer::FontFor(TextFont{"No Such Face Anywhere", -20, 0, 1});
  EXPECT_EQ(fallback.family(), QString("DejaVu Sans"));
  EXPECT_EQ(QFontInfo(fallback).family(), QString("DejaVu Sans"));
  EXPECT_EQ(QFontInfo(QtTextRenderer::FontFor(TextFont{})).family(), QString("DejaVu Sans"));

  QtTextRenderer renderer;
  gfx::Bitmap missing(160, 40, kBackground), dejaVu(160, 40, kBackground);
  renderer.DrawText(missing, 2, 2, "Zemra 42", TextFont{"No Such Face Anywhere", -20, 0, 1}, 0xFFFFFF);
  renderer.DrawText(dejaVu, 2, 2, "Zemra 42", TextFont{"DejaVu Sans", -20, 0, 1}, 0xFFFFFF);
  ASSERT_GT(Changed(dejaVu).changed, 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 160; ++x) ASSERT_EQ(missing.GetPixel(x, y), dejaVu.GetPixel(x, y)) << x << "," << y;
}

TEST(QtTextRendererTest, HeightsStylesAndLines) {
  QtTextRenderer renderer;
  // A positive height is the cell height.
  for (int cell : {12, 20, 33}) {
    EXPECT_NEAR(renderer.FitLine(TextFont{"", cell, 0, 1}, "x", INT32_MAX).extent.height, cell, 1) << cell;
  }
  const QFont styled = QtTextRenderer::FontFor(TextFont{
      "", -18,
      platform::kTextBold | platform::kTextItalic | platform::kTextUnderline | platform::kTextStrikeOut,
      204});
  EXPECT_TRUE(styled.bold());
  EXPECT_TRUE(styled.italic());
  EXPECT_TRUE(styled.underline());
  EXPECT_TRUE(styled.strikeOut());
  EXPECT_EQ(styled.pixelSize(), 18);
  EXPECT_GT(renderer.FitLine(TextFont{"", -18, platform::kTextBold, 1}, "WWWW", INT32_MAX).extent.width,
            renderer.FitLine(TextFont{"", -18, 0, 1}, "WWWW", INT32_MAX).extent.width);
  // Oversized heights from damaged data stop at the limit.
  EXPECT_EQ(QtTextRenderer::FontFor(TextFont{"", -100000, 0, 1}).pixelSize(),
            platform::TextRenderer::kMaxHeight);

  // Each further line starts one cell lower; a final line break adds nothing.
  const TextFont font{"", -16, 0, 1};
  const int cell = renderer.FitLine(font, "", INT32_MAX).extent.height;
  gfx::Bitmap one(100, 100, kBackground), two(100, 100, kBackground), trailing(100, 100, kBackground);
  renderer.DrawText(one, 5, 5, "Hg", font, 0xFFFFFF);
  renderer.DrawText(two, 5, 5, "Hg\r\nHg", font, 0xFFFFFF);
  renderer.DrawText(trailing, 5, 5, "Hg\n", font, 0xFFFFFF);
  const Box first = Changed(one), both = Changed(two);
  EXPECT_EQ(both.top, first.top);
  EXPECT_EQ(both.bottom, first.bottom + cell);
  EXPECT_EQ(Changed(trailing).changed, first.changed);
}

TEST(QtTextRendererTest, DrawingStaysInsideTheClipAndCopesWithFarCoordinates) {
  QtTextRenderer renderer;
  const TextFont font{"", -30, 0, 1};
  gfx::Bitmap bitmap(120, 40, kBackground);
  const gfx::Region clip(gfx::Rect{0, 0, 40, 40});
  renderer.DrawText(bitmap, 0, 0, "MMMMMM", font, 0xFFFFFF, &clip);
  const Box box = Changed(bitmap);
  ASSERT_GT(box.changed, 0);
  EXPECT_LE(box.right, 40);

  gfx::Bitmap untouched(50, 50, kBackground);
  renderer.DrawText(untouched, INT32_MAX - 5, INT32_MIN + 5, "far", font, 0xFFFFFF);
  renderer.DrawText(untouched, -2000000000, 10, "far", font, 0xFFFFFF);
  EXPECT_EQ(Changed(untouched).changed, 0);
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

TEST(QtTextRendererTest, FitLineLaysOutALineOnlyUntilItHasReachedTheWidth) {
  QtTextRenderer renderer;
  const TextFont font{"", -16, 0, 1};
  // A line that fits is measured whole.
  const platform::LineFit whole = renderer.FitLine(font, "Zemra 42", 1000);
  EXPECT_EQ(whole.length, 8u);
  EXPECT_EQ(whole.extent.width, QFontMetrics(QtTextRenderer::FontFor(font)).horizontalAdvance("Zemra 42"));
  EXPECT_EQ(renderer.FitLine(font, "Zemra 42", 0).length, 0u);

  // A long one stops at the character that reaches the width, on a character boundary.
  for (const std::string unit : {"W", "\xC3\xA9", "ab ", "\xE6\x97\xA5\xE6\x9C\xAC"}) {
    SCOPED_TRACE(unit);
    const std::string text = Huge(unit);
    const platform::LineFit fit = renderer.FitLine(font, text, 300);
    ASSERT_GT(fit.length, 0u);
    ASSERT_LT(fit.length, 1000u);
    EXPECT_NE(static_cast<unsigned char>(text[fit.length]) & 0xC0, 0x80);
    EXPECT_GE(fit.extent.width, 300);
    EXPECT_EQ(fit.extent.height, whole.extent.height);
    const std::string part = text.substr(0, fit.length);
    EXPECT_NEAR(renderer.FitLine(font, part, INT32_MAX).extent.width, fit.extent.width, 1);
    EXPECT_LT(
        renderer.FitLine(font, part.substr(0, LastCharacter(part, part.size())), INT32_MAX).extent.width,
        300);
  }
  // Characters that do not advance the pen stop at the byte limit.
  const platform::LineFit zeroWidth = renderer.FitLine(font, Huge("\xE2\x80\x8B"), 300);
  EXPECT_LE(zeroWidth.length, platform::TextRenderer::kMaxLineBytes);
}

TEST(QtTextRendererTest, AHugeTextDrawsWhatItsVisiblePartDraws) {
  QtTextRenderer renderer;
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
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 300; ++x) ASSERT_EQ(huge.GetPixel(x, y), part.GetPixel(x, y)) << x << "," << y;
  }
}

}  // namespace
