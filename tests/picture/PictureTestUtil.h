#pragma once

// Small helpers shared by the picture tests: fake picture bytes and pixel read-back in the
// COLORREF form the pictures' callers use.

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/Color.h"
#include "picture/ComPicture.h"

namespace picturetest {

using Rows = std::vector<std::vector<gfx::ColorRef>>;

// The bytes of a one-colour picture as the fake decoder reads them; `rgb` is "RRGGBB".
inline std::vector<std::uint8_t> FakePic(int w, int h, const char* rgb) {
  const std::string text = "FAKEPIC " + std::to_string(w) + " " + std::to_string(h) + " " + rgb;
  return {text.begin(), text.end()};
}

inline gfx::ColorRef At(const CComPicture& picture, int x, int y) {
  return gfx::PixelToColorRef(picture.Bitmap->Pixels.GetPixel(x, y));
}

inline Rows Snapshot(const CComPicture& picture) {
  Rows rows(std::size_t(picture.Height()), std::vector<gfx::ColorRef>(std::size_t(picture.Width())));
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) rows[std::size_t(y)][std::size_t(x)] = At(picture, x, y);
  }
  return rows;
}

}  // namespace picturetest
