// The real binary on projects made by the packer, run offscreen: what a user's machine does.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "e2e/Process.h"
#include "e2e/XServer.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// Every packed saver here uses this id, and the project folder under run/zemra is named after it.
const char* const kId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

class StartupE2E : public ::testing::Test {
 protected:
  // The 0700 run folder matches the show harness. The offscreen platform in `env` lets runs that
  // use `env` unchanged start without any display.
  StartupE2E() {
    std::filesystem::create_directory(dir.File("run"));
    std::filesystem::permissions(dir.File("run"), std::filesystem::perms::owner_all);
    env = {{"QT_QPA_PLATFORM", "offscreen"},
           {"XDG_RUNTIME_DIR", dir.File("run")},
           {"XDG_CONFIG_HOME", dir.File("config")}};
  }

  // Packs the runtime with a one-blob project named Harbour into the test folder and returns the
  // saver's path.
  std::string Pack(const std::string& name) {
    pack::Project project;
    project.projectId = kId;
    project.AddBlob({1, 2, 3});
    project.project = {{"projectname", std::string("Harbour")}};
    std::string saver = dir.File(name);
    pack::WriteScreenSaver(ZEMRA_BINARY, project, saver);
    return saver;
  }

  std::vector<std::string> Log() const { return zt::LogMessages(dir.File("zemra.log")); }

  bool Logged(const std::string& prefix) const {
    const auto log = Log();
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  }

  // The runtime with a project whose table lacks the columns the runtime reads: the start-up
  // fails with an exception after the project folder was made.
  std::string PackBrokenProject(const std::string& name) {
    const std::string dbPath = dir.File("broken.db");
    sqlite3* db = nullptr;
    sqlite3_open(dbPath.c_str(), &db);
    // The table holds only an id column, so the runtime opens the project but cannot read the
    // fields it needs.
    sqlite3_exec(db, "create table project (id integer); insert into project values (1);", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    const std::vector<std::uint8_t> file =
        zt::WithRawContainer(zt::ReadFile(ZEMRA_BINARY), zt::ReadFile(dbPath), kId);
    const std::string saver = dir.File(name);
    zt::WriteFile(saver, file);
    // owner_all makes the written file executable by the user.
    std::filesystem::permissions(saver, std::filesystem::perms::owner_all);
    return saver;
  }

  // The environment of a real session: Qt left to pick the X11 platform.
  zt::SpawnOptions Session(const std::string& display) const {
    // Both QT_QPA_PLATFORM and WAYLAND_DISPLAY are unset in the child, and the offscreen value is
    // also erased from the copied env, so Qt has to reach X11 at `display`.
    zt::SpawnOptions options{display, env, {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}, dir.File("output.txt")};
    options.env.erase("QT_QPA_PLATFORM");
    return options;
  }

  std::string ProjectFolder() const { return dir.File("run/zemra/") + kId; }

  // Runs a mode that plays the show until the log names the start mode, then stops it the way a
  // session does (SIGTERM). Returns the exit code.
  int RunShowUntilStarted(const std::vector<std::string>& argv, bool logged) {
    // An empty display together with the offscreen env lets the show run with no X server.
    zt::Spawned run(argv, zt::SpawnOptions{"", env, {}, dir.File("output.txt")});
    const std::string folderBase = dir.File("run/zemra/") + kId;
    const bool started = zt::WaitFor(
        [&] {
          // When logging, the wait ends at the start-mode line. Without a log, the appearance of
          // zemradsk.bmp in the project folder is the only sign that the show started.
          return logged ? zt::ReadText(dir.File("zemra.log")).find("start mode : ") != std::string::npos
                        : zt::Exists(folderBase + "/zemradsk.bmp");
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(started) << zt::ReadText(dir.File("output.txt"));
    // Stop gets up to 20 s, and callers compare its result with the expected exit code.
    return run.Stop(std::chrono::seconds(20));
  }

  zt::TempDir dir;
  std::map<std::string, std::string> env;
};

TEST_F(StartupE2E, RunLogsBesideTheBinaryAndCleansUp) {
  std::string saver = Pack("Harbour.scr");
  zt::WriteText(dir.File("zemra.log"), "");
  // Exit 0 means the SIGTERM stop was handled as a normal end.
  EXPECT_EQ(RunShowUntilStarted({saver, "/s"}, true), 0);
  const std::string folder = dir.File("run/zemra/") + kId + "/";
  const std::vector<std::string> log = Log();
  const std::vector<std::string> opening = {
      "----------------------------Begin-----------------------------",
      "CMD: " + saver + " /s",
      "screensaver file : " + saver,
      "dbfile=" + folder + "setting.tmp",
      "start mode : Normal or Press Preview button!",
      "notify windows a screensaver is running",
  };
  // The +2 covers the two closing lines checked below.
  ASSERT_GE(log.size(), opening.size() + 2);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + opening.size()), opening);
  EXPECT_EQ(log[log.size() - 2], "notify windows screensaver is stopped!");
  EXPECT_EQ(log.back(), "----------------------------End-------------------------------");
  // The run removes its project folder before it ends.
  EXPECT_FALSE(zt::Exists(folder));
}

TEST_F(StartupE2E, WithoutTheLogFileNothingIsWritten) {
  std::string saver = Pack("Quiet.scr");
  // No log file exists beforehand, so nothing must be logged, and the project folder must still be
  // removed.
  EXPECT_EQ(RunShowUntilStarted({saver, "/s"}, false), 0);
  EXPECT_FALSE(zt::Exists(dir.File("zemra.log")));
  EXPECT_FALSE(zt::Exists(dir.File("run/zemra/") + kId));
}

TEST_F(StartupE2E, RuntimeWithoutAProjectEndsQuietly) {
  std::string bare = dir.File("bare.scr");
  // A plain copy of the runtime has no project appended.
  std::filesystem::copy_file(ZEMRA_BINARY, bare);
  zt::WriteText(dir.File("zemra.log"), "");
  zt::ProcessResult run = zt::RunProcess({bare, "/s"}, env);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  auto log = Log();
  ASSERT_GE(log.size(), 4u);
  // Index 3 follows the three opening lines (Begin, CMD, screensaver file), so the failed read is
  // the first thing reported after them.
  EXPECT_EQ(log[3].rfind("Failed to read screensaver file : ", 0), 0u) << log[3];
  EXPECT_NE(run.output.find("holds no usable project"), std::string::npos);
}

TEST_F(StartupE2E, ExeInTheNameRunsAsAProgram) {
  std::string saver = Pack("Harbour.exe");
  zt::WriteText(dir.File("zemra.log"), "");
  // With .exe in the name and no mode argument, the runtime must log the program start mode.
  EXPECT_EQ(RunShowUntilStarted({saver}, true), 0);
  auto log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "start mode : run as an exe file"), log.end());
}

}  // namespace

namespace {

// Runs `argv` to its end: the exit code (-1 for a death by signal, nullopt when it did not end
// within the limit) and what it printed.
struct Ended {
  std::optional<int> exitCode;
  std::string output;
};

Ended RunToEnd(const std::vector<std::string>& argv, const zt::SpawnOptions& options) {
  // Emptying the file first leaves only this run's text in `output`.
  zt::WriteText(options.outputFile, "");
  zt::Spawned run(argv, options);
  Ended ended;
  // Wait gives nullopt after 30 s, so a hang can be told apart from an exit.
  ended.exitCode = run.Wait(30s);
  ended.output = zt::ReadText(options.outputFile);
  return ended;
}

TEST_F(StartupE2E, WithoutADisplayOnlyTheModesThatShowSomethingFailAndSayWhy) {
  const std::string saver = Pack("Harbour.scr");
  const std::string broken = PackBrokenProject("Broken.scr");
  const std::string bare = dir.File("bare.scr");
  std::filesystem::copy_file(ZEMRA_BINARY, bare);
  struct Case {
    // An empty `logged` marks the modes that must open a display.
    std::vector<std::string> argv;
    std::string logged;  // for a run that needs no display: a line of its log
  } cases[] = {
      {{saver, "/s"}, ""},
      {{saver, "/p", "1234"}, ""},
      {{saver}, ""},
      {{saver, "/setdef"}, "default screensaver is set!"},
      {{saver, "/ins"}, "setting dialog closed!"},
      {{saver, "/a", "1"}, "finish checking password!"},
      {{bare, "/s"}, "Failed to read screensaver file : "},
      {{broken, "/s"}, "Field ver dose not exist."},
  };
  // No display at all, and one that names a server that is not there.
  for (const std::string display : {"", ":4999"}) {
    for (const Case& c : cases) {
      // Modes that need a display must fail with exit 1 and name the display. The others must end
      // with 0 and log their own line.
      const bool needsDisplay = c.logged.empty();
      // For example, "/s on ':4999'"; the last argument names the mode.
      const std::string label = c.argv.back() + " on '" + display + "'";
      zt::WriteText(dir.File("zemra.log"), "");
      const Ended run = RunToEnd(c.argv, Session(display));
      ASSERT_TRUE(run.exitCode.has_value()) << label;
      EXPECT_EQ(*run.exitCode, needsDisplay ? 1 : 0) << label << "\n" << run.output;
      const auto log = Log();
      ASSERT_FALSE(log.empty()) << label;
      EXPECT_EQ(log.back(), "----------------------------End-------------------------------") << label;
      if (needsDisplay) {
        const std::string message =
            display.empty() ? "cannot open the display" : "cannot open the display \"" + display + "\"";
        EXPECT_NE(run.output.find(message), std::string::npos) << label << "\n" << run.output;
        EXPECT_TRUE(Logged(message)) << label;
      } else {
        EXPECT_TRUE(Logged(c.logged)) << label;
        EXPECT_EQ(run.output.find("cannot open the display"), std::string::npos) << label;
      }
      // No case may leave the project folder behind, including the broken project whose start-up
      // had already made it.
      EXPECT_FALSE(zt::Exists(ProjectFolder())) << label;
    }
  }
}

class StartupOnXE2E : public StartupE2E {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    // StartXvfb fills `server`, and the display name is kept for Session and xdotool.
    display = zt::StartXvfb(server);
    ASSERT_FALSE(display.empty());
  }

  // Searches for a visible window whose name starts with zemra, which is how the error box is
  // recognised.
  bool ErrorBoxShown() const { return zt::Xdotool({"search", "--onlyvisible", "--name", "^zemra"}, display); }

  std::optional<zt::Spawned> server;
  std::string display;
};

TEST_F(StartupOnXE2E, StopWhileTheStartUpErrorIsShownEndsTheRunWithItsCleanUp) {
  // When no folder is made, XDG_RUNTIME_DIR points at a plain file, so creating run/zemra fails
  // first. When one is made, the broken project fails after its folder exists.
  struct Case {
    std::string name;
    bool folderMade;  // whether the start-up got as far as the project folder
  } cases[] = {{"temporary base is a file", false}, {"project table without its columns", true}};
  for (const Case& c : cases) {
    zt::SpawnOptions options = Session(display);
    std::string saver;
    if (c.folderMade) {
      saver = PackBrokenProject("Broken.scr");
    } else {
      saver = Pack("Harbour.scr");
      zt::WriteText(dir.File("not-a-folder"), "");
      options.env["XDG_RUNTIME_DIR"] = dir.File("not-a-folder");
    }
    zt::WriteText(dir.File("zemra.log"), "");
    zt::WriteText(options.outputFile, "");
    zt::Spawned run({saver, "/s"}, options);
    // Waits for the box or an early exit, then demands the process is still running. An exit
    // before the box fails with its code, and -99 is shown when no exit code is available.
    ASSERT_TRUE(zt::WaitFor([&] { return ErrorBoxShown() || !run.Running(); }, 30s) && run.Running())
        << c.name << " (exit " << run.Wait(0ms).value_or(-99) << ")\n"
        << zt::ReadText(options.outputFile) << zt::ReadText(dir.File("zemra.log"));
    EXPECT_EQ(c.folderMade, zt::Exists(ProjectFolder())) << c.name;

    // SIGTERM while the modal box is open must still end the run with exit 0 and remove the
    // folder.
    run.Signal(SIGTERM);
    const std::optional<int> exitCode = run.Wait(10s);
    ASSERT_TRUE(exitCode.has_value()) << c.name << ": the stop request was not heard";
    EXPECT_EQ(*exitCode, 0) << c.name;
    EXPECT_FALSE(zt::Exists(ProjectFolder())) << c.name;

    // The box's text went to the error stream ("zemra: <text>") and into the log.
    const std::string output = zt::ReadText(options.outputFile);
    const auto at = output.find("zemra: ");
    ASSERT_NE(at, std::string::npos) << c.name << "\n" << output;
    const auto end = output.find('\n', at);
    // 7 is the length of "zemra: ". For "zemra: abc\n" at 0, `end` is 10 and the substring is
    // "abc". With no newline, npos takes the rest.
    const std::string text = output.substr(at + 7, end == std::string::npos ? end : end - at - 7);
    EXPECT_FALSE(text.empty()) << c.name;
    if (!c.folderMade) {
      EXPECT_EQ(text, "Cannot create the temporary folder \"" + dir.File("not-a-folder/zemra/") +
                          "\": Not a directory.");
    }
    const auto log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), text), log.end()) << c.name << ": " << text;
    ASSERT_FALSE(log.empty()) << c.name;
    EXPECT_EQ(log.back(), "----------------------------End-------------------------------") << c.name;
  }
}

TEST_F(StartupOnXE2E, StopsDuringTheCleanUpLetItFinish) {
  const std::string saver = Pack("Harbour.scr");
  // Four runs, since each burst of stops lands at a different moment of the clean-up.
  for (int attempt = 0; attempt < 4; ++attempt) {
    zt::WriteText(dir.File("zemra.log"), "");
    zt::Spawned run({saver, "/s"}, Session(display));
    // This log line marks the show as up before the stops begin.
    ASSERT_TRUE(zt::WaitFor([&] { return Logged("Main form Init Pos"); }, 30s));
    // The first stop starts the clean-up; the ones that follow every 30 ms, as an impatient
    // session sends them, land somewhere inside it.
    int stops = 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Signals every 30 ms until the process ends or 20 s pass. The first signal starts the
    // clean-up, and the later ones must not cut it short.
    while (run.Running() && std::chrono::steady_clock::now() < deadline) {
      run.Signal(SIGTERM);
      ++stops;
      std::this_thread::sleep_for(30ms);
    }
    // One second is enough because the process should already have ended inside the loop.
    const std::optional<int> exitCode = run.Wait(1s);
    ASSERT_TRUE(exitCode.has_value()) << "attempt " << attempt;
    EXPECT_EQ(*exitCode, 0) << "attempt " << attempt << ", " << stops << " stops";
    EXPECT_FALSE(zt::Exists(ProjectFolder())) << "attempt " << attempt;
    const auto log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "----------------------------End-------------------------------")
        << "attempt " << attempt;
  }
}

}  // namespace
