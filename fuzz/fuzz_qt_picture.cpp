// Feeds arbitrary bytes to the Linux backend's picture decoders. The first byte chooses the
// kind (as the file name would); the rest is the picture, read through a source that traps
// any read outside it. A decoder may refuse the bytes, but must not crash, read out of
// bounds or return a picture above the budget or with the X byte set.

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/qt/QtPictureDecoder.h"

namespace {

// Every kind code a file name can give, and one that none gives.
constexpr int kKinds[] = {-1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// A small budget, so that the fuzzer reaches the refusals without asking for much memory.
constexpr std::int64_t kBudget = 1 << 20;

class CheckedSource : public platform::PictureSource {
 public:
  CheckedSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (offset > size_) __builtin_trap();
    const std::size_t n = std::min<std::size_t>(length, size_ - std::size_t(offset));
    std::memcpy(buffer, data_ + offset, n);
    return n;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

platform::qt::QtPictureDecoder& Decoder() {
  static int argc = 1;
  static char name[] = "fuzz_qt_picture";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  static platform::qt::QtPictureDecoder decoder;
  return decoder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int kind = kKinds[data[0] % std::size(kKinds)];
  CheckedSource source(data + 1, size - 1);
  const gfx::Bitmap picture = Decoder().Decode(source, kind, kBudget);
  if (picture.IsEmpty()) return 0;
  if (!platform::PictureSizeAllowed(picture.Width(), picture.Height(), kBudget)) __builtin_trap();
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    for (std::int32_t x = 0; x < picture.Width(); ++x) {
      if (picture.GetPixel(x, y) >> 24 != 0) __builtin_trap();
    }
  }
  return 0;
}
