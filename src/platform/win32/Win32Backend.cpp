/*
 * Builds one of each Windows service into a private Impl and hands out pointers to them as a
 * Services table. Members are made in declaration order and destroyed in reverse, so the dialog
 * views go first and the system object last.
 */
#include "platform/win32/Win32Backend.h"

#include "platform/win32/Win32DialogView.h"
#include "platform/win32/Win32Display.h"
#include "platform/win32/Win32Media.h"
#include "platform/win32/Win32PictureDecoder.h"
#include "platform/win32/Win32SettingsStore.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32TextRenderer.h"
#include "platform/win32/Win32WindowSystem.h"

namespace platform::win32 {

struct Win32Backend::Impl {
  Win32System system;
  std::unique_ptr<SettingsStore> settings = CreateRegistrySettingsStore();
  std::unique_ptr<FileSystem> files = CreateLocalFileSystem();
  Win32PictureDecoder decoder;
  Win32WindowSystem windows;
  Win32Display display;
  Win32TextRenderer text;
  Win32MediaSystem media;
  // The dialog factory takes its application owner window from the process command line.
  Win32DialogViews dialogs{Win32DialogViews::CommandLineOwner()};
};

Win32Backend::Win32Backend() : impl_(std::make_unique<Impl>()) {}
Win32Backend::~Win32Backend() = default;

// The table owns nothing: every pointer in it is valid only while this backend lives.
Services Win32Backend::services() {
  return {.system = &impl_->system,
          .files = impl_->files.get(),
          .settings = impl_->settings.get(),
          .decoder = &impl_->decoder,
          .display = &impl_->display,
          .windows = &impl_->windows,
          .text = &impl_->text,
          .media = &impl_->media,
          .dialogs = &impl_->dialogs};
}

}  // namespace platform::win32
