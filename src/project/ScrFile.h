#pragma once
// The project container appended to the program file:
//
//   [runtime program][len0 blob0][len1 blob1]...[lenN database][F][D][{project id, 38 chars}]
//                    ^F                         ^D              \______ 46-byte trailer ____/
//
// All integers are 32-bit little-endian file offsets and lengths. The container is outside
// input: the trailer and the chain are validated before anything is allocated or written,
// and nothing is read past the file.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"

// A container that is damaged or missing; the start-up ends quietly on it.
class ContainerError : public Exception {
 public:
  using Exception::Exception;
};

struct TBlobEntry {
  std::uint32_t Offset = 0;  // first content byte, just after the length field
  std::uint32_t Size = 0;
};

// Random access to the bytes of a container file (or of memory, for tests and fuzzing).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly `length` bytes at `offset`; false when they are not all there.
  virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) = 0;
};

struct ContainerLayout {
  std::string ProjectId;
  std::vector<TBlobEntry> Blobs;
  TBlobEntry Database;
};

constexpr std::size_t kTrailerSize = 46;
constexpr std::size_t kProjectIdLength = 38;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hexadecimal digits.
bool IsGuid(const std::string& text);

// Reads the trailer and indexes the chain; throws ContainerError naming what is wrong.
ContainerLayout ReadContainerLayout(ByteSource& source);

// The per-user folder that project folders live in, with a trailing '/'.
std::string GetTempFolder();

// Asked between the pieces of a long copy; false stops it (the session wants the process to end).
using KeepGoing = std::function<bool()>;

// The most GetBlob puts in memory unless its caller allows more: far beyond any picture,
// banner or sound the runtime can use, far below what would exhaust the machine.
constexpr std::uint64_t kBlobMemoryLimit = std::uint64_t{256} << 20;

// Runs of one project that live at the same time each get a folder of their own; beyond this
// many, a start-up fails.
constexpr int kMaxProjectFolders = 16;

class TScrFile {
 public:
  std::vector<TBlobEntry> Blobs;
  std::string DatabasePath;
  std::string ProjectId;
  std::string FileName;

  // Reads the trailer, indexes the blobs, enters a project folder of this run's own and
  // extracts the database into it. Throws ContainerError for a damaged container, Exception
  // for I/O failures (naming the folder and the reason when no folder can be had).
  // The file stays open until the object goes: every blob is read through that handle, so
  // a file replaced on disk while the run lives does not change what it reads.
  void Open(const std::string& path);
  // Reads blobs from `source` instead of a file (tests, fuzzing); same checks as Open.
  void Open(std::unique_ptr<ByteSource> source, const std::string& name);
  const std::string& GetDatabasePath() const { return DatabasePath; }
  // Appends blob `number` to `stream`; false, with the stream unchanged, when there is no
  // such blob or it is larger than `limit` bytes.
  bool GetBlob(int number, std::vector<std::uint8_t>& stream, std::uint64_t limit = kBlobMemoryLimit) const;
  // Writes blob `number` to a new file at `path` in pieces, never holding it whole; a number
  // outside the chain gives an empty file. `keepGoing` is asked before every piece: when it
  // says stop, the partial file is removed and the result is false. Throws Exception when
  // the file cannot be written.
  bool SaveBlob(int number, const std::string& path, const KeepGoing& keepGoing = {}) const;
  // Reads up to `length` bytes of blob `number`, starting `offset` bytes into it. Returns
  // how many were read: fewer at the blob's end, 0 past it or for a blob that is not there.
  std::size_t ReadBlob(int number, std::uint64_t offset, void* buffer, std::size_t length) const;
  // The size of the container file in bytes; 0 before Open.
  std::uint64_t FileSize() const { return source_ ? source_->Size() : 0; }
  // The size of blob `number` in bytes; 0 when there is no such blob.
  std::uint64_t BlobSize(int number) const;
  // The project temporary folder this run holds, with a trailing '/': "{id}/", or "{id}.2/"
  // and so on when other live runs of the project hold those. Empty until Open entered it.
  const std::string& ProjectFolder() const { return folder_; }

 private:
  enum class Copy { kDone, kStopped, kShort };
  void EnterProjectFolder();
  Copy CopyToFile(const TBlobEntry& range, const std::string& path, const KeepGoing& keepGoing) const;

  std::shared_ptr<ByteSource> source_;
  std::string folder_;
};
