#pragma once
// The backend in use. The entry file of a backend (or a test) installs it once at start;
// the subsystems reach the services through Current().

#include "platform/FileSystem.h"
#include "platform/SettingsStore.h"
#include "platform/System.h"

namespace platform {

struct Services {
  System* system = nullptr;
  FileSystem* files = nullptr;
  SettingsStore* settings = nullptr;
};

const Services& Current();
void Install(const Services& services);

}  // namespace platform
