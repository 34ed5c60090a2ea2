/*
 * Checks a bitmap header before decoding: it reads up to 34 bytes, takes size, depth and
 * compression from the 12-byte or the larger header, and requires uncompressed pixel data to end
 * within the file.
 */
#include "platform/PictureBytes.h"

namespace platform {

bool BmpComplete(SourceWindow& window, std::int64_t maxPixels) {
  const Header<34> h(window);
  const std::uint8_t* b = h.bytes;
  if (h.size < 26 || b[0] != 'B' || b[1] != 'M') return false;
  const std::uint32_t headerSize = Le32(b, 14);
  std::int64_t width = 0, height = 0;
  std::uint32_t bits = 0, compression = 0;
  if (headerSize == 12) {
    width = Le16(b, 18);
    height = Le16(b, 20);
    bits = Le16(b, 24);
  } else {
    if (headerSize < 40 || h.size < 34) return false;
    width = std::int32_t(Le32(b, 18));
    height = std::int32_t(Le32(b, 22));
    bits = Le16(b, 28);
    compression = Le32(b, 30);
  }
  if (height < 0) height = -height;
  if (!PictureSizeAllowed(width, height, maxPixels)) return false;
  const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
  if (!uncompressed) return true;
  // Rows pad to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes.
  const std::int64_t rowBytes = (width * bits + 31) / 32 * 4;
  return std::uint64_t(Le32(b, 10)) + std::uint64_t(rowBytes * height) <= window.Size();
}

}  // namespace platform
