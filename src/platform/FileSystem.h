#pragma once
// The few file operations whose safety matters: project folders that outside data names,
// files written into them, and their removal. Reading files needs no service.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace platform {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Creates `path` (its parent must exist) with access for this user only, or accepts an
  // existing folder that is ours, private and not a link, and holds it for this run.
  // Files left by a run that no longer lives are removed first, so the folder starts fresh;
  // other live runs of the same project share it. False when the folder is not safe to use.
  virtual bool EnterFolder(const std::string& path) = 0;

  // Ends this run's hold on a folder entered before. When `remove` is set and no other live
  // run holds it, deletes the files and links directly inside (following no link, skipping
  // subfolders, ignoring failures) and then the folder, which stays when something is left.
  virtual void LeaveFolder(const std::string& path, bool remove) = 0;

  // Creates or replaces the regular file `path` with `bytes`, never writing through a link.
  // Throws Exception with a clear message on failure.
  virtual void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) = 0;

  virtual bool FileExists(const std::string& path) = 0;

  // Opens the existing regular file `path` for appending, never through a link, never
  // creating it and never blocking. Null when it is missing or anything but a regular file.
  // The caller owns the stream and closes it with fclose.
  virtual std::FILE* OpenToAppend(const std::string& path) = 0;
};

}  // namespace platform
