#pragma once
// Picture decoding: a file's bytes in, our raster's pixels out. The loader names the decoder
// by a kind code taken from the file name:
//   1 Windows bitmap, 2 JPEG, 11 GIF       the readers every backend has
//   any other code, -1 (no match) too      the general decoder, which is told the code
// A kind that no decoder of the backend knows decodes nothing.

#include <cstdint>
#include <span>
#include <string>

#include "gfx/Bitmap.h"

namespace platform {

// Pictures above these sizes are refused from their header, before any pixels are allocated:
// a damaged or hostile file must not make us ask for gigabytes.
inline constexpr std::int32_t kMaxPictureSide = 16384;
inline constexpr std::int64_t kMaxPicturePixels = 64LL * 1024 * 1024;

constexpr bool PictureSizeAllowed(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

// GUI thread only. Both calls answer every failure (a kind without a decoder, bytes that are
// not a picture of that kind, a damaged or cut-off file, a picture above the limits, a file
// that cannot be read) with an empty bitmap; they never throw for bad input. A decoded
// picture is opaque: transparent parts come out composed over black, and the X byte of every
// pixel is 0.
class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;

  // Decodes a picture held in memory. The bytes are only read during the call.
  virtual gfx::Bitmap DecodeBytes(std::span<const std::uint8_t> bytes, int kind) = 0;

  // Decodes the picture file at `path` (a full path).
  virtual gfx::Bitmap DecodeFile(const std::string& path, int kind) = 0;
};

}  // namespace platform
