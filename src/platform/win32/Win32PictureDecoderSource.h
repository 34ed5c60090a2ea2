#pragma once
// A picture file for the Windows decoders, read in place.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/PictureBytes.h"
#include "platform/PictureDecoder.h"

namespace platform::win32 {

// A picture file, read in place a range at a time. Only a regular file opens: a device or a
// pipe named like a picture is not waited on.
class FileSource : public PictureSource {
 public:
  explicit FileSource(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }
  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t length) override;

 private:
  void* handle_ = nullptr;
  std::uint64_t size_ = 0;
};

}  // namespace platform::win32
