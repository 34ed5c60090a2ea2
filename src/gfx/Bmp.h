#pragma once

#include "gfx/Bitmap.h"

#include <cstdint>
#include <vector>

namespace gfx {

// The bytes of a Windows BMP file holding the picture: 24 bits per pixel, uncompressed,
// rows bottom-up and padded to four bytes, the way every image viewer reads them. An empty
// bitmap gives no bytes. Throws std::length_error for a picture too large for the format.
std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap);

} // namespace gfx
