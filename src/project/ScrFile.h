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

class TScrFile {
 public:
  std::vector<TBlobEntry> Blobs;
  std::string DatabasePath;
  std::string ProjectId;
  std::string FileName;

  // Reads the trailer, indexes the blobs, makes the project folder and extracts the
  // database. Throws ContainerError for a damaged container, Exception for I/O failures.
  // The file stays open until the object goes: every blob is read through that handle, so
  // a file replaced on disk while the run lives does not change what it reads.
  void Open(const std::string& path);
  // Reads blobs from `source` instead of a file (tests, fuzzing); same checks as Open.
  void Open(std::unique_ptr<ByteSource> source, const std::string& name);
  const std::string& GetDatabasePath() const { return DatabasePath; }
  // Appends blob `number` to `stream`; false when there is no such blob.
  bool GetBlob(int number, std::vector<std::uint8_t>& stream) const;
  // Reads up to `length` bytes of blob `number`, starting `offset` bytes into it. Returns
  // how many were read: fewer at the blob's end, 0 past it or for a blob that is not there.
  std::size_t ReadBlob(int number, std::uint64_t offset, void* buffer, std::size_t length) const;
  // The size of blob `number` in bytes; 0 when there is no such blob.
  std::uint64_t BlobSize(int number) const;
  // The project temporary folder, with a trailing '/'; empty before a successful trailer read.
  std::string ProjectFolder() const;

 private:
  std::shared_ptr<ByteSource> source_;
};
