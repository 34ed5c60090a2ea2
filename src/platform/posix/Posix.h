#pragma once
// POSIX pieces shared by the Linux backends (the real one and the test one).

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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


// A settings file per key under `root`, mirroring the key path. Only regular files are read,
// never through a link and never more than a few kilobytes; anything else counts as absent.
// An empty root holds no keys and takes no writes.
std::unique_ptr<SettingsStore> CreateFileSettingsStore(const std::string& root);

// The user's home folder: $HOME when it is an absolute path, else the password database's.
// Empty when the user has none.
std::string HomeFolder();

// The desktop's screen saver (xscreensaver): choosing this program in ~/.xscreensaver, starting
// its settings program, and the window it gave us. Each job returns a line for the log.
std::string SetDefaultScreenSaver(const std::string& programPath);
std::string OpenScreenSaverSettings();
// The window id in XSCREENSAVER_WINDOW; 0 when it is not set or not a window id.
std::uint32_t HostWindowFromEnvironment();
// A window id as X11 tools print it ("0x2a00007") or in decimal; 0 when the text is none.
std::uint32_t WindowIdFromText(const char* text);

// The first executable `name` in the absolute folders of $PATH; empty when there is none.
std::string FindProgram(const std::string& name);
// Starts `program` with `arguments` in a session of its own, not through a shell, and does
// not wait for it. False when it could not be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments = {});

// $XDG_CONFIG_HOME, else ~/.config, with ~ from $HOME or else from the password database.
// Empty when the user has no home: then there is no settings folder at all.
std::string ConfigHome();

// Starts "xdg-open" with `url` as its one argument (no shell) and reaps it on a thread of its
// own. False when it could not be started.
bool OpenUrl(const std::string& url);

// The installed physical memory in bytes; 0 when unknown.
std::uint64_t TotalPhysicalMemory();

// The whole text of the regular file `name` in the open folder `folder`, read without
// following a link and without blocking. nullopt when it is missing, anything but a regular
// file, or longer than `limit` bytes; `error` (when given) then holds an errno value.
std::optional<std::string> ReadSmallFileAt(int folder, const std::string& name, std::size_t limit,
                                           int* error = nullptr);

// Replaces `name` in the open folder `folder` with `text` atomically: written to a new file
// beside it, flushed, then renamed over it. A link of that name is replaced, never followed.
// The file gets `mode`. Returns 0, or an errno value with the old file left as it was.
int ReplaceFileAt(int folder, const std::string& name, const std::string& text, mode_t mode);

}  // namespace platform::posix
