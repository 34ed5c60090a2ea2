#pragma once
// The backend in use. The entry file of a backend (or a test) installs it once at start;
// the subsystems reach the services through Current().

#include "platform/DialogView.h"
#include "platform/Display.h"
#include "platform/FileSystem.h"
#include "platform/PictureDecoder.h"
#include "platform/SettingsStore.h"
#include "platform/System.h"
#include "platform/TextRenderer.h"
#include "platform/WindowSystem.h"

namespace platform {

struct Services {
  System* system = nullptr;
  FileSystem* files = nullptr;
  SettingsStore* settings = nullptr;
  PictureDecoder* decoder = nullptr;
  Display* display = nullptr;
  WindowSystem* windows = nullptr;
  TextRenderer* text = nullptr;
  DialogViews* dialogs = nullptr;  // none: the dialogs cannot be shown
};

const Services& Current();
void Install(const Services& services);

}  // namespace platform
