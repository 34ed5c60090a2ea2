/*
 * Measures and draws caption lines of UTF-8 text with GDI. Each call makes a memory device context
 * with the font selected (FontDc) and, for every line, decodes the UTF-8 to UTF-16 while keeping a
 * map from each unit back to source bytes (Decode). Fit measures doubling prefixes of a line until
 * one reaches the width. Drawing keeps only the lines that can touch the target and copies the box
 * they cover into a 32-bit DIB section selected into that same context. It draws there with a
 * transparent background and copies only the colour bytes back, limited to the clip's rectangles
 * when a clip is given. Nothing is kept between calls.
 */
#include "platform/win32/Win32TextRenderer.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <string>
#include <vector>

#include "gfx/Region.h"
#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32Text.h"

namespace platform::win32 {

namespace {

// A line in UTF-16 as GDI takes it, with the UTF-8 length of every prefix: end[i] is the
// byte length of the text up to and including unit i.
struct WideLine {
  std::wstring text;
  // One entry per UTF-16 unit, so both units of a surrogate pair carry the byte end of their one
  // character.
  std::vector<std::size_t> end;
};

// Decodes the first `length` bytes of `text`; a byte that starts no valid character becomes
// U+FFFD on its own, so every unit maps back to whole bytes of the source.
WideLine Decode(std::string_view text, std::size_t length) {
  WideLine line;
  // A character of n bytes gives at most two units and two only when n is 4, so units never
  // outnumber bytes and `length` covers both vectors.
  line.text.reserve(length);
  line.end.reserve(length);
  auto push = [&](char32_t c, std::size_t end) {
    // Characters above the BMP go out as a surrogate pair: U+1F600 gives 0xF600 after the
    // subtraction, so 0xD83D then 0xDE00.
    if (c >= 0x10000) {
      line.text.push_back(wchar_t(0xD800 + ((c - 0x10000) >> 10)));
      line.end.push_back(end);
      c = 0xDC00 + ((c - 0x10000) & 0x3FF);
    }
    line.text.push_back(wchar_t(c));
    line.end.push_back(end);
  };
  for (std::size_t pos = 0; pos < length;) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    // 0xC0 and 0xC1 could only start overlong forms, 0x80–0xBF are continuation bytes and 0xF5 and
    // above would pass U+10FFFF, so all of these are refused as leads.
    const int extra = lead < 0x80                   ? 0
                      : lead >= 0xC2 && lead < 0xE0 ? 1
                      : lead >= 0xE0 && lead < 0xF0 ? 2
                      : lead >= 0xF0 && lead < 0xF5 ? 3
                                                    : -1;
    char32_t c = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
    // A sequence cut off by `length` counts as invalid, so a line ending mid-character ends in
    // U+FFFD rather than reading past `length`.
    bool valid = extra >= 0 && pos + std::size_t(extra) < length;
    for (int i = 1; valid && i <= extra; ++i) {
      const auto next = static_cast<unsigned char>(text[pos + std::size_t(i)]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF and UTF-16
    // surrogate code points.
    valid = valid && (extra == 0 || c >= minimum) && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    if (!valid) {
      // Only the lead byte is used up, so each following byte is decoded on its own and the
      // offsets in `end` stay exact.
      push(0xFFFD, ++pos);
      continue;
    }
    pos += std::size_t(extra) + 1;
    push(c, pos);
  }
  return line;
}

// Returning 0 stops the enumeration at the first match; the flag travels in the LPARAM.
int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FaceExists(const std::wstring& face) {
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  // The zeroed query keeps the name terminated even when it is cut at LF_FACESIZE - 1 units.
  std::wcsncpy(query.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  bool found = false;
  HDC screen = GetDC(nullptr);
  // DEFAULT_CHARSET in the query enumerates the face in every character set, so the face counts as
  // found in any of them.
  EnumFontFamiliesExW(screen, &query, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

LOGFONTW LogFontFor(const TextFont& font) {
  LOGFONTW lf{};
  const std::int32_t magnitude = ClampedHeight(font.height);
  // In GDI a negative lfHeight asks for the character height and a positive one for the cell
  // height; a height of 0 becomes the default as a character height.
  lf.lfHeight = font.height == 0  ? -Win32TextRenderer::kDefaultPixelSize
                : font.height < 0 ? -magnitude
                                  : magnitude;
  lf.lfWeight = (font.style & kTextBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (font.style & kTextItalic) ? TRUE : FALSE;
  lf.lfUnderline = (font.style & kTextUnderline) ? TRUE : FALSE;
  lf.lfStrikeOut = (font.style & kTextStrikeOut) ? TRUE : FALSE;
  // A character set outside a byte's range falls back to DEFAULT_CHARSET instead of being
  // truncated.
  lf.lfCharSet = font.charSet >= 0 && font.charSet <= 255 ? BYTE(font.charSet) : BYTE(DEFAULT_CHARSET);
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = ANTIALIASED_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
  std::wstring face = Wide(font.face);
  // The mapper would stand in any face for a missing one; ours is the default face.
  if (face.empty() || face.size() >= LF_FACESIZE || face.find(L'\0') != std::wstring::npos ||
      !FaceExists(face)) {
    face = Win32TextRenderer::kDefaultFace;
  }
  std::wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return lf;
}

// A memory device context with the font selected, for the life of one call.
class FontDc {
 public:
  // A null argument makes the context compatible with the screen.
  explicit FontDc(const TextFont& font) : dc_(CreateCompatibleDC(nullptr)) {
    const LOGFONTW lf = LogFontFor(font);
    font_ = CreateFontIndirectW(&lf);
    if (dc_ && font_) oldFont_ = SelectObject(dc_, font_);
    // A zero height marks a context without metrics, so IsValid is false and callers draw and
    // measure nothing.
    if (!dc_ || !GetTextMetricsW(dc_, &metrics_)) metrics_.tmHeight = 0;
  }
  ~FontDc() {
    // The old font goes back in first, so the created font is no longer selected when it is
    // deleted.
    if (oldFont_) SelectObject(dc_, oldFont_);
    if (font_) DeleteObject(font_);
    if (dc_) DeleteDC(dc_);
  }
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;

  bool IsValid() const { return dc_ != nullptr && font_ != nullptr && metrics_.tmHeight > 0; }
  HDC Dc() const { return dc_; }
  std::int32_t Cell() const { return metrics_.tmHeight; }

 private:
  HDC dc_;
  HFONT font_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
  TEXTMETRICW metrics_{};
};

struct WideFit {
  LineFit fit;
  std::wstring text;  // the fitted part
};

// Lays out growing prefixes of `text` (each twice the last) until one reaches `maxWidth` or
// the text ends, so the work is bounded by the width, not the text's length.
WideFit Fit(const FontDc& font, std::string_view text, std::int32_t maxWidth) {
  WideFit result;
  // The height is set before any early return, so even an empty fit reports the line's height.
  result.fit.extent.height = font.Cell();
  if (text.empty() || maxWidth <= 0) return result;
  const std::size_t limit = Utf8Prefix(text, TextRenderer::kMaxLineBytes);
  // Pieces of 256, 512, 1024… bytes; each pass decodes and measures its piece from the start of
  // the line.
  for (std::size_t piece = 256;; piece *= 2) {
    std::size_t end = std::min(limit, piece);
    // A piece ending before the limit is shortened with Utf8Prefix and kept at least one byte
    // long.
    if (end < limit) end = std::max<std::size_t>(Utf8Prefix(text, end), 1);
    WideLine line = Decode(text, end);
    if (line.text.empty()) return result;
    std::vector<INT> dx(line.text.size());
    SIZE size{};
    if (!GetTextExtentExPointW(font.Dc(), line.text.data(), int(line.text.size()), 0, nullptr, dx.data(),
                               &size))
      return result;
    // dx[i] is the width through unit i; the first unit reaching maxWidth is kept, so with
    // maxWidth 100 and dx {40, 90, 130} the fit is three units, 130 wide.
    const auto reached = std::find_if(dx.begin(), dx.end(), [&](INT w) { return w >= maxWidth; });
    // Nothing reached the width yet and text remains, so the next, doubled piece is measured.
    if (reached == dx.end() && end < limit) continue;
    std::size_t cut = reached == dx.end() ? dx.size() : std::size_t(reached - dx.begin()) + 1;
    // A surrogate pair is one character.
    if (cut < line.text.size() && line.text[cut] >= 0xDC00 && line.text[cut] <= 0xDFFF) ++cut;
    // The byte length comes from the map, so a fit ending on U+FFFD still counts the one byte it
    // stands for.
    result.fit.length = line.end[cut - 1];
    result.fit.extent.width = dx[cut - 1];
    line.text.resize(cut);
    result.text = std::move(line.text);
    return result;
  }
}

struct PlacedLine {
  std::int64_t top;
  std::wstring text;
};

// A top-down 32-bit DIB section, the layout of our bitmaps.
class DibSection {
 public:
  // A negative height makes rows run top-down; 32-bit rows are always DWORD aligned, so the pitch
  // is width * 4.
  DibSection(HDC dc, std::int32_t width, std::int32_t height) : dc_(dc) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ && bits) {
      view_ = gfx::Bitmap::Wrap(bits, width, height, width * 4);
      old_ = SelectObject(dc, bitmap_);
    }
  }
  ~DibSection() {
    if (old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
  }
  DibSection(const DibSection&) = delete;
  DibSection& operator=(const DibSection&) = delete;

  // Valid only once the bitmap is selected into the context, which needs both the bitmap and its
  // bits.
  bool IsValid() const { return old_ != nullptr; }
  gfx::Bitmap& Pixels() { return view_; }

 private:
  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  gfx::Bitmap view_;
};

// Copies the colours of `from` (in `source`) to (x, y) in `target`; the X bytes stay the target's.
void CopyColours(gfx::Bitmap& target, std::int32_t x, std::int32_t y, const gfx::Bitmap& source,
                 const gfx::Rect& from) {
  // `from` is in source coordinates and (x, y) in target coordinates; callers keep both inside
  // their bitmaps.
  for (std::int32_t row = 0; row < from.Height(); ++row) {
    gfx::Pixel* out = target.Row(y + row) + x;
    const gfx::Pixel* in = source.Row(from.top + row) + from.left;
    for (std::int32_t i = 0; i < from.Width(); ++i)
      out[i] = (in[i] & gfx::kRgbMask) | (out[i] & ~gfx::kRgbMask);
  }
}

void Draw(gfx::Bitmap& target, std::int32_t x, std::int32_t y, std::string_view text, const TextFont& font,
          gfx::ColorRef color, const gfx::Region* clip) {
  const FontDc fontDc(font);
  if (!fontDc.IsValid()) return;
  // One line advances by the font's full tmHeight.
  const std::int64_t cell = fontDc.Cell();
  // Glyphs may reach a little outside their advance (italics, overhangs); a cell's worth of
  // margin keeps every glyph that can touch the picture.
  const std::int64_t margin = cell + 2;
  std::vector<PlacedLine> lines;
  std::int64_t widest = 0;
  ForEachTextLine(text, [&](std::string_view line, int index) {
    const std::int64_t top = std::int64_t(y) + std::int64_t(index) * cell;
    // Returning false ends the walk; a line above the picture or starting past its right edge only
    // skips itself.
    if (top >= target.Height() + margin) return false;  // every further line lies lower still
    if (top + cell + margin <= 0 || x >= target.Width() + margin) return true;
    // Only the width from x to the right edge plus the margin is fitted, so a long line costs what
    // can be seen.
    const std::int64_t reach = std::int64_t(target.Width()) + margin - x;
    WideFit fit = Fit(fontDc, line, std::int32_t(std::min<std::int64_t>(reach, INT32_MAX)));
    // Lines whose fitted text ends left of the picture by more than the margin are dropped.
    if (std::int64_t(x) + fit.fit.extent.width + margin <= 0 || fit.text.empty()) return true;
    widest = std::max<std::int64_t>(widest, fit.fit.extent.width);
    lines.push_back({top, std::move(fit.text)});
    return true;
  });
  if (lines.empty()) return;
  // Coordinates are kept within half the int32 range, so right minus left of the box cannot
  // overflow; -10^10 becomes INT32_MIN / 2.
  auto clamp = [](std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
  };
  // Lines are pushed in order of index, so the first has the smallest top and the last the
  // largest.
  gfx::Rect box{clamp(x - margin), clamp(lines.front().top - margin), clamp(x + widest + margin),
                clamp(lines.back().top + cell + margin)};
  box = box.Intersected(target.Bounds());
  if (clip) box = box.Intersected(clip->BoundingBox());
  if (box.IsEmpty()) return;

  // The DIB is selected into the font's context, so ExtTextOutW below draws onto the copy.
  DibSection dib(fontDc.Dc(), box.Width(), box.Height());
  if (!dib.IsValid()) return;
  // The copy holds the target's present colours, so the transparent drawing lands on the real
  // picture.
  CopyColours(dib.Pixels(), 0, 0, target, box);
  SetBkMode(fontDc.Dc(), TRANSPARENT);
  // Only the low 24 bits reach GDI as a COLORREF.
  SetTextColor(fontDc.Dc(), COLORREF(color & 0x00FFFFFF));
  SetTextAlign(fontDc.Dc(), TA_TOP | TA_LEFT | TA_NOUPDATECP);
  for (const PlacedLine& line : lines) {
    ExtTextOutW(fontDc.Dc(), int(x - box.left), int(line.top - box.top), 0, nullptr, line.text.data(),
                UINT(line.text.size()), nullptr);
  }
  // GDI may batch drawing; flushing makes the DIB's memory hold the text before it is read.
  GdiFlush();
  auto putBack = [&](const gfx::Rect& piece) {
    // Pieces are in target coordinates; shifting by the box's corner gives the same place in the
    // DIB.
    CopyColours(target, piece.left, piece.top, dib.Pixels(), piece.Translated(-box.left, -box.top));
  };
  if (clip) {
    // Only the clip's rectangles inside the box are copied back, so pixels outside the clip keep
    // their colours.
    clip->ForEachRectIn(box, putBack);
  } else {
    putBack(box);
  }
}

}  // namespace

int Win32TextRenderer::PixelsPerInchY() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  // 96 stands in when the screen context is unavailable or gives no positive value.
  return dpi > 0 ? dpi : 96;
}

LineFit Win32TextRenderer::FitLine(const TextFont& font, std::string_view text, std::int32_t maxWidth) {
  const FontDc fontDc(font);
  // A font that cannot be made fits nothing, with zero length and size.
  if (!fontDc.IsValid()) return {};
  return Fit(fontDc, text, maxWidth).fit;
}

void Win32TextRenderer::DrawText(gfx::Bitmap& target, std::int32_t x, std::int32_t y, std::string_view text,
                                 const TextFont& font, gfx::ColorRef color, const gfx::Region* clip) {
  if (target.IsEmpty() || text.empty()) return;
  Draw(target, x, y, text, font, color, clip);
}

}  // namespace platform::win32
