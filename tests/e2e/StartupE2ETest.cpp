// The real binary on projects made by the packer, run offscreen: what a user's machine does.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/Process.h"
#include "e2e/XServer.h"
#include "support/TestSupport.h"

namespace {

const char* const kId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

class StartupE2E : public ::testing::Test {
 protected:
  StartupE2E() {
    std::filesystem::create_directory(dir.File("run"));
    std::filesystem::permissions(dir.File("run"), std::filesystem::perms::owner_all);
    env = {{"QT_QPA_PLATFORM", "offscreen"},
           {"XDG_RUNTIME_DIR", dir.File("run")},
           {"XDG_CONFIG_HOME", dir.File("config")}};
  }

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

  // Runs a mode that plays the show until the log names the start mode, then stops it the way a
  // session does (SIGTERM). Returns the exit code.
  int RunShowUntilStarted(const std::vector<std::string>& argv, bool logged) {
    zt::Spawned run(argv, zt::SpawnOptions{"", env, {}, dir.File("output.txt")});
    const std::string folderBase = dir.File("run/zemra/") + kId;
    const bool started = zt::WaitFor(
        [&] {
          return logged ? zt::ReadText(dir.File("zemra.log")).find("start mode : ") != std::string::npos
                        : zt::Exists(folderBase + "/zemradsk.bmp");
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(started) << zt::ReadText(dir.File("output.txt"));
    return run.Stop(std::chrono::seconds(20));
  }

  zt::TempDir dir;
  std::map<std::string, std::string> env;
};

TEST_F(StartupE2E, RunLogsBesideTheBinaryAndCleansUp) {
  std::string saver = Pack("Harbour.scr");
  zt::WriteText(dir.File("zemra.log"), "");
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
  ASSERT_GE(log.size(), opening.size() + 2);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + opening.size()), opening);
  EXPECT_EQ(log[log.size() - 2], "notify windows screensaver is stopped!");
  EXPECT_EQ(log.back(), "----------------------------End-------------------------------");
  EXPECT_FALSE(zt::Exists(folder));
}

TEST_F(StartupE2E, WithoutTheLogFileNothingIsWritten) {
  std::string saver = Pack("Quiet.scr");
  EXPECT_EQ(RunShowUntilStarted({saver, "/s"}, false), 0);
  EXPECT_FALSE(zt::Exists(dir.File("zemra.log")));
  EXPECT_FALSE(zt::Exists(dir.File("run/zemra/") + kId));
}

TEST_F(StartupE2E, RuntimeWithoutAProjectEndsQuietly) {
  std::string bare = dir.File("bare.scr");
  std::filesystem::copy_file(ZEMRA_BINARY, bare);
  zt::WriteText(dir.File("zemra.log"), "");
  zt::ProcessResult run = zt::RunProcess({bare, "/s"}, env);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  auto log = Log();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[3].rfind("Failed to read screensaver file : ", 0), 0u) << log[3];
  EXPECT_NE(run.output.find("holds no usable project"), std::string::npos);
}

TEST_F(StartupE2E, ExeInTheNameRunsAsAProgram) {
  std::string saver = Pack("Harbour.exe");
  zt::WriteText(dir.File("zemra.log"), "");
  EXPECT_EQ(RunShowUntilStarted({saver}, true), 0);
  auto log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "start mode : run as an exe file"), log.end());
}

}  // namespace
