#pragma once
// Off-screen pictures and the drawing calls made on them.
//
//   CComPicture --owns--> TBitmap { Pixels, Canvas }      the picture and its drawing state
//              \--owns--> CDC ----points at----^          one call per drawing operation
//
// A TCanvas is what a device context holds for one surface: pen, brush, background colour,
// stretch mode, pen position and clip region. A CDC keeps nothing of its own and may wrap the
// canvas of a window's bitmap as well as a picture's. Colours are COLORREF (0x00BBGGRR).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "gfx/BitBlt.h"
#include "gfx/Bitmap.h"
#include "gfx/Color.h"
#include "gfx/Pen.h"
#include "gfx/Point.h"
#include "gfx/Rect.h"
#include "gfx/Region.h"
#include "platform/PictureDecoder.h"

using TPictureKind = int;

// GetPixel's answer for a point outside the surface or its clip region.
inline constexpr gfx::ColorRef kInvalidColor = 0xFFFFFFFFu;

// Stretch modes by their GDI numbers; only HALFTONE filters, every other mode picks the
// nearest pixel.
inline constexpr int kBlackOnWhite = 1;
inline constexpr int kColorOnColor = 3;
inline constexpr int kHalftone = 4;

// Pen styles by ordinal.
using TPenStyle = gfx::PenStyle;
inline constexpr TPenStyle psSolid = gfx::PenStyle::Solid;
inline constexpr TPenStyle psDash = gfx::PenStyle::Dash;
inline constexpr TPenStyle psDot = gfx::PenStyle::Dot;
inline constexpr TPenStyle psDashDot = gfx::PenStyle::DashDot;
inline constexpr TPenStyle psDashDotDot = gfx::PenStyle::DashDotDot;
inline constexpr TPenStyle psClear = gfx::PenStyle::Clear;
inline constexpr TPenStyle psInsideFrame = gfx::PenStyle::InsideFrame;

class TCanvas {
 public:
  explicit TCanvas(gfx::Bitmap* surface) : Surface(surface) {}

  gfx::Bitmap* Surface;  // not owned
  gfx::ColorRef PenColor = 0x000000;
  std::int32_t PenWidth = 1;
  TPenStyle PenStyle = psSolid;
  gfx::ColorRef BrushColor = 0xFFFFFF;
  gfx::ColorRef BkColor = 0xFFFFFF;
  int StretchMode = kBlackOnWhite;
  gfx::Point PenPos;
  std::optional<gfx::Region> ClipRegion;  // surface coordinates; none draws everywhere

  const gfx::Region* Clip() const { return ClipRegion ? &*ClipRegion : nullptr; }
  gfx::Pen Pen() const { return {gfx::ColorRefToPixel(PenColor), PenWidth, PenStyle}; }
  // Paints the part of `rect` inside the surface and the clip.
  void Fill(const gfx::Rect& rect, gfx::ColorRef color);
  void FillRegion(const gfx::Region& region, gfx::ColorRef color);
};

// A picture with its canvas, like the class library's bitmap. Neither copied nor moved: the
// canvas points at the pixels.
class TBitmap {
 public:
  TBitmap() = default;
  explicit TBitmap(gfx::Bitmap pixels) : Pixels(std::move(pixels)) {}
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  std::int32_t Width() const { return Pixels.Width(); }
  std::int32_t Height() const { return Pixels.Height(); }

  gfx::Bitmap Pixels;
  TCanvas Canvas{&Pixels};
};

class CDC {
 public:
  explicit CDC(TCanvas* canvas) : Canvas(canvas) {}

  gfx::ColorRef SetBkColor(gfx::ColorRef color);
  // kInvalidColor outside the surface or the clip region.
  gfx::ColorRef GetPixel(std::int32_t x, std::int32_t y) const;
  // A style outside 0..6 keeps the pen's style.
  void SetPen(TPenStyle style, std::int32_t width, gfx::ColorRef color) { SetPen(int(style), width, color); }
  void SetPen(int style, std::int32_t width, gfx::ColorRef color);
  void SetBrushColor(gfx::ColorRef color);
  void MoveTo(std::int32_t x, std::int32_t y);
  // Draws from the pen position to (x, y), the end point excluded, and moves the pen there.
  void LineTo(std::int32_t x, std::int32_t y);
  void FillRect(const gfx::Rect& rect);
  // The ellipse inscribed in `rect`: its rim pen-width wide in the pen, the inside in the brush.
  void Ellipse(const gfx::Rect& rect);
  bool BitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const CDC& source,
              std::int32_t sx, std::int32_t sy, gfx::Rop rop);
  // As BitBlt, from a surface that has no canvas (such as a screen grab).
  bool BitBltFromDC(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                    const gfx::Bitmap& source, std::int32_t sx, std::int32_t sy, gfx::Rop rop);
  int SetStretchBltMode(int mode);
  // False when either rectangle is empty or the source has no canvas.
  bool StretchBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const CDC& source,
                  std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh, gfx::Rop rop);

  TCanvas* Canvas;  // not owned
};

class CComPicture {
 public:
  CComPicture() = default;
  CComPicture(const CComPicture&) = delete;
  CComPicture& operator=(const CComPicture&) = delete;
  virtual ~CComPicture();

  // 0, changing nothing, when width or height <= 0; else a new picture filled with `color`.
  int Create(std::int32_t width, std::int32_t height, gfx::ColorRef color);
  void Clear();
  void DrawTo(CDC& target, std::int32_t x, std::int32_t y, gfx::Rop rop) const;
  void DrawToPicture(CComPicture& target, std::int32_t x, std::int32_t y, gfx::Rop rop) const;
  void FillRect(const gfx::Rect& rect, gfx::ColorRef color);
  gfx::Rect GetRect() const;
  void CaptureScreen(int monitor);
  // Writes the picture as a 24-bit BMP file (nothing for an empty picture). 1; a file that
  // cannot be written throws Exception.
  int SaveToFile(const std::string& fileName) const;
  // Draws the picture scaled to width x height at (x, y); where the scaled picture has the
  // colour of its pixel (1, 1), the target shows through. 1.
  int DrawTransparent(CDC& target, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height) const;
  // 1 when the bytes (or the file) held a picture of the kind `fileName` names; else 0 with
  // the picture as it was. The bytes are read as the decoder needs them, its header first,
  // and a picture with more pixels than PictureBudget() is refused. Given the box the
  // picture will be fitted into, a photo may come out smaller, down to its fit (DrawSize).
  int LoadFromStream(platform::PictureSource& stream, const std::string& fileName,
                     platform::DrawSize drawSize = {});
  int LoadFromStream(std::span<const std::uint8_t> stream, const std::string& fileName,
                     platform::DrawSize drawSize = {});
  int LoadFromFile(const std::string& fileName, platform::DrawSize drawSize = {});

  std::int32_t Width() const { return Bitmap ? Bitmap->Width() : 0; }
  std::int32_t Height() const { return Bitmap ? Bitmap->Height() : 0; }

  std::unique_ptr<TBitmap> Bitmap;
  std::unique_ptr<CDC> DC;

 private:
  void Adopt(gfx::Bitmap pixels);
};

TPictureKind PictureKindOf(const std::string& fileName);

// The most pixels a loaded picture may have: the fixed budget, or the whole virtual screen
// when that is larger, since no frame is larger than the screens.
std::int64_t PictureBudget();

// StretchBlt of the source rectangle (0, 0, sw, sh) onto (x, y, width, height), filtered
// whatever stretch mode the target's canvas holds; the canvas keeps its mode.
bool StretchHalftone(CDC& target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     const CDC& source, std::int32_t sw, std::int32_t sh);

// The largest size with the picture's proportions (a x b) that fits a c x d box; it scales up
// as well as down. 0 x 0 when a size is not positive.
void FitInside(std::int32_t& w, std::int32_t& h, std::int32_t a, std::int32_t b, std::int32_t c,
               std::int32_t d);

// FitInside for a picture larger than the box on either side; a picture that fits keeps its
// a x b size.
void ShrinkToFit(std::int32_t& w, std::int32_t& h, std::int32_t a, std::int32_t b, std::int32_t c,
                 std::int32_t d);

// A source size with the frame's proportions (c x d) cut from an a x b picture: the picture's
// full height when it is landscape, its full width otherwise, so it may exceed the picture.
// 0 x 0 when a size is not positive.
void CropToAspect(std::int32_t& w, std::int32_t& h, std::int32_t a, std::int32_t b, std::int32_t c,
                  std::int32_t d);
