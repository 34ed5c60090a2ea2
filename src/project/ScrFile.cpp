#include "project/ScrFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "platform/Services.h"

namespace {

std::uint32_t LittleEndian32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& path) : in_(path, std::ios::binary) {
    if (in_) {
      in_.seekg(0, std::ios::end);
      size_ = static_cast<std::uint64_t>(in_.tellg());
    }
  }
  bool IsOpen() const { return static_cast<bool>(in_); }
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (offset > size_ || length > size_ - offset) return false;
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(length));
    return static_cast<std::size_t>(in_.gcount()) == length;
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

std::uint32_t ReadLength(ByteSource& source, std::uint64_t offset, const char* what) {
  std::uint8_t bytes[4];
  if (!source.ReadAt(offset, bytes, sizeof bytes)) {
    throw ContainerError(std::string("cannot read the ") + what);
  }
  return LittleEndian32(bytes);
}

}  // namespace

bool IsGuid(const std::string& text) {
  if (text.size() != kProjectIdLength || text.front() != '{' || text.back() != '}') return false;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
    char c = text[i];
    if (hyphen ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

ContainerLayout ReadContainerLayout(ByteSource& source) {
  const std::uint64_t size = source.Size();
  if (size < kTrailerSize) throw ContainerError("the file is too small to hold a project");
  const std::uint64_t trailer = size - kTrailerSize;

  std::uint8_t raw[kTrailerSize];
  if (!source.ReadAt(trailer, raw, sizeof raw)) throw ContainerError("cannot read the trailer");
  const std::uint64_t first = LittleEndian32(raw);
  const std::uint64_t database = LittleEndian32(raw + 4);

  ContainerLayout layout;
  layout.ProjectId.assign(reinterpret_cast<const char*>(raw + 8), kProjectIdLength);
  if (!IsGuid(layout.ProjectId)) throw ContainerError("the project identifier is not a GUID");
  if (first > database) throw ContainerError("the blob chain starts after the database");
  if (database + 4 > trailer) throw ContainerError("the database record lies past the file");

  // Every record holds at least its 4-byte length, so the list never outgrows the file.
  for (std::uint64_t at = first; at < database;) {
    if (at + 4 > database) throw ContainerError("a blob record overlaps the database");
    std::uint64_t length = ReadLength(source, at, "blob chain");
    if (at + 4 + length > database) throw ContainerError("a blob runs into the database record");
    layout.Blobs.push_back({static_cast<std::uint32_t>(at + 4), static_cast<std::uint32_t>(length)});
    at += 4 + length;
  }

  std::uint64_t dbLength = ReadLength(source, database, "database record");
  if (dbLength == 0) throw ContainerError("the project database is empty");
  if (database + 4 + dbLength > trailer) throw ContainerError("the database runs past the file");
  layout.Database = {static_cast<std::uint32_t>(database + 4), static_cast<std::uint32_t>(dbLength)};
  return layout;
}

std::string GetTempFolder() { return platform::Current().system->TempFolder(); }

std::string TScrFile::ProjectFolder() const {
  if (ProjectId.empty()) return {};
  std::string base = GetTempFolder();
  return base.empty() ? std::string() : base + ProjectId + "/";
}

void TScrFile::Open(const std::string& path) {
  auto source = std::make_unique<FileSource>(path);
  if (!source->IsOpen()) {
    FileName = path;
    throw Exception("Cannot open file \"" + path + "\".");
  }
  Open(std::move(source), path);
}

void TScrFile::Open(std::unique_ptr<ByteSource> source, const std::string& name) {
  FileName = name;
  source_.reset();
  ContainerLayout layout = ReadContainerLayout(*source);

  std::vector<std::uint8_t> database(layout.Database.Size);
  if (!source->ReadAt(layout.Database.Offset, database.data(), database.size())) {
    throw ContainerError("cannot read the project database");
  }
  Blobs = std::move(layout.Blobs);
  ProjectId = layout.ProjectId;
  source_ = std::move(source);

  std::string folder = ProjectFolder();
  platform::FileSystem& files = *platform::Current().files;
  if (folder.empty() || !files.EnterFolder(folder)) {
    throw Exception("Cannot create the temporary folder \"" + folder + "\".");
  }
  DatabasePath = folder + "setting.tmp";
  files.WriteFile(DatabasePath, database);
}

std::uint64_t TScrFile::BlobSize(int number) const {
  if (number < 0 || static_cast<std::size_t>(number) >= Blobs.size()) return 0;
  return Blobs[number].Size;
}

std::size_t TScrFile::ReadBlob(int number, std::uint64_t offset, void* buffer, std::size_t length) const {
  const std::uint64_t size = BlobSize(number);
  if (!source_ || offset >= size) return 0;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, size - offset));
  // A file cut short since it was indexed gives nothing rather than a partial blob.
  if (!source_->ReadAt(Blobs[number].Offset + offset, buffer, want)) return 0;
  return want;
}

bool TScrFile::GetBlob(int number, std::vector<std::uint8_t>& stream) const {
  if (number < 0 || static_cast<std::size_t>(number) >= Blobs.size()) return false;
  constexpr std::size_t kPiece = 65536;
  const std::uint64_t size = Blobs[number].Size;
  for (std::uint64_t at = 0; at < size;) {
    const std::size_t before = stream.size();
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, kPiece));
    stream.resize(before + want);
    const std::size_t got = ReadBlob(number, at, stream.data() + before, want);
    stream.resize(before + got);
    if (got < want) break;
    at += got;
  }
  return true;
}
