/*
 * Parses the project container at the end of the program file and gives access to its blobs.
 * ReadContainerLayout validates the trailer and walks the length-prefixed chain through
 * ChainReader, which reads in growing blocks. TScrFile::Open keeps that index, takes a temporary
 * folder of its own and copies the database into it. All later blob reads go through the same open
 * ByteSource, in pieces of kPiece bytes.
 */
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
  // The size is measured once, when the file opens, and every later read is checked against it.
  explicit FileSource(const std::string& path) : in_(path, std::ios::binary) {
    if (in_) {
      in_.seekg(0, std::ios::end);
      size_ = static_cast<std::uint64_t>(in_.tellg());
    }
  }
  bool IsOpen() const { return static_cast<bool>(in_); }
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    // Checks offset first, so size_ - offset cannot wrap and a huge length cannot overflow the
    // sum.
    if (offset > size_ || length > size_ - offset) return false;
    // A read that reached the end leaves failbit set, and seekg would then fail, so the flags are
    // cleared first.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(length));
    return static_cast<std::size_t>(in_.gcount()) == length;
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

// Reads the 4-byte lengths of the chain through blocks of the source. A run of small records
// costs a few large reads instead of one read per record; a jump over a large blob costs one
// small read, so the blob contents are not read for the index.
class ChainReader {
 public:
  ChainReader(ByteSource& source, std::uint64_t end) : source_(source), end_(end) {}

  // The length field at `at`; the caller keeps at + 4 <= end.
  std::uint32_t LengthAt(std::uint64_t at) {
    // Reads again only when the 4 bytes at `at` are not all in the current buffer.
    if (at < start_ || at + 4 > start_ + buffer_.size()) Fill(at);
    return LittleEndian32(buffer_.data() + (at - start_));
  }

 private:
  static constexpr std::size_t kFirstBlock = 4096;
  static constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

  void Fill(std::uint64_t at) {
    // Records that follow closely are read through in ever larger blocks; after a jump the
    // blocks start small again.
    const bool follows = at >= start_ && at < start_ + buffer_.size() + block_;
    block_ = follows ? std::min(block_ * 2, kLargestBlock) : kFirstBlock;
    // Clipped at the database record, so a block never reads into it. Because the caller keeps at
    // + 4 <= end, at least 4 bytes are read.
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(block_, end_ - at));
    buffer_.resize(size);
    start_ = at;
    if (!source_.ReadAt(at, buffer_.data(), size)) throw ContainerError("cannot read the blob chain");
  }

  ByteSource& source_;
  const std::uint64_t end_;
  std::uint64_t start_ = 0;
  std::size_t block_ = kFirstBlock / 2;
  std::vector<std::uint8_t> buffer_;
};

// Blobs move between the file, memory and new files in pieces of this size, so copying one
// never needs it whole.
constexpr std::size_t kPiece = 65536;

}  // namespace

bool IsGuid(const std::string& text) {
  if (text.size() != kProjectIdLength || text.front() != '{' || text.back() != '}') return false;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    // In the 38-character form, index 0 is '{', 1 to 8 are hex digits and 9 is '-'. Hyphens also
    // sit at 14, 19 and 24.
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
  // The trailer holds F at bytes 0 to 3, D at bytes 4 to 7, and the 38-character identifier after
  // them.
  const std::uint64_t first = LittleEndian32(raw);
  const std::uint64_t database = LittleEndian32(raw + 4);

  ContainerLayout layout;
  layout.ProjectId.assign(reinterpret_cast<const char*>(raw + 8), kProjectIdLength);
  if (!IsGuid(layout.ProjectId)) throw ContainerError("the project identifier is not a GUID");
  if (first > database) throw ContainerError("the blob chain starts after the database");
  if (database + 4 > trailer) throw ContainerError("the database record lies past the file");

  // Every record holds at least its 4-byte length, so the list never outgrows the file.
  ChainReader chain(source, database);
  // Each record is at least its 4-byte length, so `at` grows on every pass and the loop ends. With
  // F = 100 and a first length of 10, the entry is {104, 10} and the next record starts at 114.
  for (std::uint64_t at = first; at < database;) {
    if (at + 4 > database) throw ContainerError("a blob record overlaps the database");
    const std::uint64_t length = chain.LengthAt(at);
    if (at + 4 + length > database) throw ContainerError("a blob runs into the database record");
    // Every value stays at or below `database`, which came from 32 bits, so these casts lose
    // nothing.
    layout.Blobs.push_back({static_cast<std::uint32_t>(at + 4), static_cast<std::uint32_t>(length)});
    at += 4 + length;
  }

  std::uint8_t dbRecord[4];
  if (!source.ReadAt(database, dbRecord, sizeof dbRecord))
    throw ContainerError("cannot read the database record");
  const std::uint64_t dbLength = LittleEndian32(dbRecord);
  if (dbLength == 0) throw ContainerError("the project database is empty");
  // dbLength is 32-bit and the sum is 64-bit, so it cannot wrap before this comparison.
  if (database + 4 + dbLength > trailer) throw ContainerError("the database runs past the file");
  layout.Database = {static_cast<std::uint32_t>(database + 4), static_cast<std::uint32_t>(dbLength)};
  return layout;
}

std::string GetTempFolder() { return platform::Current().system->TempFolder(); }

void TScrFile::Open(const std::string& path) {
  auto source = std::make_unique<FileSource>(path);
  if (!source->IsOpen()) {
    // The name is kept even on failure, so the caller can report which file it was.
    FileName = path;
    throw Exception("Cannot open file \"" + path + "\".");
  }
  Open(std::move(source), path);
}

void TScrFile::Open(std::unique_ptr<ByteSource> source, const std::string& name) {
  FileName = name;
  // Drops any earlier source and folder before parsing. If parsing throws, FileSize and ReadBlob
  // give 0 rather than reading the old file.
  source_.reset();
  folder_.clear();
  ContainerLayout layout = ReadContainerLayout(*source);
  Blobs = std::move(layout.Blobs);
  ProjectId = layout.ProjectId;
  source_ = std::move(source);

  EnterProjectFolder();
  DatabasePath = folder_ + "setting.tmp";
  if (CopyToFile(layout.Database, DatabasePath, {}) != Copy::kDone) {
    throw ContainerError("cannot read the project database");
  }
}

void TScrFile::EnterProjectFolder() {
  const std::string base = GetTempFolder();
  if (base.empty()) {
    const std::string problem = platform::Current().system->TempFolderProblem();
    if (!problem.empty()) throw Exception("Cannot create the temporary folder " + problem + ".");
    throw Exception("Cannot create the temporary folder of project " + ProjectId +
                    ": no private temporary folder of this user can be had.");
  }
  // Each live run of the project owns what it writes: a run that finds the project's folder
  // held by another one takes the next free "{id}.N/".
  platform::FileSystem& files = *platform::Current().files;
  for (int run = 1; run <= kMaxProjectFolders; ++run) {
    // Run 1 uses "{id}/", run 2 uses "{id}.2/", and so on up to kMaxProjectFolders.
    const std::string folder = base + ProjectId + (run == 1 ? "" : "." + std::to_string(run)) + "/";
    const platform::FolderEntry entry = files.EnterFolder(folder);
    if (entry.result == platform::FolderEntry::kEntered) {
      folder_ = folder;
      return;
    }
    // A refusal ends the search at once. Any result other than entered or refused moves on to the
    // next name.
    if (entry.result == platform::FolderEntry::kRefused) {
      throw Exception("Cannot create the temporary folder \"" + folder + "\": " + entry.reason + ".");
    }
  }
  throw Exception("Cannot create the temporary folder \"" + base + ProjectId +
                  "/\": it and every other folder of the project are held by running instances.");
}

TScrFile::Copy TScrFile::CopyToFile(const TBlobEntry& range, const std::string& path,
                                    const KeepGoing& keepGoing) const {
  auto stop = [&keepGoing] { return keepGoing && !keepGoing(); };
  // Checked before the writer is created, so a stop at this point leaves no file behind.
  if (stop()) return Copy::kStopped;
  // For a zero-size range the buffer is empty and the loop never runs, so the result is an empty
  // committed file.
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(range.Size, kPiece)));
  std::unique_ptr<platform::FileWriter> file = platform::Current().files->CreateWriter(path);
  for (std::uint64_t at = 0; at < range.Size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(range.Size - at, kPiece));
    if (!source_->ReadAt(range.Offset + at, piece.data(), want)) {
      // A file cut short since it was indexed: keep what was there.
      file->Commit();
      return Copy::kShort;
    }
    file->Write({piece.data(), want});
    at += want;
    // Not asked after the last piece, so a complete copy is always committed. A stop here returns
    // without calling Commit.
    if (at < range.Size && stop()) return Copy::kStopped;
  }
  file->Commit();
  return Copy::kDone;
}

std::uint64_t TScrFile::BlobSize(int number) const {
  if (number < 0 || static_cast<std::size_t>(number) >= Blobs.size()) return 0;
  return Blobs[number].Size;
}

std::size_t TScrFile::ReadBlob(int number, std::uint64_t offset, void* buffer, std::size_t length) const {
  const std::uint64_t size = BlobSize(number);
  if (!source_ || offset >= size) return 0;
  // The request is clipped to the blob. With size 100, offset 90 and length 64, 10 bytes are read.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, size - offset));
  // A file cut short since it was indexed gives nothing rather than a partial blob.
  if (!source_->ReadAt(Blobs[number].Offset + offset, buffer, want)) return 0;
  return want;
}

bool TScrFile::GetBlob(int number, std::vector<std::uint8_t>& stream, std::uint64_t limit) const {
  if (number < 0 || static_cast<std::size_t>(number) >= Blobs.size()) return false;
  const std::uint64_t size = Blobs[number].Size;
  if (size > limit) return false;
  const std::size_t before = stream.size();
  // Grows the stream to the full size first, then reads straight into it piece by piece.
  stream.resize(before + static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - got, kPiece));
    const std::size_t read = ReadBlob(number, got, stream.data() + before + got, want);
    got += read;
    if (read < want) break;
  }
  // After a short read, the stream keeps only the bytes actually read.
  stream.resize(before + got);
  return true;
}

bool TScrFile::SaveBlob(int number, const std::string& path, const KeepGoing& keepGoing) const {
  TBlobEntry range =
      number >= 0 && static_cast<std::size_t>(number) < Blobs.size() ? Blobs[number] : TBlobEntry{};
  // Without a source, an empty range is used, so the copy writes an empty file.
  if (!source_) range = {};
  // A copy cut short still counts as success; only a stop returns false.
  return CopyToFile(range, path, keepGoing) != Copy::kStopped;
}
