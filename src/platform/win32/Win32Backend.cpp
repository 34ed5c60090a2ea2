#include "platform/win32/Win32Backend.h"

#include "platform/win32/Win32PictureDecoder.h"
#include "platform/win32/Win32TextRenderer.h"

namespace platform::win32 {

struct Win32Backend::Impl {
  std::unique_ptr<FileSystem> files = CreateLocalFileSystem();
  Win32PictureDecoder decoder;
  Win32TextRenderer text;
};

Win32Backend::Win32Backend() : impl_(std::make_unique<Impl>()) {}
Win32Backend::~Win32Backend() = default;

Services Win32Backend::services() {
  return {.files = impl_->files.get(), .decoder = &impl_->decoder, .text = &impl_->text};
}

}  // namespace platform::win32
