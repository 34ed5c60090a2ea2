#pragma once
// Picture decoding on Linux: Qt's image readers for the kinds Qt knows, FFmpeg's image
// decoders for the others, all from memory.

#include "platform/PictureDecoder.h"

namespace platform::qt {

class QtPictureDecoder : public PictureDecoder {
 public:
  QtPictureDecoder();
  gfx::Bitmap DecodeBytes(std::span<const std::uint8_t> bytes, int kind) override;
  gfx::Bitmap DecodeFile(const std::string& path, int kind) override;
};

}  // namespace platform::qt
