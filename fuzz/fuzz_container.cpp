// Feeds arbitrary bytes to the container reader as if they were a program file, and goes on
// as the start-up does: the project folder, the database extracted into it, the runtime
// libraries written from that database. The bytes may be rejected, but nothing may be read
// outside them, written outside the project folder, or written beyond what the container
// holds, and a run's folder goes with it.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/fake/Fake.h"
#include "project/SQLiteDB.h"
#include "project/ScrFile.h"
#include "project/ZemraGlobeSettings.h"

namespace {

class MemorySource : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (offset > size_ || length > size_ - offset) __builtin_trap();
    std::memcpy(buffer, data_ + offset, length);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Passes everything to the backend's file system and checks where and how much is written.
class CheckedFiles : public platform::FileSystem {
 public:
  explicit CheckedFiles(platform::FileSystem& real) : real_(real) {}
  std::string folder;       // the only place files may be made
  std::uint64_t bytes = 0;  // written in all

  platform::FolderEntry EnterFolder(const std::string& path) override { return real_.EnterFolder(path); }
  void LeaveFolder(const std::string& path, bool remove) override { real_.LeaveFolder(path, remove); }
  bool FileExists(const std::string& path) override { return real_.FileExists(path); }
  std::FILE* OpenToAppend(const std::string& path) override { return real_.OpenToAppend(path); }
  std::unique_ptr<platform::FileWriter> CreateWriter(const std::string& path) override {
    const std::string name = path.substr(folder.size());
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0 || name.empty() ||
        name.find('/') != std::string::npos || name == "." || name == "..") {
      __builtin_trap();
    }
    return std::make_unique<Writer>(*this, real_.CreateWriter(path));
  }

 private:
  class Writer : public platform::FileWriter {
   public:
    Writer(CheckedFiles& owner, std::unique_ptr<platform::FileWriter> real)
        : owner_(owner), real_(std::move(real)) {}
    void Write(std::span<const std::uint8_t> bytes) override {
      owner_.bytes += bytes.size();
      real_->Write(bytes);
    }
    void Commit() override { real_->Commit(); }

   private:
    CheckedFiles& owner_;
    std::unique_ptr<platform::FileWriter> real_;
  };
  platform::FileSystem& real_;
};

struct Backend {
  platform::fake::FakeBackend backend;
  std::unique_ptr<CheckedFiles> files;
  std::string base;

  Backend() {
    char root[] = "/tmp/zemra-fuzz-XXXXXX";
    if (!mkdtemp(root)) __builtin_trap();
    base = std::string(root) + "/";
    backend.system.tempFolder = base;
    backend.system.programPath = base + "fuzz.scr";
    files = std::make_unique<CheckedFiles>(*backend.files);
    platform::Services services = backend.services();
    services.files = files.get();
    platform::Install(services);
  }
  ~Backend() {
    platform::Install({});
    files.reset();
    rmdir(base.c_str());  // each run's folder went with it
  }
};

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

void CheckLayout(const TScrFile& scr, std::size_t size) {
  if (!IsGuid(scr.ProjectId)) __builtin_trap();
  std::uint64_t previousEnd = 0;
  for (const TBlobEntry& blob : scr.Blobs) {
    if (blob.Offset < previousEnd || std::uint64_t{blob.Offset} + blob.Size > size - kTrailerSize)
      __builtin_trap();
    previousEnd = std::uint64_t{blob.Offset} + blob.Size;
  }
}

void ExtractLibraries(TScrFile& scr, CheckedFiles& files, std::uint64_t database) {
  TSQLiteDB db;
  if (!db.Open(scr.GetDatabasePath())) return;
  try {
    ExtractRuntimeLibraries(db, scr);
  } catch (const Exception&) {
    // A `runtimelib` table without the columns the runtime reads ends the start-up.
  }
  db.Close();
  if (files.bytes > database + scr.FileSize()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Backend backend;
  CheckedFiles& files = *backend.files;
  files.bytes = 0;
  files.folder.clear();

  TScrFile scr;
  try {
    // The layout alone, to know the folder the files may go to.
    MemorySource probe(data, size);
    const ContainerLayout layout = ReadContainerLayout(probe);
    files.folder = backend.base + layout.ProjectId + "/";
    scr.Open(std::make_unique<MemorySource>(data, size), "fuzz.scr");
    if (scr.ProjectFolder() != files.folder) __builtin_trap();
    CheckLayout(scr, size);
    struct stat st {};
    if (stat(scr.GetDatabasePath().c_str(), &st) != 0 || std::uint64_t(st.st_size) != layout.Database.Size) {
      __builtin_trap();
    }
    ExtractLibraries(scr, files, layout.Database.Size);
  } catch (const ContainerError&) {
  }
  if (const std::string folder = scr.ProjectFolder(); !folder.empty()) {
    backend.files->LeaveFolder(folder, true);
    if (Exists(folder)) __builtin_trap();
  }
  return 0;
}
