#pragma once
// A small deterministic decoder for tests. Kind 1 reads uncompressed 24- and 32-bit Windows
// bitmaps (what our own BMP writer makes); every kind but 2 and 11 reads the test format
//   "FAKEPIC <width> <height> <RRGGBB>"      a picture of one colour
// and nothing else decodes. Every request is recorded.

#include <vector>

#include "platform/PictureDecoder.h"

namespace platform::fake {

class FakePictureDecoder : public PictureDecoder {
 public:
  std::vector<int> kinds;  // the kind of every request, in order

  gfx::Bitmap DecodeBytes(std::span<const std::uint8_t> bytes, int kind) override;
  gfx::Bitmap DecodeFile(const std::string& path, int kind) override;
};

}  // namespace platform::fake
