#pragma once
// The media catalogue: maps a medium's file name (the `media` table) to its blob in the
// container and fetches the bytes. It keeps no state besides the two pointers.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PictureDecoder.h"

class TSQLiteDB;
class TScrFile;

// A blob's bytes read in place from the container, a range at a time, so that a picture's
// header is looked at before any more of a blob is read. A blob that is not there (no
// container, a number outside the chain) reads as no bytes.
class TBlobStream : public platform::PictureSource {
 public:
  TBlobStream(const TScrFile* container, int number) : Container(container), Number(number) {}
  std::uint64_t Size() const override;
  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t length) override;

  const TScrFile* Container;  // not owned
  int Number;
};

// One picture medium of a list: its `setting` row id and file name.
struct __media_file_info {
  std::int32_t id = 0;
  std::string filename;
};

class CMedia {
 public:
  void Attach(TSQLiteDB* database, TScrFile* container);

  // The blob number of the medium named exactly `name` (ignoring ASCII case); -1 when there
  // is no such medium or the query fails.
  int FindBlob(const std::string& name) const;
  // Appends the named medium's bytes to `stream`; false when the name or its blob is unknown.
  bool LoadByName(const std::string& name, std::vector<std::uint8_t>& stream) const;
  // The named medium's bytes, to be read as they are needed; no bytes when the name or its
  // blob is unknown.
  TBlobStream OpenByName(const std::string& name) const;
  // The stored name of the first medium, in table order, whose name contains the file-name
  // part of `path` (ignoring ASCII case). Empty when nothing matches or `path` has no
  // file-name part.
  std::string FindName(const std::string& path) const;

  TSQLiteDB* Database = nullptr;
  TScrFile* Container = nullptr;
};

// The picture media of the project (`mediatype` 0), in the order the database returns them.
std::vector<__media_file_info> ListPictureMedia(TSQLiteDB& database);

// The part of `path` after its last "/" or "\".
std::string FileNamePart(const std::string& path);
// The part of `path` up to and including its last "/"; empty when it has none.
std::string FolderPart(const std::string& path);
// The file of `path`'s file-name part in the folder of `programPath`: where a medium kept
// outside the container is looked for when the project says to look beside the program.
std::string BesideProgram(const std::string& programPath, const std::string& path);

// `text` with A-Z lowered; other bytes, UTF-8 included, stay as they are.
std::string LowerAscii(std::string text);
