#pragma once
// A small deterministic decoder for tests. Kind 1 reads uncompressed 24- and 32-bit Windows
// bitmaps (what our own BMP writer makes); every kind but 2 and 11 reads the test format
//   "FAKEPIC <width> <height> <RRGGBB>"      a picture of one colour
// and nothing else decodes. Like a real decoder it reads the header first, refuses a picture
// above the budget before allocating it, and reads a bitmap's rows one at a time. Every
// request and every byte read are recorded.

#include <vector>

#include "platform/PictureDecoder.h"

namespace platform::fake {

class FakePictureDecoder : public PictureDecoder {
 public:
  std::vector<int> kinds;           // the kind of every request, in order
  std::uint64_t bytesRead = 0;      // bytes read from every source so far
  std::vector<DrawSize> drawSizes;  // the draw size of every request; pictures keep their size

  gfx::Bitmap Decode(PictureSource& source, int kind, std::int64_t maxPixels = kPicturePixelBudget,
                     DrawSize drawSize = {}) override;
  gfx::Bitmap DecodeFile(const std::string& path, int kind, std::int64_t maxPixels = kPicturePixelBudget,
                         DrawSize drawSize = {}) override;
};

}  // namespace platform::fake
