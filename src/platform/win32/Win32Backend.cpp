#include "platform/win32/Win32Backend.h"

#include "platform/win32/Win32DialogView.h"

namespace platform::win32 {

struct Win32Backend::Impl {
  std::unique_ptr<FileSystem> files = CreateLocalFileSystem();
  Win32DialogViews dialogs{Win32DialogViews::CommandLineOwner()};
};

Win32Backend::Win32Backend() : impl_(std::make_unique<Impl>()) {}
Win32Backend::~Win32Backend() = default;

Services Win32Backend::services() { return {.files = impl_->files.get(), .dialogs = &impl_->dialogs}; }

}  // namespace platform::win32
