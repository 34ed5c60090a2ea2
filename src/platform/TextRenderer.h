#pragma once
// Caption text: the backend draws text straight into one of our bitmaps and measures it.
// Text is 8-bit in the system code page, which is UTF-8 here. Fonts follow the device-context
// rules our callers were written for: a height is in pixels, positive for the cell (ascent
// plus descent), negative for the character height alone.

#include <algorithm>
#include <cstddef>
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

// How much of a line was laid out: its first `length` bytes (whole characters), which are
// `extent.width` pixels wide; `extent.height` is the font's cell height.
struct LineFit {
  std::size_t length = 0;
  TextExtent extent;
};

// GUI thread only. The renderer keeps no state between calls: every call names its font.
// No call lays out more than can matter: the cost of a text is bounded by the width and
// height asked about, never by the text's length.
class TextRenderer {
 public:
  // Heights from the data are taken as given up to this size in pixels and stop there, so a
  // damaged row cannot ask for glyphs larger than any screen.
  static constexpr std::int32_t kMaxHeight = 2048;
  // No line is laid out past this many bytes, however little its characters advance.
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;

  virtual ~TextRenderer() = default;

  // The vertical resolution, in pixels per inch, that an off-screen picture reports; callers
  // turn heights given in points into pixels with it.
  virtual int PixelsPerInchY() = 0;

  // Lays `text` out as one line from its start until the pen has reached `maxWidth` (the
  // character that reaches it included) or the text ends, and tells how much that was.
  // Nothing beyond is looked at. The whole of a shorter text is measured exactly: its
  // advance width, and for an empty text 0. The caller splits lines first.
  virtual LineFit FitLine(const TextFont& font, std::string_view text, std::int32_t maxWidth) = 0;

  // Draws `text` in `color` (COLORREF, low 24 bits used) with the top-left corner of its first
  // line's cell at (x, y); nothing is drawn behind the glyphs. CR LF, LF and CR end a line;
  // each further line starts one cell height lower at x. The drawing is cut to `target` and,
  // when given, to `clip` (target coordinates). Coordinates may lie anywhere. Only what can
  // land on the target is laid out: lines below it are not looked at, and a line stops once
  // it has crossed the target's right edge.
  virtual void DrawText(gfx::Bitmap& target, std::int32_t x, std::int32_t y, std::string_view text,
                        const TextFont& font, gfx::ColorRef color, const gfx::Region* clip = nullptr) = 0;
};

// Calls fn(line, lineIndex) for each line of `text` by DrawText's rule (CR LF, LF and CR end
// a line, and a final line break starts no further line) until fn returns false.
template <typename Fn>
void ForEachTextLine(std::string_view text, Fn&& fn) {
  std::size_t start = 0;
  for (int index = 0;; ++index) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (!fn(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), index))
      return;
    if (end == std::string_view::npos) return;
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    if (start >= text.size()) return;
  }
}

// The length of the longest prefix of `text` no longer than `limit` bytes that ends on a
// character boundary of UTF-8.
inline std::size_t Utf8Prefix(std::string_view text, std::size_t limit) {
  if (limit >= text.size()) return text.size();
  while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
  return limit;
}

// The size of a font height, whichever sign it has, up to TextRenderer::kMaxHeight.
constexpr std::int32_t ClampedHeight(std::int32_t height) {
  const std::int64_t magnitude = height < 0 ? -std::int64_t(height) : std::int64_t(height);
  return std::int32_t(std::min<std::int64_t>(magnitude, TextRenderer::kMaxHeight));
}

}  // namespace platform
