/*
 * Decodes the formats stb_image is built for here through its callback interface, reading the
 * picture from a SourceWindow instead of a file or a copy in memory. StbReader keeps the read
 * position for stb's Read, Skip and Eof callbacks. DecodeWithStb reads the header with one reader
 * and the pixels with a fresh one, both starting at offset zero, and turns stb's RGBA into opaque
 * pixels. When stb_image.h is absent at build time, StbAvailable returns false and DecodeWithStb
 * returns an empty bitmap.
 */
#include "platform/win32/Win32StbDecoder.h"

#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/PictureDecoder.h"

#if __has_include(<stb_image.h>)
// The defines that follow limit stb to the listed formats, leave out its stdio, linear and HDR
// support and its failure strings, and make its functions static to this file.
#define ZEMRA_HAVE_STB 1
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PSD
#define STBI_ONLY_TGA
#define STBI_ONLY_PIC
#define STBI_ONLY_PNM
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_MAX_DIMENSIONS 16384
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
#endif

namespace platform::win32 {

#ifdef ZEMRA_HAVE_STB

// Keeps stb's own side limit equal to kMaxPictureSide.
static_assert(STBI_MAX_DIMENSIONS == kMaxPictureSide);

namespace {

// The window as stb's reader: a position that moves on with every read.
struct StbReader {
  SourceWindow& window;
  std::uint64_t position = 0;

  // Returns the number of bytes the window gave, which can be fewer than asked near the end of the
  // data.
  static int Read(void* user, char* data, int size) {
    auto& self = *static_cast<StbReader*>(user);
    if (size <= 0) return 0;
    const std::size_t n = self.window.Read(self.position, data, std::size_t(size));
    self.position += n;
    return int(n);
  }
  // stb may skip backward with a negative n. A backward skip past the start stops at 0: position
  // 10 with n = -15 gives 0. A forward skip past the end is allowed, and Eof then reports 1.
  static void Skip(void* user, int n) {
    auto& self = *static_cast<StbReader*>(user);
    if (n < 0 && std::uint64_t(-std::int64_t(n)) > self.position) {
      self.position = 0;
    } else {
      self.position = std::uint64_t(std::int64_t(self.position) + n);
    }
  }
  static int Eof(void* user) {
    auto& self = *static_cast<StbReader*>(user);
    return self.position >= self.window.Size() ? 1 : 0;
  }
};

// One table serves both readers; each call passes the reader object itself as stb's user pointer.
constexpr stbi_io_callbacks kCallbacks{StbReader::Read, StbReader::Skip, StbReader::Eof};

struct StbFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

}  // namespace

bool StbAvailable() { return true; }

gfx::Bitmap DecodeWithStb(SourceWindow& window, std::int64_t maxPixels) {
  // The header first: the size it claims is refused before any pixels are allocated.
  int width = 0, height = 0, channels = 0;
  StbReader header{window};
  if (!stbi_info_from_callbacks(&kCallbacks, &header, &width, &height, &channels) ||
      !PictureSizeAllowed(width, height, maxPixels))
    return {};
  // A fresh reader is needed because the header read moved the first one's position, and the load
  // must start at offset zero.
  StbReader reader{window};
  // Asking for 4 channels makes stb return RGBA whatever the file holds. StbFree gives the buffer
  // back to stb's own free function.
  std::unique_ptr<stbi_uc, StbFree> rgba(
      stbi_load_from_callbacks(&kCallbacks, &reader, &width, &height, &channels, 4));
  // The size is checked again because the header and the load are separate reads of the same
  // window.
  if (!rgba || !PictureSizeAllowed(width, height, maxPixels)) return {};
  gfx::Bitmap bitmap(width, height);
  const stbi_uc* in = rgba.get();
  for (std::int32_t y = 0; y < height; ++y) {
    gfx::Pixel* row = bitmap.Row(y);
    for (std::int32_t x = 0; x < width; ++x, in += 4) {
      // Transparent parts composed over black.
      const unsigned a = in[3];
      // Rounds c·a/255 to the nearest integer: c = 200 and a = 128 give (25600 + 127) / 255 = 100.
      // a = 255 keeps c unchanged, and a = 0 gives black.
      auto over = [a](unsigned c) { return std::uint8_t((c * a + 127) / 255); };
      row[x] = gfx::MakePixel(over(in[0]), over(in[1]), over(in[2]));
    }
  }
  return bitmap;
}

#else

bool StbAvailable() { return false; }

// Without stb, every picture sent here decodes to an empty bitmap.
gfx::Bitmap DecodeWithStb(SourceWindow&, std::int64_t) { return {}; }

#endif

}  // namespace platform::win32
