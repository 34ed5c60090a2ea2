/*
 * Helpers for the tests: scratch folders that delete themselves, raw byte and text file access,
 * log-line parsing, and a fake environment whose program file and temporary folder share one
 * scratch folder. OpenedProject packs a project onto the program path, opens the container there
 * and then the database the container names. Close, which each Open runs first, closes the
 * database and has the fake file backend leave the project folder.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

#include "project/SQLiteDB.h"
#include "project/ScrFile.h"

namespace zt {

TempDir::TempDir() {
  // A fresh private folder; create_directory fails on a name that exists, so a taken
  // name is never shared.
  std::random_device random;
  // Up to 100 random names are tried; the loop stops at the first folder created.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const auto candidate = std::filesystem::temp_directory_path() / ("zemra-test-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      // Limits the folder to its owner; a failure here is ignored.
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
      path_ = candidate.string();
    }
  }
  if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
}

// The error_code form keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// A missing or unreadable file gives an empty vector, since the stream yields no characters.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string ReadText(const std::string& path) {
  auto bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  // Uses symlink_status, so a dangling link still counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::vector<std::uint8_t> StandInRuntime() {
  std::string text = "#!/bin/sh\nexit 0\n# stand-in runtime\n";
  return {text.begin(), text.end()};
}

std::vector<std::string> LogMessages(const std::string& path) {
  const std::string text = ReadText(path);
  std::vector<std::string> messages;
  for (std::size_t start = 0;;) {
    // A line still being written is left out.
    const std::size_t end = text.find("\r\n", start);
    // Text after the last CR LF is not returned.
    if (end == std::string::npos) break;
    const std::string line = text.substr(start, end - start);
    // "[yyyy-mm-dd hh:mm:ss] : message" after an optional location prefix.
    const std::size_t stamp = line.find("] : [");
    // With a location prefix, as in "loc] : [t] : hi", the search starts at the stamp's "[" and
    // yields "hi"; "[t] : hi" also yields "hi"; a line without "] : " is kept whole.
    const std::size_t from = stamp == std::string::npos ? 0 : stamp + 4;
    const std::size_t message = line.find("] : ", from);
    messages.push_back(message == std::string::npos ? line : line.substr(message + 4));
    start = end + 2;
  }
  return messages;
}

FakeEnvironment::FakeEnvironment() {
  backend.system.programPath = dir.File("Saver.scr");
  std::filesystem::create_directory(dir.File("tmp"));
  std::filesystem::permissions(dir.File("tmp"), std::filesystem::perms::owner_all);
  // The trailing slash lets ProjectFolder append the id directly.
  backend.system.tempFolder = dir.File("tmp") + "/";
  backend.Install();
}

// Installs an empty backend when the environment goes away.
FakeEnvironment::~FakeEnvironment() { platform::Install({}); }

void FakeEnvironment::Pack(const pack::Project& project, const std::string& name) {
  std::string runtime = dir.File("runtime.bin");
  WriteFile(runtime, StandInRuntime());
  // Moves the program path to `name`, so later ProgramPath calls return the packed file.
  backend.system.programPath = dir.File(name);
  pack::WriteScreenSaver(runtime, project, backend.system.programPath);
}

void FakeEnvironment::EnableLog() {
  std::string program = ProgramPath();
  // With no '/', find_last_of gives npos and npos + 1 wraps to 0, so the log is the bare
  // "zemra.log".
  WriteText(program.substr(0, program.find_last_of('/') + 1) + "zemra.log", "");
}

std::vector<std::string> FakeEnvironment::LogLines() const {
  std::string program = ProgramPath();
  return LogMessages(program.substr(0, program.find_last_of('/') + 1) + "zemra.log");
}

std::string FakeEnvironment::ProjectFolder(const std::string& projectId) const {
  return backend.system.tempFolder + projectId + "/";
}

bool OpenedProject::Open(const pack::Project& project) {
  Close();
  container_ = TScrFile();
  env_.Pack(project);
  container_.Open(env_.ProgramPath());
  // Only the database result is returned; the container's Open result is not checked.
  return database_.Open(container_.GetDatabasePath());
}

void OpenedProject::Close() {
  database_.Close();
  // An empty project folder means no container was opened, so there is nothing to leave.
  if (!container_.ProjectFolder().empty()) env_.backend.files->LeaveFolder(container_.ProjectFolder(), true);
}

std::vector<std::uint8_t> WithRawContainer(std::vector<std::uint8_t> runtime,
                                           const std::vector<std::uint8_t>& database, const char* id) {
  // Layout: runtime, 4-byte little-endian length, database, two offsets, 38 id bytes; 10 runtime
  // and 5 database bytes give 65 in all.
  const auto at = static_cast<std::uint32_t>(runtime.size());
  const auto length = static_cast<std::uint32_t>(database.size());
  auto put32 = [&runtime](std::uint32_t value) {
    for (int b = 0; b < 4; ++b) runtime.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
  };
  put32(length);
  runtime.insert(runtime.end(), database.begin(), database.end());
  put32(at);  // the blob chain starts, and ends, where the database record does
  put32(at);
  // Reads exactly 38 bytes from `id`, so it must hold at least that many.
  runtime.insert(runtime.end(), id, id + 38);
  return runtime;
}

}  // namespace zt
