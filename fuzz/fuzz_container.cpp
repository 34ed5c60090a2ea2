// Feeds arbitrary bytes to the container reader as if they were a program file. The reader
// may reject them, but must never read outside them or allocate more than they hold.

#include <cstdint>
#include <cstring>

#include "project/ScrFile.h"

namespace {

class MemorySource : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (offset > size_ || length > size_ - offset) __builtin_trap();
    std::memcpy(buffer, data_ + offset, length);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemorySource source(data, size);
  try {
    ContainerLayout layout = ReadContainerLayout(source);
    if (!IsGuid(layout.ProjectId)) __builtin_trap();
    std::uint64_t previousEnd = 0;
    for (const TBlobEntry& blob : layout.Blobs) {
      if (blob.Offset < previousEnd || std::uint64_t{blob.Offset} + blob.Size > size) __builtin_trap();
      previousEnd = std::uint64_t{blob.Offset} + blob.Size;
    }
    if (std::uint64_t{layout.Database.Offset} + layout.Database.Size > size - kTrailerSize) __builtin_trap();
  } catch (const ContainerError&) {
  }
  return 0;
}
