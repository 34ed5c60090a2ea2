#pragma once
// Picture decoding on Linux: Qt's image readers for the kinds Qt knows, reading the source in
// place through a device, and FFmpeg's image decoders for the others, which take a file of
// bounded size whole once its header has been checked. A JPEG drawn smaller than it is
// decodes at the smallest of libjpeg's DCT scales that still covers its fit.

#include "platform/PictureDecoder.h"

namespace platform::qt {

class QtPictureDecoder : public PictureDecoder {
 public:
  QtPictureDecoder();
  gfx::Bitmap Decode(PictureSource& source, int kind, std::int64_t maxPixels = kPicturePixelBudget,
                     DrawSize drawSize = {}) override;
  gfx::Bitmap DecodeFile(const std::string& path, int kind, std::int64_t maxPixels = kPicturePixelBudget,
                         DrawSize drawSize = {}) override;
};

}  // namespace platform::qt
