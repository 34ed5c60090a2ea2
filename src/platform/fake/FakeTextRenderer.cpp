#include "platform/fake/FakeTextRenderer.h"

#include <string_view>

#include "gfx/Region.h"

namespace platform::fake {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::int32_t FakeTextRenderer::CellHeight(const TextFont& font) {
  return font.height == 0 ? kDefaultCell : ClampedHeight(font.height);
}

TextExtent FakeTextRenderer::MeasureLine(const TextFont& font, const std::string& text) {
  measuredFonts.push_back(font);
  std::int32_t glyphs = 0;
  for (char c : text) glyphs += IsContinuationByte(c) ? 0 : 1;
  return {glyphs * GlyphWidth(font), CellHeight(font)};
}

void FakeTextRenderer::DrawText(gfx::Bitmap& target, std::int32_t x, std::int32_t y, const std::string& text,
                                const TextFont& font, gfx::ColorRef color, const gfx::Region* clip) {
  drawn.push_back({x, y, text, font, color});
  const std::int32_t cell = CellHeight(font), width = GlyphWidth(font);
  const gfx::Pixel pixel = gfx::ColorRefToPixel(color);
  ForEachTextLine(text, [&](std::string_view line, int index) {
    std::int64_t left = x;
    const std::int64_t top = std::int64_t(y) + std::int64_t(index) * cell;
    for (char c : line) {
      if (IsContinuationByte(c)) continue;
      const bool visible = static_cast<unsigned char>(c) > ' ' && c != 0x7F;
      const std::int64_t right = left + width;
      // Boxes wholly off the bitmap are skipped before their corners could overflow.
      if (visible && right > 0 && left < target.Width() && top + cell > 0 && top < target.Height()) {
        const gfx::Rect box{std::int32_t(left), std::int32_t(top), std::int32_t(right),
                            std::int32_t(top + cell)};
        gfx::ForEachClippedRect(box.Intersected(target.Bounds()), clip,
                                [&](const gfx::Rect& piece) { target.Fill(piece, pixel); });
      }
      left = right;
    }
  });
}

}  // namespace platform::fake
