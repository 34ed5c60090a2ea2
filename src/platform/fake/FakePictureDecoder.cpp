#include "platform/fake/FakePictureDecoder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>

namespace platform::fake {

namespace {

std::uint32_t Get(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = 0; i < size; ++i) v |= std::uint32_t(bytes[at + i]) << (8 * i);
  return v;
}

gfx::Bitmap ReadBmp(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return {};
  const std::uint32_t dataOffset = Get(bytes, 10, 4);
  const std::int32_t width = std::int32_t(Get(bytes, 18, 4));
  const std::int32_t rawHeight = std::int32_t(Get(bytes, 22, 4));
  const std::uint32_t bits = Get(bytes, 28, 2);
  if (Get(bytes, 14, 4) < 40 || Get(bytes, 30, 4) != 0 || (bits != 24 && bits != 32)) return {};
  const bool bottomUp = rawHeight > 0;
  const std::int64_t height = bottomUp ? rawHeight : -std::int64_t(rawHeight);
  if (!PictureSizeAllowed(width, height)) return {};
  const std::size_t pixelBytes = bits / 8;
  const std::size_t rowBytes = (std::size_t(width) * pixelBytes + 3) & ~std::size_t(3);
  if (dataOffset > bytes.size() || (bytes.size() - dataOffset) / rowBytes < std::size_t(height)) return {};

  gfx::Bitmap picture(width, std::int32_t(height));
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    const std::size_t row = dataOffset + rowBytes * std::size_t(bottomUp ? picture.Height() - 1 - y : y);
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = &bytes[row + std::size_t(x) * pixelBytes];
      picture.SetPixel(x, y, gfx::MakePixel(p[2], p[1], p[0]));
    }
  }
  return picture;
}

gfx::Bitmap ReadSolid(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kMagic = "FAKEPIC ";
  if (bytes.size() < kMagic.size() ||
      std::string_view(reinterpret_cast<const char*>(bytes.data()), kMagic.size()) != kMagic) {
    return {};
  }
  const std::string text(bytes.begin(), bytes.end());
  int width = 0, height = 0;
  unsigned rgb = 0;
  if (std::sscanf(text.c_str() + kMagic.size(), "%d %d %6x", &width, &height, &rgb) != 3) return {};
  if (!PictureSizeAllowed(width, height)) return {};
  return gfx::Bitmap(width, height, gfx::Pixel(rgb));
}

}  // namespace

gfx::Bitmap FakePictureDecoder::DecodeBytes(std::span<const std::uint8_t> bytes, int kind) {
  kinds.push_back(kind);
  if (kind == 1) return ReadBmp(bytes);
  if (kind == 2 || kind == 11) return {};
  return ReadSolid(bytes);
}

gfx::Bitmap FakePictureDecoder::DecodeFile(const std::string& path, int kind) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    kinds.push_back(kind);
    return {};
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return DecodeBytes(bytes, kind);
}

}  // namespace platform::fake
