#include "platform/win32/Win32Backend.h"

#include "platform/win32/Win32Media.h"

namespace platform::win32 {

struct Win32Backend::Impl {
  std::unique_ptr<FileSystem> files = CreateLocalFileSystem();
  Win32MediaSystem media;
};

Win32Backend::Win32Backend() : impl_(std::make_unique<Impl>()) {}
Win32Backend::~Win32Backend() = default;

Services Win32Backend::services() { return {.files = impl_->files.get(), .media = &impl_->media}; }

}  // namespace platform::win32
