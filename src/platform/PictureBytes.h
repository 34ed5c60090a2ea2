#pragma once
// Reading a picture's bytes for the header checks the decoders run before any reader sees a
// file: a source read through one window of its bytes, byte-order helpers, and the checks the
// backends share.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/PictureDecoder.h"

namespace platform {

// A source read through one window of its bytes: readers that ask for a few bytes at a time
// cost one read of the source per window, and no more than the window is ever held.
class SourceWindow {
 public:
  explicit SourceWindow(PictureSource& source) : source_(source), size_(source.Size()) {}

  std::uint64_t Size() const { return size_; }
  // Makes the bytes from `end` on unreadable.
  void EndAt(std::uint64_t end) { size_ = std::min(size_, end); }

  // Copies up to `length` bytes at `offset` and returns how many it copied.
  std::size_t Read(std::uint64_t offset, void* out, std::size_t length) {
    auto* to = static_cast<std::uint8_t*>(out);
    std::size_t copied = 0;
    while (copied < length && offset < size_) {
      std::size_t n = 0;
      if (offset >= start_ && offset < start_ + filled_) {
        n = std::size_t(
            std::min<std::uint64_t>({length - copied, start_ + filled_ - offset, size_ - offset}));
        std::memcpy(to + copied, window_.data() + (offset - start_), n);
      } else if (length - copied >= kWindow) {
        // Large reads bypass the window.
        n = source_.Read(offset, to + copied,
                         std::size_t(std::min<std::uint64_t>(length - copied, size_ - offset)));
      } else {
        if (!Fill(offset)) break;
        continue;
      }
      if (n == 0) break;
      copied += n;
      offset += n;
    }
    return copied;
  }

  // The byte at `offset`; -1 past the end or where it cannot be read.
  int At(std::uint64_t offset) {
    std::uint8_t byte = 0;
    return Read(offset, &byte, 1) == 1 ? byte : -1;
  }

 private:
  static constexpr std::size_t kWindow = 64 * 1024;

  bool Fill(std::uint64_t offset) {
    window_.resize(kWindow);
    start_ = offset;
    filled_ =
        source_.Read(offset, window_.data(), std::size_t(std::min<std::uint64_t>(kWindow, size_ - offset)));
    return filled_ > 0;
  }

  PictureSource& source_;
  std::uint64_t size_;
  std::vector<std::uint8_t> window_;
  std::uint64_t start_ = 0;
  std::size_t filled_ = 0;
};

inline std::uint32_t Le16(const std::uint8_t* b, std::size_t at) {
  return b[at] | std::uint32_t(b[at + 1]) << 8;
}
inline std::uint32_t Le32(const std::uint8_t* b, std::size_t at) {
  return Le16(b, at) | Le16(b, at + 2) << 16;
}
inline std::uint32_t Be16(const std::uint8_t* b, std::size_t at) {
  return std::uint32_t(b[at]) << 8 | b[at + 1];
}
inline std::uint32_t Be32(const std::uint8_t* b, std::size_t at) {
  return Be16(b, at) << 16 | Be16(b, at + 2);
}

// `N` bytes of the source from `offset`; zeros where it is shorter.
template <std::size_t N>
struct Header {
  explicit Header(SourceWindow& window, std::uint64_t offset = 0) : size(window.Read(offset, bytes, N)) {}
  std::uint8_t bytes[N] = {};
  std::size_t size;
};

// An uncompressed bitmap must hold all its rows, and its size must be within `maxPixels`.
bool BmpComplete(SourceWindow& window, std::int64_t maxPixels);

}  // namespace platform
