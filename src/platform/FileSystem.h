#pragma once
// The few file operations whose safety matters: project folders that outside data names,
// files written into them, and their removal. Reading files needs no service.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace platform {

// What EnterFolder made of a folder.
struct FolderEntry {
  enum Result {
    kEntered,  // this run holds it
    kInUse,    // another live run holds it
    kRefused,  // it cannot be made or is not safe to use; `reason` says why
  };
  Result result = kRefused;
  std::string reason;
};

// A file being written. Until Commit it is not finished: dropped before that, the partial
// file is removed.
class FileWriter {
 public:
  virtual ~FileWriter() = default;
  // Appends `bytes`. Throws Exception naming the file and the reason on failure.
  virtual void Write(std::span<const std::uint8_t> bytes) = 0;
  // Finishes the file. Throws Exception naming the file and the reason on failure.
  virtual void Commit() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Creates `path` (its parent must exist) with access for this user only, or accepts an
  // existing folder that is ours, private and not a link, and holds it for this run alone:
  // what a run writes there is its own until it leaves. Files left by a run that no longer
  // lives are removed first, so the folder starts fresh. Entering a folder this run holds
  // already is kEntered again.
  virtual FolderEntry EnterFolder(const std::string& path) = 0;

  // Ends this run's hold on a folder entered before. When `remove` is set, deletes the files
  // and links directly inside (following no link, skipping subfolders, ignoring failures)
  // and then the folder, which stays when something is left.
  virtual void LeaveFolder(const std::string& path, bool remove) = 0;

  // Creates or replaces the regular file `path` for writing, never writing through a link.
  // Throws Exception naming the file and the reason on failure.
  virtual std::unique_ptr<FileWriter> CreateWriter(const std::string& path) = 0;

  virtual bool FileExists(const std::string& path) = 0;

  // Creates or replaces `path` with `bytes` at once; throws like CreateWriter.
  void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::unique_ptr<FileWriter> file = CreateWriter(path);
    file->Write(bytes);
    file->Commit();
  }

  // Opens the existing regular file `path` for appending, never through a link, never
  // creating it and never blocking. Null when it is missing or anything but a regular file.
  // The caller owns the stream and closes it with fclose.
  virtual std::FILE* OpenToAppend(const std::string& path) = 0;
};

// The file system of the operating system the program was built for.
std::unique_ptr<FileSystem> CreateLocalFileSystem();

}  // namespace platform
