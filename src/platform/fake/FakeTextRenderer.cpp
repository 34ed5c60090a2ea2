#include "platform/fake/FakeTextRenderer.h"

#include <cstdlib>
#include <string_view>

#include "gfx/Region.h"

namespace platform::fake {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Calls fn(line, lineIndex) for each line; CR LF, LF and CR end a line.
template <typename Fn>
void ForEachLine(const std::string& text, Fn&& fn) {
  std::size_t start = 0;
  int index = 0;
  while (true) {
    const std::size_t end = text.find_first_of("\r\n", start);
    fn(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start), index++);
    if (end == std::string::npos) return;
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    if (start >= text.size()) return;
  }
}

}  // namespace

std::int32_t FakeTextRenderer::CellHeight(const TextFont& font) {
  if (font.height == 0) return kDefaultCell;
  const std::int64_t magnitude = std::llabs(std::int64_t(font.height));
  return std::int32_t(magnitude > kMaxHeight ? kMaxHeight : magnitude);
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
  ForEachLine(text, [&](std::string_view line, int index) {
    std::int64_t left = x;
    const std::int64_t top = std::int64_t(y) + std::int64_t(index) * cell;
    for (char c : line) {
      if (IsContinuationByte(c)) continue;
      const bool visible = static_cast<unsigned char>(c) > ' ' && c != 0x7F;
      const std::int64_t right = left + width;
      // Boxes wholly off the bitmap are skipped before their corners could overflow.
      if (visible && right > 0 && left < target.Width() && top + cell > 0 && top < target.Height()) {
        const gfx::Rect box{std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(top + cell)};
        gfx::ForEachClippedRect(box.Intersected(target.Bounds()), clip,
                                [&](const gfx::Rect& piece) { target.Fill(piece, pixel); });
      }
      left = right;
    }
  });
}

}  // namespace platform::fake
