#pragma once
// The user's settings in the registry, keys under HKEY_CURRENT_USER.
//
// Values keep their registry types. Text values are UTF-8 in the core and UTF-16 in the
// registry, converted as they are, with no terminating zero added or removed. The registry
// sets one value at a time: WriteKey sets the given values in name order and stops at the
// first failure, so a reader that comes in the middle of a save may see some values new and
// the others old, each one whole.

#include <memory>

#include "platform/SettingsStore.h"

namespace platform::win32 {

std::unique_ptr<SettingsStore> CreateRegistrySettingsStore();

}  // namespace platform::win32
