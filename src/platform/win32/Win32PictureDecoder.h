#pragma once
// Picture decoding on Windows: the Windows Imaging Component for BMP, JPEG, GIF, TIFF, PNG
// (and ICO, for names with no listed kind), stb_image for Photoshop, Targa, Softimage PIC
// and binary PGM/PPM. The other kinds have no decoder here.

#include "platform/PictureDecoder.h"

namespace platform::win32 {

class Win32PictureDecoder : public PictureDecoder {
 public:
  gfx::Bitmap Decode(PictureSource& source, int kind, std::int64_t maxPixels = kPicturePixelBudget,
                     DrawSize drawSize = {}) override;
  gfx::Bitmap DecodeFile(const std::string& path, int kind, std::int64_t maxPixels = kPicturePixelBudget,
                         DrawSize drawSize = {}) override;
};

}  // namespace platform::win32
