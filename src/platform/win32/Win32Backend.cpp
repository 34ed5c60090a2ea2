#include "platform/win32/Win32Backend.h"

namespace platform::win32 {

struct Win32Backend::Impl {
  std::unique_ptr<FileSystem> files = CreateLocalFileSystem();
};

Win32Backend::Win32Backend() : impl_(std::make_unique<Impl>()) {}
Win32Backend::~Win32Backend() = default;

Services Win32Backend::services() {
  return {.files = impl_->files.get()};
}

}  // namespace platform::win32
