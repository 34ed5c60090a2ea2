#pragma once
// Caption text: the backend draws text straight into one of our bitmaps and measures it.
// Text is 8-bit in the system code page, which is UTF-8 here. Fonts follow the device-context
// rules our callers were written for: a height is in pixels, positive for the cell (ascent
// plus descent), negative for the character height alone.

#include <cstdint>
#include <string>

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
  std::string face;           // empty, or a face the system lacks: the backend's default face
  std::int32_t height = 0;    // > 0 cell height, < 0 character height, 0 the default size
  unsigned style = 0;         // TextStyle bits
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

}  // namespace platform
