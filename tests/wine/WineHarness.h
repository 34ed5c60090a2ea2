#pragma once
// What the Windows suites share: the Windows build under test (out/windows), and for the runs
// under Wine one private prefix, one X server and one wineserver for the whole test binary
// (starting them costs seconds; a test costs a Wine process start, well under one).

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/XServer.h"
#include "project/SaverSettings.h"
#include "support/TestSupport.h"

namespace zt::wine {

// The folder of the Windows build: $ZEMRA_WINDOWS_DIR, else out/windows of the source tree.
std::string WindowsDir();
// Whether the folder was named: then a missing program is a failure, not a reason to skip.
bool WindowsDirRequired();
// A program of that folder; skips or fails the test (as above) when it is not there.
std::string WindowsProgram(const std::string& name);

struct RunResult {
  std::optional<int> exitCode;  // nullopt when it was still running at the limit (then killed)
  std::string output;
};

// Wine, its prefix, its X server and its wineserver, set up once by the test binary's main.
class WineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

  static const std::string& Display() { return display_; }
  static const std::string& Prefix() { return prefix_; }
  // Empty when Wine runs; else why not.
  static const std::string& Problem() { return problem_; }

 private:
  static bool MakePrefix();

  static inline std::string display_, prefix_, problem_;
  static inline bool ownPrefix_ = false;
  std::unique_ptr<TempDir> prefixHome_;
  std::optional<Spawned> server_, wineserver_;
};

// `args` under Wine (the first a Windows program or a Wine tool such as "reg"), to its end.
RunResult RunWine(const std::vector<std::string>& args,
                  std::chrono::seconds limit = std::chrono::seconds(60));
// `args` under Wine, left running for the test; its output goes to `outputFile`.
std::unique_ptr<Spawned> StartWine(const std::vector<std::string>& args, const std::string& outputFile);

// A registry value as `wine reg query` prints it: its type ("REG_SZ") and data; nullopt when
// the key or the value is missing.
struct RegistryValue {
  std::string type, data;
};
std::optional<RegistryValue> QueryRegistry(const std::string& key, const std::string& name);
bool AddRegistryValue(const std::string& key, const std::string& name, const std::string& type,
                      const std::string& data);
bool DeleteRegistryKey(const std::string& key);

// The user's key of a project, as the runtime names it.
std::string UserSettingsKey(const std::string& projectId);
std::string Hex(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> FromHex(const std::string& text);

// A test of the runtime under Wine: the saver packed onto zemra64.exe in a folder of its own,
// with an empty "zemra.log" beside it, started on the binary's X server.
class WineTest : public ::testing::Test {
 protected:
  WineTest(std::string projectId, std::string saverName)
      : projectId_(std::move(projectId)), saverName_(std::move(saverName)) {}

  void SetUp() override;
  void TearDown() override;

  // Packs `project` (its id set to the test's) onto the x86-64 runtime as the saver.
  void Pack(pack::Project project);
  std::unique_ptr<Spawned> Start(const std::vector<std::string>& args);

  // The message parts of the log's complete lines.
  std::vector<std::string> Log() const;
  // The raw lines: tick count prefix, source, time stamp, message.
  std::vector<std::string> RawLog() const;
  int Count(const std::string& prefix) const;
  bool Logged(const std::string& line) const;
  // Stops waiting early when `run` has ended.
  bool WaitForLog(const std::string& prefix, int count = 1,
                  std::chrono::milliseconds limit = std::chrono::seconds(60), Spawned* run = nullptr) const;
  // The tick count of the first line whose message starts with `prefix`, from `from` on.
  std::optional<long long> TickOf(const std::string& prefix, int occurrence = 1) const;

  // The project folder the run works in (under Wine's temporary folder), once it exists.
  std::optional<std::string> FindProjectFolder() const;
  bool ProjectFolderGone() const;

  bool Key(const std::string& key) const;
  bool Move(int x, int y) const;
  // The X window whose name is exactly `name`, once one is visible; 0 when none came before
  // the limit or before `run` ended.
  unsigned long FindWindow(const std::string& name, std::chrono::milliseconds limit, Spawned& run) const;
  QImage ShotWhen(const std::function<bool(const QImage&)>& ready,
                  std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

  // The user's settings as the registry holds them for the project.
  std::optional<CSaverSettings> StoredSettings() const;
  void StoreSettings(const TSaverRecord& record) const;

  const std::string& Saver() const { return saver_; }
  const std::string& ProjectId() const { return projectId_; }

  TempDir dir_;

 private:
  std::string projectId_, saverName_, saver_;
  mutable int outputs_ = 0;
};

}  // namespace zt::wine
