#pragma once
// POSIX pieces shared by the Linux backends (the real one and the test one).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "platform/SettingsStore.h"
#include "platform/System.h"

namespace platform::posix {

std::string ProgramPath();
std::uint32_t TickCount();

// The private per-user base: $XDG_RUNTIME_DIR/zemra when set, else zemra-<uid> under
// $TMPDIR (or /tmp). Made 0700 when missing; empty when it exists but is not ours,
// is a link or is open to others, with `problem` (when given) naming the folder and the reason.
std::string PrivateBaseFolder(std::string* problem = nullptr);

// Makes `path` a private folder of ours, or checks an existing one. False when unsafe, with
// `reason` (when given) saying why.
bool EnsurePrivateFolder(const std::string& path, std::string* reason = nullptr);

// A lock file in `folder` held with flock: dies with the process.
std::unique_ptr<InstanceLock> LockInFolder(const std::string& folder, const std::string& name,
                                           bool* alreadyExists);

std::unique_ptr<FileSystem> CreateFileSystem();

// A settings file per key under `root`, mirroring the key path. Only regular files are read,
// never through a link and never more than a few kilobytes; anything else counts as absent.
// An empty root holds no keys and takes no writes.
std::unique_ptr<SettingsStore> CreateFileSettingsStore(const std::string& root);

// $XDG_CONFIG_HOME, else ~/.config, with ~ from $HOME or else from the password database.
// Empty when the user has no home: then there is no settings folder at all.
std::string ConfigHome();

// Starts "xdg-open" with `url` as its one argument (no shell) and reaps it on a thread of its
// own. False when it could not be started.
bool OpenUrl(const std::string& url);

// The installed physical memory in bytes; 0 when unknown.
std::uint64_t TotalPhysicalMemory();

}  // namespace platform::posix
