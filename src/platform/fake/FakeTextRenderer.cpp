/*
 * Measures and draws text in the box font. FitLine counts how many characters fit a width, and
 * DrawText paints each line's visible glyphs as filled boxes, clipped to the bitmap and to an
 * optional region. A UTF-8 character of several bytes counts as one glyph in both. Each method
 * records its inputs and adds every glyph it looks at to glyphsLaidOut.
 */
#include "platform/fake/FakeTextRenderer.h"

#include "gfx/Region.h"

namespace platform::fake {

namespace {

// UTF-8 continuation bytes have 10 as their top two bits.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::int32_t FakeTextRenderer::CellHeight(const TextFont& font) {
  // A font height of 0 selects the default cell of 16. Any other height goes through
  // ClampedHeight.
  return font.height == 0 ? kDefaultCell : ClampedHeight(font.height);
}

LineFit FakeTextRenderer::FitLine(const TextFont& font, std::string_view text, std::int32_t maxWidth) {
  measuredFonts.push_back(font);
  const std::int64_t width = GlyphWidth(font);
  // Bytes beyond the prefix that Utf8Prefix allows within kMaxLineBytes are never looked at.
  const std::size_t limit = Utf8Prefix(text, kMaxLineBytes);
  std::size_t length = 0;
  std::int64_t advance = 0;
  // A glyph is taken whenever the advance so far is still below maxWidth, so the last glyph may
  // cross the limit. For example, with a cell of 16 (glyph width 8) and a maxWidth of 20, three
  // glyphs fit, for an advance of 24. A maxWidth of 0 or less fits nothing.
  while (length < limit && advance < maxWidth) {
    ++length;  // a glyph, with the continuation bytes of its character
    while (length < limit && IsContinuationByte(text[length])) ++length;
    advance += width;
    ++glyphsLaidOut;
  }
  return {length, {std::int32_t(advance), CellHeight(font)}};
}

void FakeTextRenderer::DrawText(gfx::Bitmap& target, std::int32_t x, std::int32_t y, std::string_view text,
                                const TextFont& font, gfx::ColorRef color, const gfx::Region* clip) {
  drawn.push_back({x, y, std::string(text), font, color});
  const std::int32_t cell = CellHeight(font), width = GlyphWidth(font);
  const gfx::Pixel pixel = gfx::ColorRefToPixel(color);
  ForEachTextLine(text, [&](std::string_view line, int index) {
    // 64-bit arithmetic keeps the top of a far line from overflowing. Line n starts n cells below
    // y.
    const std::int64_t top = std::int64_t(y) + std::int64_t(index) * cell;
    if (top >= target.Height()) return false;  // every further line lies lower still
    // A line wholly above the bitmap is skipped, but later lines may still reach it.
    if (top + cell <= 0) return true;
    std::int64_t left = x;
    const std::size_t limit = Utf8Prefix(line, kMaxLineBytes);
    for (std::size_t i = 0; i < limit && left < target.Width(); ++i) {
      const char c = line[i];
      // Continuation bytes belong to the glyph before them and add no advance.
      if (IsContinuationByte(c)) continue;
      ++glyphsLaidOut;
      // Spaces, control bytes and DEL advance without painting. Lead bytes of 0x80 and above
      // compare above the space as unsigned values, so they paint.
      const bool visible = static_cast<unsigned char>(c) > ' ' && c != 0x7F;
      const std::int64_t right = left + width;
      // Boxes wholly left of the bitmap are skipped. The rest are clipped to the bitmap first,
      // then to the clip region.
      if (visible && right > 0) {
        const gfx::Rect box{std::int32_t(left), std::int32_t(top), std::int32_t(right),
                            std::int32_t(top + cell)};
        gfx::ForEachClippedRect(box.Intersected(target.Bounds()), clip,
                                [&](const gfx::Rect& piece) { target.Fill(piece, pixel); });
      }
      left = right;
    }
    return true;
  });
}

}  // namespace platform::fake
