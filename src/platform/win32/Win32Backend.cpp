#include "platform/win32/Win32Backend.h"

#include "platform/win32/Win32Display.h"
#include "platform/win32/Win32WindowSystem.h"

namespace platform::win32 {

struct Win32Backend::Impl {
  std::unique_ptr<FileSystem> files = CreateLocalFileSystem();
  Win32WindowSystem windows;
  Win32Display display;
};

Win32Backend::Win32Backend() : impl_(std::make_unique<Impl>()) {}
Win32Backend::~Win32Backend() = default;

Services Win32Backend::services() {
  return {.files = impl_->files.get(), .display = &impl_->display, .windows = &impl_->windows};
}

}  // namespace platform::win32
