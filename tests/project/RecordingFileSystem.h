#pragma once
// A file system that passes everything to a real one and records what was written: how
// often each file was created, the bytes in all, the largest single write.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Services.h"

namespace zt {

class RecordingFileSystem : public platform::FileSystem {
 public:
  // Takes the place of the installed file system until it goes.
  RecordingFileSystem() : saved_(platform::Current()), real_(*saved_.files) {
    platform::Services services = saved_;
    services.files = this;
    platform::Install(services);
  }
  ~RecordingFileSystem() override { platform::Install(saved_); }

  std::map<std::string, int> created;
  std::uint64_t bytes = 0;
  std::size_t largestWrite = 0;

  platform::FolderEntry EnterFolder(const std::string& path) override { return real_.EnterFolder(path); }
  void LeaveFolder(const std::string& path, bool remove) override { real_.LeaveFolder(path, remove); }
  bool FileExists(const std::string& path) override { return real_.FileExists(path); }
  std::FILE* OpenToAppend(const std::string& path) override { return real_.OpenToAppend(path); }
  std::unique_ptr<platform::FileWriter> CreateWriter(const std::string& path) override {
    auto file = real_.CreateWriter(path);
    ++created[path];
    return std::make_unique<Writer>(*this, std::move(file));
  }

 private:
  class Writer : public platform::FileWriter {
   public:
    Writer(RecordingFileSystem& owner, std::unique_ptr<platform::FileWriter> real)
        : owner_(owner), real_(std::move(real)) {}
    void Write(std::span<const std::uint8_t> bytes) override {
      owner_.bytes += bytes.size();
      owner_.largestWrite = std::max(owner_.largestWrite, bytes.size());
      real_->Write(bytes);
    }
    void Commit() override { real_->Commit(); }

   private:
    RecordingFileSystem& owner_;
    std::unique_ptr<platform::FileWriter> real_;
  };

  platform::Services saved_;
  platform::FileSystem& real_;
};

}  // namespace zt
