#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/posix/Posix.h"
#include "support/TestSupport.h"

namespace {

using platform::posix::WindowIdFromText;

TEST(DesktopScreenSaver, WindowIdsInTheFormsX11ToolsPrint) {
  struct Case {
    const char* text;
    std::uint32_t id;
  } cases[] = {
      {"0x60000C", 0x60000c},
      {"0x2a00007", 0x2a00007},
      {"6291468", 6291468},
      {"0XFFFFFFFF", 0xffffffff},
      {"0x100000000", 0},
      {"", 0},
      {"0x", 0},
      {"window", 0},
      {"12abc", 0},
      {"-5", 0},
      {" 0x60000c", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowIdFromText(c.text), c.id) << c.text;
  EXPECT_EQ(WindowIdFromText(nullptr), 0u);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A program that notes in `mark` that it ran, and in which session.
void WriteProgram(const std::string& path, const std::string& mark) {
  zt::WriteText(path, "#!/bin/sh\nPATH=/usr/bin:/bin\necho \"$$ $(ps -o sid= -p $$)\" > '" + mark + "'\n");
  chmod(path.c_str(), 0755);
}

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    if (zt::Exists(path) && !zt::ReadText(path).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// The settings program is found on the PATH (never in a relative folder of it), the newer
// name first, and started in a session of its own; without one, the log line says so.
TEST(DesktopScreenSaver, SettingsProgramIsStartedDetachedOrNamedMissing) {
  zt::TempDir dir;
  std::filesystem::create_directories(dir.File("old"));
  std::filesystem::create_directories(dir.File("new"));
  std::filesystem::create_directories(dir.File("none"));
  WriteProgram(dir.File("old/xscreensaver-demo"), dir.File("demo-ran"));
  WriteProgram(dir.File("new/xscreensaver-settings"), dir.File("settings-ran"));
  {
    // Only these folders: the machine may have the real programs installed.
    ScopedEnv path("PATH", dir.File("none") + ":" + dir.File("old"));
    EXPECT_EQ(platform::posix::OpenScreenSaverSettings(), "started " + dir.File("old/xscreensaver-demo"));
    ASSERT_TRUE(WaitForFile(dir.File("demo-ran")));
  }
  {
    ScopedEnv path("PATH", dir.File("old") + ":" + dir.File("new"));
    EXPECT_EQ(platform::posix::OpenScreenSaverSettings(), "started " + dir.File("new/xscreensaver-settings"));
    ASSERT_TRUE(WaitForFile(dir.File("settings-ran")));
    // "pid sid": the program runs in a session of its own, apart from ours.
    const std::string ran = zt::ReadText(dir.File("settings-ran"));
    const auto sid = std::stol(ran.substr(ran.find(' ')));
    EXPECT_NE(sid, static_cast<long>(getsid(0))) << ran;
  }
  {
    // A relative folder of the PATH is the current folder: never searched.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.File("new"));
    ScopedEnv path("PATH", std::string(".:") + dir.File("none"));
    EXPECT_EQ(platform::posix::OpenScreenSaverSettings(),
              "no screen-saver settings program is installed (xscreensaver-settings, xscreensaver-demo)");
    std::filesystem::current_path(cwd);
  }
}

}  // namespace
