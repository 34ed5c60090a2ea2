#pragma once
// A box font for tests: every glyph is a filled box one cell high and half a cell wide, a
// space or a control character is an empty advance of the same width. A cell is the height's
// magnitude in pixels (16 for the default size), so where text lands is plain arithmetic.
// Every call is recorded, and so is every glyph laid out, measured or drawn.

#include <vector>

#include "platform/TextRenderer.h"

namespace platform::fake {

class FakeTextRenderer : public TextRenderer {
 public:
  struct Drawn {
    std::int32_t x = 0, y = 0;
    std::string text;
    TextFont font;
    gfx::ColorRef color = 0;
  };

  static constexpr std::int32_t kDefaultCell = 16;
  int pixelsPerInch = 96;
  std::vector<Drawn> drawn;             // every DrawText, in order
  std::vector<TextFont> measuredFonts;  // the font of every FitLine, in order
  std::uint64_t glyphsLaidOut = 0;      // glyphs looked at by every call so far

  // The cell height the box font gives `font`, and the advance of one glyph.
  static std::int32_t CellHeight(const TextFont& font);
  static std::int32_t GlyphWidth(const TextFont& font) { return CellHeight(font) / 2; }

  int PixelsPerInchY() override { return pixelsPerInch; }
  LineFit FitLine(const TextFont& font, std::string_view text, std::int32_t maxWidth) override;
  void DrawText(gfx::Bitmap& target, std::int32_t x, std::int32_t y, std::string_view text,
                const TextFont& font, gfx::ColorRef color, const gfx::Region* clip = nullptr) override;
};

}  // namespace platform::fake
