#pragma once
// Pictures through the Windows Imaging Component: BMP, JPEG, GIF, PNG, TIFF and ICO.

#include <cstdint>

#include "gfx/Bitmap.h"
#include "gfx/Rect.h"
#include "platform/PictureDecoder.h"
#include "platform/win32/Win32PictureDecoderSource.h"

namespace platform::win32 {

enum class WicFormat { Bmp, Jpeg, Gif, Png, Tiff, Ico };

// What the header checks found out before the decoder sees the file.
struct WicPicture {
  WicFormat format = WicFormat::Bmp;
  int orientation = 1;  // of a photo, read from its EXIF data; 1 upright
  // A GIF's picture is its logical screen, with its first image at `frame`.
  std::int32_t screenWidth = 0;
  std::int32_t screenHeight = 0;
  gfx::Rect frame;
  // A byte the stream gives after the window's end, -1 for none: a GIF cut after its first
  // image ends with its trailer, as decoders that read every image want.
  int trailer = -1;
};

// Decodes frame 0 of the picture. JPEG photos are decoded at a reduced size when `drawSize`
// allows it, and photos are turned upright.
gfx::Bitmap DecodeWithWic(SourceWindow& window, const WicPicture& picture, std::int64_t maxPixels,
                          DrawSize drawSize);

// The picture turned as an EXIF orientation (1 to 8) asks; 1 and unknown values keep it.
gfx::Bitmap Upright(gfx::Bitmap picture, int orientation);

}  // namespace platform::win32
