/*
 * Runs the Windows build under Wine for the test suites. It finds the build folder, and it
 * provides a process-wide environment that checks the tools, picks or creates a prefix, starts
 * Xvfb and a persistent wineserver, and boots the prefix. It also provides helpers that run Wine
 * programs and its reg tool. WineEnvironment keeps display, prefix and problem in statics, so
 * RunWine and StartWine read the display it set up; it must be set up before any test runs, and
 * each WineTest checks Problem() first. WineTest packs a saver into its own temporary folder,
 * starts it with numbered output files, and reads back its log, registry record, project folder
 * and screen; a failed test prints every output and the raw log.
 */
#include "wine/WineHarness.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "e2e/Process.h"

namespace zt::wine {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Absolute tool paths; SetUp checks each one is executable before anything starts, and records the
// first missing one as the problem.
const char* const kWine = "/usr/bin/wine";
const char* const kWineserver = "/usr/bin/wineserver";
const char* const kXdotool = "/usr/bin/xdotool";

// An unset variable and an empty one both read as "", so callers treat them alike.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Xvfb on a display the caller chose (developers share a machine and keep to their own
// numbers), up once its socket accepts clients.
std::string StartXvfbOn(std::optional<Spawned>& server, const std::string& display,
                        const std::string& screen) {
  // -nolisten tcp keeps the server to its local socket; -noreset stops it from resetting each time
  // its last client leaves, which happens between Wine processes.
  server.emplace(std::vector<std::string>{"/usr/bin/Xvfb", display, "-screen", "0", screen, "-nolisten",
                                          "tcp", "-noreset"},
                 "");
  // The server counts as up once xdotool can query the pointer on that display; an exited server
  // makes the check false without calling xdotool, so the wait runs out its 20 s and "" is
  // returned.
  const bool up = WaitFor(
      [&] {
        if (!server->Running()) return false;
        return RunProcess({kXdotool, "getmouselocation"}, {{"DISPLAY", display}}, 5).exitCode == 0;
      },
      20s);
  return up ? display : std::string();
}

// The back is stripped first, so an all-space string is empty before the front loop starts.
std::string Trim(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

// rfind from position 0 can only match at the start, so this tests the prefix without searching
// the rest of text.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// An empty variable falls back to out/windows under the source tree; ZEMRA_SOURCE_DIR must be a
// string literal, because it is joined to the suffix by literal concatenation.
std::string WindowsDir() {
  const std::string named = Env("ZEMRA_WINDOWS_DIR");
  return named.empty() ? std::string(ZEMRA_SOURCE_DIR "/out/windows") : named;
}

// Reads the same variable as WindowsDir, so an empty value means the default folder and a skip on
// missing programs.
bool WindowsDirRequired() { return !Env("ZEMRA_WINDOWS_DIR").empty(); }

std::string WindowsProgram(const std::string& name) { return WindowsDir() + "/" + name; }

// ---- Wine ----

bool WineEnvironment::MakePrefix() {
  // The first start fills the prefix; Mono and Gecko are not offered (no dialog waits).
  std::optional<Spawned> boot;
  // wineboot -i initialises the prefix; its output goes to a file beside the prefix so that a
  // failure message can quote it.
  boot.emplace(std::vector<std::string>{kWine, "wineboot", "-i"},
               SpawnOptions{display_, {}, {}, prefix_ + ".boot.txt", -1});
  // Waits up to 300 s; a timeout gives nullopt, which also differs from 0 and is reported like a
  // failed boot.
  const std::optional<int> code = boot->Wait(300s);
  if (code != 0) {
    problem_ = "wineboot failed in " + prefix_ + ": " + ReadText(prefix_ + ".boot.txt");
    return false;
  }
  // The boot log is removed only on success; the prefix counts as made only once system.reg
  // exists, the file SetUp checks to skip booting next time.
  std::remove((prefix_ + ".boot.txt").c_str());
  return fs::exists(prefix_ + "/system.reg");
}

void WineEnvironment::SetUp() {
  // Every tool is checked before any state is set, so a missing tool leaves the prefix empty and
  // TearDown skips wineserver -k.
  for (const char* tool : {kWine, kWineserver, kXdotool, "/usr/bin/Xvfb"}) {
    if (access(tool, X_OK) != 0) {
      problem_ = std::string(tool) + " is missing (scripts/build-windows installs it)";
      return;
    }
  }
  // A named prefix is reused across runs; otherwise a fresh one is made in a temporary folder that
  // TearDown deletes, as marked by ownPrefix_.
  prefix_ = Env("ZEMRA_WINEPREFIX");
  if (prefix_.empty()) {
    prefixHome_ = std::make_unique<TempDir>();
    prefix_ = prefixHome_->File("prefix");
    ownPrefix_ = true;
  }
  fs::create_directories(prefix_);
  // Set in this process's environment so that every Wine child started later inherits the prefix;
  // "-all" switches off Wine's debug channels.
  setenv("WINEPREFIX", prefix_.c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  // No Mono or Gecko offers, and no debugger: a program that crashes ends (its test fails)
  // instead of waiting behind a crash dialog.
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winedbg.exe=d", 1);
  // Wine's temporary folder comes from the prefix, not from the test's environment.
  unsetenv("TMP");
  unsetenv("TEMP");

  const std::string chosen = Env("ZEMRA_WINE_DISPLAY");
  // Without a chosen display, StartXvfb picks one; the 640x480 screen at depth 24 is the size the
  // screenshot tests measure against.
  display_ = chosen.empty() ? StartXvfb(server_, "640x480x24") : StartXvfbOn(server_, chosen, "640x480x24");
  if (display_.empty()) {
    problem_ = "Xvfb did not start";
    return;
  }
  setenv("DISPLAY", display_.c_str(), 1);

  // One persistent wineserver for every Wine process of the binary.
  wineserver_.emplace(std::vector<std::string>{kWineserver, "-f", "-p"}, display_);
  // The wineserver is started before any boot, so wineboot runs against it; only a prefix without
  // system.reg is booted, so a reused prefix skips the slow boot.
  if (!fs::exists(prefix_ + "/system.reg") && !MakePrefix()) return;
  // -f keeps the server in the foreground as the spawned child, so its exit is visible here; -p
  // keeps it up between Wine processes.
  if (!wineserver_->Running()) problem_ = "wineserver did not stay up";
}

void WineEnvironment::TearDown() {
  // wineserver -k ends the prefix's Wine processes first, then the spawned server and Xvfb are
  // stopped; an owned prefix is deleted last, after nothing runs in it.
  if (!prefix_.empty()) RunProcess({kWineserver, "-k"}, {}, 30);
  if (wineserver_) wineserver_->Stop(10s);
  wineserver_.reset();
  server_.reset();
  if (ownPrefix_) prefixHome_.reset();
}

RunResult RunWine(const std::vector<std::string>& args, std::chrono::seconds limit) {
  // A file, not a pipe: a Wine helper that stays up must not hold our end open.
  TempDir scratch;
  std::vector<std::string> argv{kWine};
  argv.insert(argv.end(), args.begin(), args.end());
  // The output file lives in a temporary folder that is removed when the function returns, after
  // its text has been read.
  Spawned run(argv, SpawnOptions{WineEnvironment::Display(), {}, {}, scratch.File("output.txt"), -1});
  RunResult result;
  // nullopt means the limit passed; the process is then stopped and its partial output is still
  // returned.
  result.exitCode = run.Wait(limit);
  if (!result.exitCode) run.Stop(5s);
  result.output = ReadText(scratch.File("output.txt"));
  return result;
}

// The caller owns the process; output goes to the caller's file so it can be read while the
// program runs.
std::unique_ptr<Spawned> StartWine(const std::vector<std::string>& args, const std::string& outputFile) {
  std::vector<std::string> argv{kWine};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<Spawned>(argv, SpawnOptions{WineEnvironment::Display(), {}, {}, outputFile, -1});
}

std::optional<RegistryValue> QueryRegistry(const std::string& key, const std::string& name) {
  // Runs under RunWine's default 60-second limit; a non-zero exit and a timeout (nullopt differs
  // from 0) both give nullopt.
  const RunResult result = RunWine({"reg", "query", key, "/v", name});
  if (result.exitCode != 0) return std::nullopt;
  // "    NAME    REG_SZ    data", after a line naming the key.
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string trimmed = Trim(line);
    // Name plus four spaces must start the line, so a longer name that begins with name is
    // skipped. Example: "    data    REG_BINARY    0A0B" gives type "REG_BINARY" and data "0A0B".
    if (!StartsWith(trimmed, name + "    ")) continue;
    std::string rest = Trim(trimmed.substr(name.size()));
    const std::size_t typeEnd = rest.find("    ");
    RegistryValue value;
    value.type = rest.substr(0, typeEnd);
    // A value printed with no data has no second separator, so data is "".
    value.data = typeEnd == std::string::npos ? "" : Trim(rest.substr(typeEnd));
    return value;
  }
  return std::nullopt;
}

bool AddRegistryValue(const std::string& key, const std::string& name, const std::string& type,
                      const std::string& data) {
  // /f overwrites an existing value instead of prompting.
  return RunWine({"reg", "add", key, "/v", name, "/t", type, "/d", data, "/f"}).exitCode == 0;
}

// Removes the key with all its values; a missing key makes reg fail, and WineTest::SetUp ignores
// that result.
bool DeleteRegistryKey(const std::string& key) { return RunWine({"reg", "delete", key, "/f"}).exitCode == 0; }

std::string UserSettingsKey(const std::string& projectId) {
  return "HKCU\\Software\\Lumbrek\\Apps\\" + projectId;
}

// Two upper-case digits per byte, the form REG_BINARY data takes in reg add and reg query: {0x0A,
// 0xFF} gives "0AFF"; digits holds the two characters and the terminator.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char digits[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += digits;
  }
  return text;
}

std::vector<std::uint8_t> FromHex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  // Reads pairs from the start; an odd trailing digit is dropped, and a pair that is not hex makes
  // stoi throw.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// ---- A test ----

void WineTest::SetUp() {
  // Every Wine test packs onto the x86-64 runtime, so its absence skips or fails the test by the
  // same rule as the binary tests.
  const std::string runtime = WindowsProgram("zemra64.exe");
  if (!fs::exists(runtime)) {
    if (WindowsDirRequired()) FAIL() << runtime << " is missing (scripts/build-windows makes it)";
    GTEST_SKIP() << runtime << " is missing: run scripts/build-windows first";
  }
  // A setup problem from WineEnvironment stops each test here, with the reason as the failure
  // message.
  ASSERT_EQ(WineEnvironment::Problem(), "");
  saver_ = dir_.File(saverName_);
  // The log starts empty, so Log and RawLog see only what this test's runs wrote.
  WriteText(dir_.File("zemra.log"), "");
  // Each test starts from the registry's defaults for its project.
  DeleteRegistryKey(UserSettingsKey(projectId_));
}

void WineTest::TearDown() {
  if (!HasFailure()) return;
  // outputs_ counts the runs Start made, so run i wrote output<i>.txt; only a failing test prints
  // them and the raw log.
  for (int i = 1; i <= outputs_; ++i) {
    const std::string output = dir_.File("output" + std::to_string(i) + ".txt");
    if (Exists(output)) std::printf("run %d said:\n%s\n", i, ReadText(output).c_str());
  }
  std::printf("the log:\n");
  for (const std::string& line : RawLog()) std::printf("  %s\n", line.c_str());
}

void WineTest::Pack(pack::Project project) {
  // The fixture's id replaces the project's, so the registry key and project folder the test looks
  // up match what is packed.
  project.projectId = projectId_;
  pack::WriteScreenSaver(WindowsProgram("zemra64.exe"), project, saver_);
}

std::unique_ptr<Spawned> WineTest::Start(const std::vector<std::string>& args) {
  std::vector<std::string> argv{saver_};
  argv.insert(argv.end(), args.begin(), args.end());
  // Each start takes the next number, so output files never collide within one test.
  return StartWine(argv, dir_.File("output" + std::to_string(++outputs_) + ".txt"));
}

std::vector<std::string> WineTest::Log() const { return LogMessages(dir_.File("zemra.log")); }

std::vector<std::string> WineTest::RawLog() const {
  std::vector<std::string> lines;
  std::istringstream text(Exists(dir_.File("zemra.log")) ? ReadText(dir_.File("zemra.log")) : "");
  std::string line;
  while (std::getline(text, line)) {
    // Drops the carriage return left by Windows line endings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

int WineTest::Count(const std::string& prefix) const {
  const auto log = Log();
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [&](const std::string& m) { return StartsWith(m, prefix); }));
}

bool WineTest::Logged(const std::string& line) const {
  const auto log = Log();
  return std::find(log.begin(), log.end(), line) != log.end();
}

bool WineTest::WaitForLog(const std::string& prefix, int count, std::chrono::milliseconds limit,
                          Spawned* run) const {
  // A run that has exited also ends the wait, but the result is counted again, so it is true only
  // if the lines arrived.
  WaitFor([&] { return Count(prefix) >= count || (run != nullptr && !run->Running()); }, limit);
  return Count(prefix) >= count;
}

std::optional<long long> WineTest::TickOf(const std::string& prefix, int occurrence) const {
  // "(tick)[source,(line)] : [stamp] : message"
  for (const std::string& line : RawLog()) {
    // The stamp's end is searched after " : [", so brackets in the source part do not count.
    // Example: "(1234)[x,(5)] : [t] : begin" gives 1234 for prefix "begin".
    const std::size_t stampEnd = line.find("] : ", line.find(" : ["));
    if (line.empty() || line[0] != '(' || stampEnd == std::string::npos) continue;
    // The pre-decrement counts matches down: with occurrence 2 the first match leaves 1 and is
    // skipped, and the second reaches 0 and is returned.
    if (!StartsWith(line.substr(stampEnd + 4), prefix) || --occurrence > 0) continue;
    return std::stoll(line.substr(1, line.find(')') - 1));
  }
  return std::nullopt;
}

std::optional<std::string> WineTest::FindProjectFolder() const {
  std::error_code error;
  const fs::path users = fs::path(WineEnvironment::Prefix()) / "drive_c" / "users";
  // The user's folders are links out of the prefix; they are not followed.
  for (fs::recursive_directory_iterator it(users, error), end; !error && it != end; it.increment(error)) {
    // Directories more than five levels below users are listed but not entered.
    if (it.depth() > 5) it.disable_recursion_pending();
    if (it->is_directory() && !it->is_symlink() && it->path().filename() == projectId_)
      return it->path().string();
  }
  return std::nullopt;
}

bool WineTest::ProjectFolderGone() const { return !FindProjectFolder().has_value(); }

bool WineTest::Key(const std::string& key) const { return Xdotool({"key", key}, WineEnvironment::Display()); }

bool WineTest::Move(int x, int y) const {
  return Xdotool({"mousemove", std::to_string(x), std::to_string(y)}, WineEnvironment::Display());
}

unsigned long WineTest::FindWindow(const std::string& name, std::chrono::milliseconds limit,
                                   Spawned& run) const {
  unsigned long id = 0;
  WaitFor(
      [&] {
        // Returning true on exit stops the wait; id stays 0 unless a poll parsed one.
        if (!run.Running()) return true;
        const ProcessResult found =
            RunProcess({kXdotool, "search", "--onlyvisible", "--name", "^" + name + "$"},
                       {{"DISPLAY", WineEnvironment::Display()}}, 10);
        std::istringstream ids(found.output);
        return static_cast<bool>(ids >> id);
      },
      limit);
  return id;
}

QImage WineTest::ShotWhen(const std::function<bool(const QImage&)>& ready,
                          std::chrono::milliseconds limit) const {
  QImage shot;
  WaitFor(
      [&] {
        // A fresh screenshot each poll; the last one is returned even if ready never held, so
        // callers check its pixels again.
        shot = Screenshot(WineEnvironment::Display());
        return !shot.isNull() && ready(shot);
      },
      limit);
  return shot;
}

std::optional<CSaverSettings> WineTest::StoredSettings() const {
  const auto value = QueryRegistry(UserSettingsKey(projectId_), "data");
  if (!value || value->type != "REG_BINARY") return std::nullopt;
  const std::vector<std::uint8_t> bytes = FromHex(value->data);
  // Only a record of exactly kSize bytes is decoded; any other length reads as no settings.
  if (bytes.size() != TSaverRecord::kSize) return std::nullopt;
  CSaverSettings settings;
  settings.FromBytes(bytes.data(), bytes.size());
  return settings;
}

void WineTest::StoreSettings(const TSaverRecord& record) const {
  const auto bytes = record.ToBytes();
  // The ASSERT ends only this helper; the calling test goes on, marked failed.
  ASSERT_TRUE(AddRegistryValue(UserSettingsKey(projectId_), "data", "REG_BINARY",
                               Hex(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))));
}

}  // namespace zt::wine
