#pragma once
// Picture decoding: a picture's bytes in, our raster's pixels out. The loader names the
// decoder by a kind code taken from the file name:
//   1 Windows bitmap, 2 JPEG, 11 GIF       the readers every backend has
//   any other code, -1 (no match) too      the general decoder, which is told the code
// A kind that no decoder of the backend knows decodes nothing.
//
// The bytes come through a PictureSource, read a range at a time: a blob of the container or
// a file is never read whole just to look at its header. Every decoder reads the header
// first and refuses a picture above its pixel budget before it allocates any pixels, and it
// never holds more than two picture-sized buffers at once: the picture it returns and one it
// decodes into or from.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "gfx/Bitmap.h"

namespace platform {

// Pictures wider or taller than this are refused whatever their budget.
inline constexpr std::int32_t kMaxPictureSide = 16384;
// The pixels a picture may have unless the caller allows more: 64 MB of 32-bit pixels, more
// than any one screen shows. Callers raise it only for frames larger than that (a desktop
// snapshot of a very large virtual screen).
inline constexpr std::int64_t kPicturePixelBudget = 16LL * 1024 * 1024;
inline constexpr int kBytesPerPixel = 4;

constexpr bool PictureSizeAllowed(std::int64_t width, std::int64_t height,
                                  std::int64_t maxPixels = kPicturePixelBudget) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= maxPixels;
}

// The box a picture will be fitted into, its proportions kept (a frame or a monitor); 0 x 0
// when the picture is drawn at its own size or cut. Told the box, a decoder may return the
// picture smaller than the file holds it, but never smaller than its fit in the box, and it
// counts the budget against the size it returns. Photos are turned upright either way, and
// the fit is that of the upright picture.
struct DrawSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool IsEmpty() const { return width <= 0 || height <= 0; }
};

// The bytes of one encoded picture. Sources are used on the GUI thread, for one decode.
class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // How many bytes the picture has; the decoder reads none past it.
  virtual std::uint64_t Size() const = 0;
  // Copies up to `length` bytes starting `offset` bytes in into `buffer` and returns how many
  // it copied: fewer only at the end or where the bytes cannot be read.
  virtual std::size_t Read(std::uint64_t offset, void* buffer, std::size_t length) = 0;
};

// A picture held in memory; the bytes must outlive the source.
class MemoryPictureSource : public PictureSource {
 public:
  explicit MemoryPictureSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(length, bytes_.size() - std::size_t(offset));
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// GUI thread only. Every failure (a kind without a decoder, bytes that are not a picture of
// that kind, a damaged or cut-off file, a picture above the budget, a file that cannot be
// read) is answered with an empty bitmap; the calls never throw for bad input. A decoded
// picture is opaque: transparent parts come out composed over black, and the X byte of every
// pixel is 0. `maxPixels` is the picture's pixel budget (PictureSizeAllowed).
class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;

  // Decodes the picture `source` holds. The source is read only during the call.
  virtual gfx::Bitmap Decode(PictureSource& source, int kind, std::int64_t maxPixels = kPicturePixelBudget,
                             DrawSize drawSize = {}) = 0;

  // Decodes the picture file at `path` (a full path), read in place like any source.
  virtual gfx::Bitmap DecodeFile(const std::string& path, int kind,
                                 std::int64_t maxPixels = kPicturePixelBudget, DrawSize drawSize = {}) = 0;

  // Decodes a picture held in memory.
  gfx::Bitmap DecodeBytes(std::span<const std::uint8_t> bytes, int kind,
                          std::int64_t maxPixels = kPicturePixelBudget, DrawSize drawSize = {}) {
    MemoryPictureSource source(bytes);
    return Decode(source, kind, maxPixels, drawSize);
  }
};

}  // namespace platform
