/*
 * Carries out the drawing calls on canvases, the ownership of off-screen pictures, their loading
 * and saving, and the size rules used to place a picture in a frame. A CComPicture owns a TBitmap
 * (pixels plus canvas) and a CDC pointing at that canvas; Adopt swaps in new pixels and rebuilds
 * the CDC over them. CDC calls pass the canvas state, including its clip region, to the gfx
 * primitives, and each first checks for a surface, so a CDC over a canvas without one draws
 * nothing. Loads go through the platform decoder under PictureBudget() and leave the picture
 * unchanged when they fail.
 */
#include "picture/ComPicture.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "gfx/Bmp.h"
#include "gfx/Lines.h"
#include "gfx/StretchBlt.h"
#include "platform/Exception.h"
#include "platform/Services.h"
#include "project/Media.h"
#include "show/MonitorLayout.h"

using gfx::ColorRef;
using gfx::Rect;

namespace {

// Only kHalftone selects filtering; every other number, including the canvas default
// kBlackOnWhite, picks the nearest pixel.
gfx::StretchMode ModeOf(int stretchMode) {
  return stretchMode == kHalftone ? gfx::StretchMode::Halftone : gfx::StretchMode::ColorOnColor;
}

// Truncation toward zero into 32 bits; values beyond the range stop at its ends.
std::int32_t TruncToInt(double v) {
  // The comparison is false only for NaN, which becomes 0 rather than undefined behaviour in the
  // cast.
  if (!(v == v)) return 0;
  if (v >= double(INT32_MAX)) return INT32_MAX;
  if (v <= double(INT32_MIN)) return INT32_MIN;
  return std::int32_t(v);
}

}  // namespace

// ---- TCanvas ----

void TCanvas::Fill(const Rect& rect, ColorRef color) {
  if (Surface != nullptr) gfx::FillRect(*Surface, rect, gfx::ColorRefToPixel(color), Clip());
}

void TCanvas::FillRegion(const gfx::Region& region, ColorRef color) {
  if (Surface == nullptr) return;
  const gfx::Pixel pixel = gfx::ColorRefToPixel(color);
  // The region is intersected with the clip, so only pixels inside both are painted.
  if (ClipRegion) {
    gfx::FillRegion(*Surface, gfx::Region::Combine(region, *ClipRegion, gfx::RegionOp::And), pixel);
  } else {
    gfx::FillRegion(*Surface, region, pixel);
  }
}

// ---- CDC ----

ColorRef CDC::SetBkColor(ColorRef color) { return std::exchange(Canvas->BkColor, color); }

ColorRef CDC::GetPixel(std::int32_t x, std::int32_t y) const {
  const gfx::Bitmap* surface = Canvas->Surface;
  if (surface == nullptr || !surface->Bounds().Contains(x, y)) return kInvalidColor;
  if (Canvas->ClipRegion && !Canvas->ClipRegion->Contains(x, y)) return kInvalidColor;
  return gfx::PixelToColorRef(surface->GetPixel(x, y));
}

void CDC::SetPen(int style, std::int32_t width, ColorRef color) {
  Canvas->PenWidth = width;
  // The mask drops the top byte, so a stored pen colour is always plain RGB.
  Canvas->PenColor = color & gfx::kRgbMask;
  // A style outside psSolid..psInsideFrame keeps the old style, while the width and colour above
  // are still applied.
  if (style >= int(psSolid) && style <= int(psInsideFrame)) Canvas->PenStyle = TPenStyle(style);
}

void CDC::SetBrushColor(ColorRef color) { Canvas->BrushColor = color & gfx::kRgbMask; }

void CDC::MoveTo(std::int32_t x, std::int32_t y) { Canvas->PenPos = {x, y}; }

void CDC::LineTo(std::int32_t x, std::int32_t y) {
  // The pen moves to (x, y) before drawing, so it moves even when there is no surface to draw on.
  const gfx::Point from = std::exchange(Canvas->PenPos, gfx::Point{x, y});
  if (Canvas->Surface != nullptr)
    gfx::DrawLine(*Canvas->Surface, from, {x, y}, Canvas->Pen(), Canvas->Clip());
}

void CDC::FillRect(const Rect& rect) { Canvas->Fill(rect, Canvas->BrushColor); }

void CDC::Ellipse(const Rect& rect) {
  if (Canvas->Surface == nullptr) return;
  gfx::DrawEllipse(*Canvas->Surface, rect, Canvas->Pen(), gfx::ColorRefToPixel(Canvas->BrushColor),
                   Canvas->Clip());
}

bool CDC::BitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const CDC& source,
                 std::int32_t sx, std::int32_t sy, gfx::Rop rop) {
  // A source without a canvas or surface reports false and draws nothing.
  if (source.Canvas == nullptr || source.Canvas->Surface == nullptr) return false;
  return BitBltFromDC(x, y, width, height, *source.Canvas->Surface, sx, sy, rop);
}

bool CDC::BitBltFromDC(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       const gfx::Bitmap& source, std::int32_t sx, std::int32_t sy, gfx::Rop rop) {
  if (Canvas->Surface == nullptr) return false;
  gfx::BitBlt(*Canvas->Surface, x, y, width, height, source, sx, sy, rop, Canvas->Clip());
  return true;
}

// The previous mode is returned so a caller such as StretchHalftone can restore it afterwards.
int CDC::SetStretchBltMode(int mode) { return std::exchange(Canvas->StretchMode, mode); }

bool CDC::StretchBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     const CDC& source, std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                     gfx::Rop rop) {
  if (Canvas->Surface == nullptr || source.Canvas == nullptr || source.Canvas->Surface == nullptr)
    return false;
  const Rect dstRect = Rect::FromSize(x, y, width, height);
  const Rect srcRect = Rect::FromSize(sx, sy, sw, sh);
  if (dstRect.IsEmpty() || srcRect.IsEmpty()) return false;
  gfx::Bitmap& target = *Canvas->Surface;
  const gfx::Bitmap& pixels = *source.Canvas->Surface;
  const gfx::StretchMode mode = ModeOf(Canvas->StretchMode);
  // A plain copy is scaled straight into the target under the clip, with no temporary bitmap.
  if (rop == gfx::Rop::SrcCopy) {
    gfx::StretchBlt(target, dstRect, pixels, srcRect, Canvas->Clip(), mode);
    return true;
  }
  // Other operations combine the scaled source; only its visible part is scaled.
  const Rect visible = dstRect.Intersected(target.Bounds());
  if (visible.IsEmpty()) return true;
  gfx::Bitmap scaled(visible.Width(), visible.Height());
  gfx::StretchBlt(scaled, dstRect.Translated(-visible.left, -visible.top), pixels, srcRect, nullptr, mode);
  gfx::BitBlt(target, visible.left, visible.top, visible.Width(), visible.Height(), scaled, 0, 0, rop,
              Canvas->Clip());
  return true;
}

// ---- CComPicture ----

CComPicture::~CComPicture() = default;

void CComPicture::Adopt(gfx::Bitmap pixels) {
  // The new bitmap is built before Clear; Clear drops the DC before the bitmap its canvas belongs
  // to, and the new DC then wraps the new canvas.
  auto bitmap = std::make_unique<TBitmap>(std::move(pixels));
  Clear();
  Bitmap = std::move(bitmap);
  DC = std::make_unique<CDC>(&Bitmap->Canvas);
}

int CComPicture::Create(std::int32_t width, std::int32_t height, ColorRef color) {
  // The existing picture is kept untouched on a non-positive size.
  if (width <= 0 || height <= 0) return 0;
  Adopt(gfx::Bitmap(width, height, gfx::ColorRefToPixel(color & gfx::kRgbMask)));
  // The brush starts as the fill colour, so a later FillRect through the DC repeats it.
  Bitmap->Canvas.BrushColor = color & gfx::kRgbMask;
  return 1;
}

void CComPicture::Clear() {
  DC.reset();
  Bitmap.reset();
}

void CComPicture::DrawTo(CDC& target, std::int32_t x, std::int32_t y, gfx::Rop rop) const {
  if (!Bitmap) return;
  target.BitBltFromDC(x, y, Width(), Height(), Bitmap->Pixels, 0, 0, rop);
}

void CComPicture::DrawToPicture(CComPicture& target, std::int32_t x, std::int32_t y, gfx::Rop rop) const {
  if (!target.DC) return;
  DrawTo(*target.DC, x, y, rop);
}

void CComPicture::FillRect(const Rect& rect, ColorRef color) {
  if (!Bitmap) return;
  // Unmasked, as stored; our canvas has no system colours, so the top byte selects nothing.
  Bitmap->Canvas.BrushColor = color;
  DC->FillRect(rect);
}

Rect CComPicture::GetRect() const { return {0, 0, Width(), Height()}; }

void CComPicture::CaptureScreen(int monitor) {
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  GetScreenRect(monitor, left, top, width, height);
  // A zero-sized monitor rect makes Create fail and keeps the old picture; without a display the
  // new picture stays black.
  if (Create(width, height, 0) == 0) return;
  platform::Display* display = platform::Current().display;
  if (display == nullptr) return;
  const gfx::Bitmap screen = display->Capture(Rect::FromSize(left, top, width, height));
  DC->BitBltFromDC(0, 0, width, height, screen, 0, 0, gfx::Rop::SrcCopy);
}

int CComPicture::SaveToFile(const std::string& fileName) const {
  // An empty picture writes no file and still reports 1.
  if (!Bitmap || Bitmap->Pixels.IsEmpty()) return 1;
  platform::FileSystem* files = platform::Current().files;
  if (files == nullptr) throw Exception("Cannot create file \"" + fileName + "\".");
  files->WriteFile(fileName, gfx::EncodeBmp(Bitmap->Pixels));
  return 1;
}

int CComPicture::DrawTransparent(CDC& target, std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height) const {
  // Callers get 1 whether or not anything was drawn.
  if (!Bitmap || target.Canvas->Surface == nullptr || width <= 0 || height <= 0) return 1;
  gfx::Bitmap scaled(width, height);
  // The picture is scaled before the key is read, so the key is a pixel of the scaled image, not
  // of the stored one.
  gfx::StretchBlt(scaled, scaled.Bounds(), Bitmap->Pixels, Bitmap->Pixels.Bounds(), nullptr,
                  gfx::StretchMode::Halftone);
  // The key is one pixel in from the corner; a picture too small to have that pixel has no
  // key and is drawn whole.
  if (width < 2 || height < 2) {
    gfx::BitBlt(*target.Canvas->Surface, x, y, width, height, scaled, 0, 0, gfx::Rop::SrcCopy,
                target.Canvas->Clip());
    return 1;
  }
  const gfx::Pixel key = scaled.GetPixel(1, 1);
  gfx::TransparentCopy(*target.Canvas->Surface, x, y, width, height, scaled, 0, 0, key,
                       target.Canvas->Clip());
  return 1;
}

int CComPicture::LoadFromStream(platform::PictureSource& stream, const std::string& fileName,
                                platform::DrawSize drawSize) {
  platform::PictureDecoder* decoder = platform::Current().decoder;
  if (decoder == nullptr) return 0;
  // The decoder is given the kind guessed from the name, the pixel budget and the fit box, and
  // returns an empty bitmap on any failure.
  gfx::Bitmap pixels = decoder->Decode(stream, PictureKindOf(fileName), PictureBudget(), drawSize);
  if (pixels.IsEmpty()) return 0;
  Adopt(std::move(pixels));
  return 1;
}

int CComPicture::LoadFromStream(std::span<const std::uint8_t> stream, const std::string& fileName,
                                platform::DrawSize drawSize) {
  platform::MemoryPictureSource source(stream);
  return LoadFromStream(source, fileName, drawSize);
}

int CComPicture::LoadFromFile(const std::string& fileName, platform::DrawSize drawSize) {
  platform::PictureDecoder* decoder = platform::Current().decoder;
  if (decoder == nullptr) return 0;
  gfx::Bitmap pixels = decoder->DecodeFile(fileName, PictureKindOf(fileName), PictureBudget(), drawSize);
  if (pixels.IsEmpty()) return 0;
  Adopt(std::move(pixels));
  return 1;
}

// ---- Free functions ----

bool StretchHalftone(CDC& target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     const CDC& source, std::int32_t sw, std::int32_t sh) {
  // The halftone mode is set only for this one call, and the canvas's previous mode is put back
  // whatever the result.
  const int previous = target.SetStretchBltMode(kHalftone);
  const bool drawn = target.StretchBlt(x, y, width, height, source, 0, 0, sw, sh, gfx::Rop::SrcCopy);
  target.SetStretchBltMode(previous);
  return drawn;
}

TPictureKind PictureKindOf(const std::string& fileName) {
  struct Entry {
    std::string_view extensions[5];
    TPictureKind kind;
  };
  // Tried in this order; the first extension found anywhere in the name wins.
  static constexpr Entry kTable[] = {
      {{".bmp", ".dib"}, 1},         {{".jpg", ".jpeg"}, 2}, {{".bw", ".rgb", ".rgba", ".sgi"}, 3},
      {{".cel", ".pic"}, 4},         {{".tif", ".tiff"}, 5}, {{".tga", ".vst", ".icb", ".vda", ".win"}, 6},
      {{".pcx", ".pcc", ".scr"}, 7}, {{".pcd"}, 8},          {{".ppm", ".pgm", ".pbm"}, 9},
      {{".cut", ".pal"}, 10},        {{".gif"}, 11},         {{".rla", ".rpf"}, 12},
      {{".psd", ".pdd"}, 13},        {{".psp"}, 14},         {{".png"}, 15},
  };
  // Matching is on the lower-cased whole name, so "photo.jpg.png" finds ".jpg" in the second entry
  // first and yields 2, not 15.
  const std::string lower = LowerAscii(fileName);
  for (const Entry& entry : kTable) {
    for (std::string_view extension : entry.extensions) {
      // Entries with fewer than five extensions leave the rest empty; the empty check stops those
      // from matching every name.
      if (!extension.empty() && lower.find(extension) != std::string::npos) return entry.kind;
    }
  }
  // -1 when no listed extension occurs anywhere in the name.
  return -1;
}

std::int64_t PictureBudget() {
  platform::Display* display = platform::Current().display;
  const Rect screen = display != nullptr ? display->VirtualScreen() : Rect{};
  // With no display the screen rect is empty, so the fixed budget applies.
  return std::max(platform::kPicturePixelBudget, std::int64_t(screen.Width()) * screen.Height());
}

void FitInside(std::int32_t& w, std::int32_t& h, std::int32_t a, std::int32_t b, std::int32_t c,
               std::int32_t d) {
  if (a <= 0 || b <= 0 || c <= 0 || d <= 0) {
    w = h = 0;
    return;
  }
  // e is width over height and f its inverse; each side is scaled by one of them.
  const double e = double(a) / b;
  const double f = double(b) / a;
  // The shapes are compared in single precision, so nearly equal proportions count as equal.
  if (float(e) > float(double(c) / d)) {
    w = c;
    h = TruncToInt(f * c);
    // Sets the height to the box's height when the scaled height h comes out larger than d.
    if (d < h) {
      h = d;
      w = TruncToInt(e * d);
    }
  } else {
    h = d;
    w = TruncToInt(e * d);
    if (c < w) {
      w = c;
      h = TruncToInt(f * c);
    }
  }
}

void ShrinkToFit(std::int32_t& w, std::int32_t& h, std::int32_t a, std::int32_t b, std::int32_t c,
                 std::int32_t d) {
  w = a;
  h = b;
  // Only a picture exceeding the box on a side is resized; 100 x 50 in a 300 x 300 box stays 100 x
  // 50.
  if (a > c || b > d) FitInside(w, h, a, b, c, d);
}

void CropToAspect(std::int32_t& w, std::int32_t& h, std::int32_t a, std::int32_t b, std::int32_t c,
                  std::int32_t d) {
  if (a <= 0 || b <= 0 || c <= 0 || d <= 0) {
    w = h = 0;
    return;
  }
  // Landscape keeps the picture's height. Example: 400 x 200 for a 300 x 300 frame gives h = 200
  // and w = 200; a square 200 x 200 picture for a 400 x 300 frame goes to the else branch, giving
  // w = 200 and h = 150.
  if (b < a) {
    h = b;
    w = TruncToInt(double(c) / d * b);
  } else {
    w = a;
    h = TruncToInt(double(d) / c * a);
  }
}
