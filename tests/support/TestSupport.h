#pragma once
// Shared test helpers: scratch folders, file bytes, a fake backend installed per test and
// projects packed onto a stand-in runtime.

#include <cstdint>
#include <string>
#include <vector>

#include "Pack.h"
#include "platform/fake/Fake.h"

class TScrFile;
class TSQLiteDB;

namespace zt {

// A fresh folder under the system temporary path, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<std::uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
bool Exists(const std::string& path);

// The message part of each complete line of the log file at `path`.
std::vector<std::string> LogMessages(const std::string& path);

// Bytes that stand in for the runtime program in front of a container.
std::vector<std::uint8_t> StandInRuntime();

// `runtime` followed by a container without blobs that holds `database` for project `id`
// (a GUID of 38 characters), written byte by byte so that a test controls every field.
std::vector<std::uint8_t> WithRawContainer(std::vector<std::uint8_t> runtime,
                                           const std::vector<std::uint8_t>& database, const char* id);

// A fake backend whose program file and temporary folder live in a scratch folder.
struct FakeEnvironment {
  FakeEnvironment();
  ~FakeEnvironment();
  TempDir dir;
  platform::fake::FakeBackend backend;
  std::string ProgramPath() const { return backend.system.programPath; }
  // Packs `project` onto the stand-in runtime at the program path, under `name`.
  void Pack(const pack::Project& project, const std::string& name = "Saver.scr");
  // Turns logging on by creating an empty "zemra.log" beside the program.
  void EnableLog();
  std::vector<std::string> LogLines() const;  // message parts of each line, CR LF removed
  std::string ProjectFolder(const std::string& projectId) const;
};

// Packs projects onto the program of `env` and opens each as the start-up does: the container,
// then its database. Close (run by a later Open and at the end too) closes the database and
// removes the project folder. All three must outlive it.
class OpenedProject {
 public:
  OpenedProject(FakeEnvironment& env, TScrFile& container, TSQLiteDB& database)
      : env_(env), container_(container), database_(database) {}
  ~OpenedProject() { Close(); }
  OpenedProject(const OpenedProject&) = delete;
  OpenedProject& operator=(const OpenedProject&) = delete;
  // False when the database does not open.
  [[nodiscard]] bool Open(const pack::Project& project);
  void Close();

 private:
  FakeEnvironment& env_;
  TScrFile& container_;
  TSQLiteDB& database_;
};

}  // namespace zt
