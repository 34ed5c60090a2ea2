/*
 * Decodes pictures for tests from a PictureSource, adding every byte it reads to the decoder's
 * bytesRead through a CountingReader. Decode records the kind and draw size, then sends kind 1 to
 * the BMP reader, returns an empty bitmap for kinds 2 and 11, and sends every other kind to the
 * one-colour "FAKEPIC" reader. DecodeFile wraps a path in a FileSource that reads one range at a
 * time. A path that cannot be opened is still recorded, so the kinds and drawSizes lists keep one
 * entry per call. Both readers check the size against the pixel budget before allocating a bitmap.
 */
#include "platform/fake/FakePictureDecoder.h"

#include <cstdio>
#include <fstream>
#include <string_view>

namespace platform::fake {

namespace {

constexpr std::size_t kBmpHeader = 54;
constexpr std::size_t kFakeHeader = 64;  // room for the magic and three numbers

// Reads a little-endian unsigned value of `size` bytes starting at `at`. For example, the bytes
// 0x36 0x00 0x00 0x00 give 54. The caller must keep at + size inside the buffer.
std::uint32_t Get(const std::uint8_t* bytes, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = 0; i < size; ++i) v |= std::uint32_t(bytes[at + i]) << (8 * i);
  return v;
}

// Counts what the decoder reads, so tests can see that a huge source is not read whole.
class CountingReader {
 public:
  CountingReader(PictureSource& source, std::uint64_t& count) : source_(source), count_(count) {}
  // The count grows by what the source actually returned, so a short read is counted as well as
  // reported as a failure.
  bool ReadExactly(std::uint64_t offset, void* buffer, std::size_t length) {
    const std::size_t n = source_.Read(offset, buffer, length);
    count_ += n;
    return n == length;
  }
  std::uint64_t Size() const { return source_.Size(); }

 private:
  PictureSource& source_;
  std::uint64_t& count_;
};

// Reads BMP header fields at their standard offsets: 10 is the start of the pixel data, 14 the
// info-header size (at least 40), 18 the width, 22 the signed height, 28 the bit count, and 30 the
// compression, which must be zero (uncompressed).
gfx::Bitmap ReadBmp(CountingReader& in, std::int64_t maxPixels) {
  std::uint8_t h[kBmpHeader];
  if (in.Size() < kBmpHeader || !in.ReadExactly(0, h, sizeof h) || h[0] != 'B' || h[1] != 'M') return {};
  const std::uint32_t dataOffset = Get(h, 10, 4);
  const std::int32_t width = std::int32_t(Get(h, 18, 4));
  const std::int32_t rawHeight = std::int32_t(Get(h, 22, 4));
  const std::uint32_t bits = Get(h, 28, 2);
  if (Get(h, 14, 4) < 40 || Get(h, 30, 4) != 0 || (bits != 24 && bits != 32)) return {};
  const bool bottomUp = rawHeight > 0;
  // The height is widened to 64 bits before it is negated, so a top-down height of INT32_MIN
  // cannot overflow.
  const std::int64_t height = bottomUp ? rawHeight : -std::int64_t(rawHeight);
  if (!PictureSizeAllowed(width, height, maxPixels)) return {};
  const std::size_t pixelBytes = bits / 8;
  // Each row is padded to a multiple of 4 bytes. For example, a width of 3 at 24 bits gives 9
  // bytes, which rounds up to 12.
  const std::size_t rowBytes = (std::size_t(width) * pixelBytes + 3) & ~std::size_t(3);
  // Refuses a truncated file before allocating. It divides the bytes after dataOffset by rowBytes
  // instead of multiplying height by rowBytes, so the check itself cannot overflow.
  if (dataOffset > in.Size() || (in.Size() - dataOffset) / rowBytes < std::uint64_t(height)) return {};

  gfx::Bitmap picture(width, std::int32_t(height));
  std::vector<std::uint8_t> row(rowBytes);
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    // In a bottom-up file, picture row y lies in file row height-1-y. For example, with a height
    // of 4, y = 0 reads file row 3.
    const std::uint64_t at = dataOffset + rowBytes * std::uint64_t(bottomUp ? picture.Height() - 1 - y : y);
    if (!in.ReadExactly(at, row.data(), rowBytes)) return {};
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = &row[std::size_t(x) * pixelBytes];
      // Pixels are stored blue, green, red. The fourth byte of a 32-bit pixel is ignored.
      picture.SetPixel(x, y, gfx::MakePixel(p[2], p[1], p[0]));
    }
  }
  return picture;
}

gfx::Bitmap ReadSolid(CountingReader& in, std::int64_t maxPixels) {
  constexpr std::string_view kMagic = "FAKEPIC ";
  // The header buffer has one byte more than is ever read, and that byte stays zero, so sscanf
  // stops at the end of what was read.
  char header[kFakeHeader + 1] = {};
  // A source shorter than 64 bytes is read whole. The three numbers must appear within the first
  // 64 bytes.
  const std::size_t length = std::size_t(std::min<std::uint64_t>(in.Size(), kFakeHeader));
  if (length < kMagic.size() || !in.ReadExactly(0, header, length) ||
      std::string_view(header, kMagic.size()) != kMagic) {
    return {};
  }
  long long width = 0, height = 0;
  unsigned rgb = 0;
  // %6x takes at most six hex digits for the colour. All three fields must parse, or nothing is
  // returned.
  if (std::sscanf(header + kMagic.size(), "%lld %lld %6x", &width, &height, &rgb) != 3) return {};
  if (!PictureSizeAllowed(width, height, maxPixels)) return {};
  return gfx::Bitmap(std::int32_t(width), std::int32_t(height), gfx::Pixel(rgb));
}

// A file read a range at a time, like the real backends read theirs.
class FileSource : public PictureSource {
 public:
  explicit FileSource(const std::string& path) : in_(path, std::ios::binary) {
    // size_ stays 0 when opening or seeking fails, so Read then returns 0 for any offset.
    if (in_ && in_.seekg(0, std::ios::end)) size_ = std::uint64_t(in_.tellg());
  }
  bool IsOpen() const { return static_cast<bool>(in_); }
  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (offset >= size_) return 0;
    // Clears the end-of-file and fail flags left by an earlier read that reached the end, because
    // seekg does nothing while they are set.
    in_.clear();
    in_.seekg(std::streamoff(offset));
    // The length is cut to the bytes left in the file, so a read near the end returns fewer bytes
    // than were asked for.
    in_.read(static_cast<char*>(buffer), std::streamsize(std::min<std::uint64_t>(length, size_ - offset)));
    return std::size_t(in_.gcount());
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

}  // namespace

gfx::Bitmap FakePictureDecoder::Decode(PictureSource& source, int kind, std::int64_t maxPixels,
                                       DrawSize drawSize) {
  kinds.push_back(kind);
  drawSizes.push_back(drawSize);
  CountingReader in(source, bytesRead);
  if (kind == 1) return ReadBmp(in, maxPixels);
  if (kind == 2 || kind == 11) return {};
  return ReadSolid(in, maxPixels);
}

gfx::Bitmap FakePictureDecoder::DecodeFile(const std::string& path, int kind, std::int64_t maxPixels,
                                           DrawSize drawSize) {
  FileSource file(path);
  if (!file.IsOpen()) {
    kinds.push_back(kind);
    drawSizes.push_back(drawSize);
    return {};
  }
  return Decode(file, kind, maxPixels, drawSize);
}

}  // namespace platform::fake
