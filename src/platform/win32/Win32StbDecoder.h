#pragma once
// Pictures through stb_image: Photoshop, Targa, Softimage PIC and binary PGM/PPM files.

#include <cstdint>

#include "gfx/Bitmap.h"
#include "platform/win32/Win32PictureDecoderSource.h"

namespace platform::win32 {

// False when the build has no stb_image: those kinds then have no decoder.
bool StbAvailable();

// Decodes the picture; the caller has checked that its signature is that of its kind, since
// stb_image would read any of its formats.
gfx::Bitmap DecodeWithStb(SourceWindow& window, std::int64_t maxPixels);

}  // namespace platform::win32
