#pragma once
// Caption text: the backend draws text straight into one of our bitmaps and measures it.
// Text is 8-bit in the system code page, which is UTF-8 here. Fonts follow the device-context
// rules our callers were written for: a height is in pixels, positive for the cell (ascent
// plus descent), negative for the character height alone.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "gfx/Bitmap.h"
#include "gfx/Color.h"

namespace gfx {
class Region;
}

namespace platform {

// Font style bits; a font has any combination of them.
enum TextStyle : unsigned {
  kTextBold = 1,
  kTextItalic = 2,
  kTextUnderline = 4,
  kTextStrikeOut = 8,
};

// Character sets by their GDI numbers. Text stays UTF-8 whatever the set; the set only steers
// the choice of face towards one that has the script (128 Japanese, 161 Greek, 204 Cyrillic
// and so on). 1 lets the renderer choose.
inline constexpr int kDefaultCharSet = 1;

struct TextFont {
  std::string face;         // empty, or a face the system lacks: the backend's default face
  std::int32_t height = 0;  // > 0 cell height, < 0 character height, 0 the default size
  unsigned style = 0;       // TextStyle bits
  int charSet = kDefaultCharSet;
};

struct TextExtent {
  std::int32_t width = 0;
  std::int32_t height = 0;
  constexpr bool operator==(const TextExtent&) const = default;
};

// GUI thread only. The renderer keeps no state between calls: every call names its font.
class TextRenderer {
 public:
  // Heights from the data are taken as given up to this size in pixels and stop there, so a
  // damaged row cannot ask for glyphs larger than any screen.
  static constexpr std::int32_t kMaxHeight = 2048;

  virtual ~TextRenderer() = default;

  // The vertical resolution, in pixels per inch, that an off-screen picture reports; callers
  // turn heights given in points into pixels with it.
  virtual int PixelsPerInchY() = 0;

  // The size of `text` drawn as one line: its advance width and the font's cell height. An
  // empty text is 0 wide and one cell high. The caller splits lines first.
  virtual TextExtent MeasureLine(const TextFont& font, const std::string& text) = 0;

  // Draws `text` in `color` (COLORREF, low 24 bits used) with the top-left corner of its first
  // line's cell at (x, y); nothing is drawn behind the glyphs. CR LF, LF and CR end a line;
  // each further line starts one cell height lower at x. The drawing is cut to `target` and,
  // when given, to `clip` (target coordinates). Coordinates may lie anywhere.
  virtual void DrawText(gfx::Bitmap& target, std::int32_t x, std::int32_t y, const std::string& text,
                        const TextFont& font, gfx::ColorRef color, const gfx::Region* clip = nullptr) = 0;
};

// Calls fn(line, lineIndex) for each line of `text` by DrawText's rule: CR LF, LF and CR end
// a line, and a final line break starts no further line.
template <typename Fn>
void ForEachTextLine(const std::string& text, Fn&& fn) {
  std::size_t start = 0;
  for (int index = 0;; ++index) {
    const std::size_t end = text.find_first_of("\r\n", start);
    fn(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start),
       index);
    if (end == std::string::npos) return;
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    if (start >= text.size()) return;
  }
}

// The size of a font height, whichever sign it has, up to TextRenderer::kMaxHeight.
constexpr std::int32_t ClampedHeight(std::int32_t height) {
  const std::int64_t magnitude = height < 0 ? -std::int64_t(height) : std::int64_t(height);
  return std::int32_t(std::min<std::int64_t>(magnitude, TextRenderer::kMaxHeight));
}

}  // namespace platform
