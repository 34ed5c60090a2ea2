#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/posix/Posix.h"
#include "support/TestSupport.h"

namespace {

// PATH and OUT for the duration of a test, restored afterwards.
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

// A stand-in opener records how many arguments it got and the first one; the address carries
// everything a shell would act on, and nothing of it may run.
TEST(PosixDesktop, TheOpenerGetsTheAddressAsItsOneArgument) {
  zt::TempDir dir;
  const std::string opener = dir.File("xdg-open");
  zt::WriteText(opener,
                "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$OUT.tmp\" && mv \"$OUT.tmp\" \"$OUT\"\n");
  chmod(opener.c_str(), 0755);
  ScopedEnv path("PATH", dir.Path() + ":/usr/bin:/bin");
  ScopedEnv out("OUT", dir.File("args"));

  const std::string url = "https://example.org/?a=1&b=$(touch " + dir.File("ran") + ");`id` 'x' \"y\" *";
  ASSERT_TRUE(platform::posix::OpenUrl(url));
  // The opener runs on its own; wait for its record, a few seconds at most.
  for (int i = 0; i < 500 && !zt::Exists(dir.File("args")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(zt::ReadText(dir.File("args")), "1\n" + url + "\n");
  EXPECT_FALSE(zt::Exists(dir.File("ran")));
}

TEST(PosixDesktop, NoOpenerIsAFailure) {
  zt::TempDir dir;
  ScopedEnv path("PATH", dir.Path());
  EXPECT_FALSE(platform::posix::OpenUrl("https://example.org/"));
}

TEST(PosixDesktop, TheInstalledMemoryIsWholePages) {
  const std::uint64_t bytes = platform::posix::TotalPhysicalMemory();
  EXPECT_GT(bytes, 64ULL << 20);
  EXPECT_EQ(bytes % static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE)), 0u);
}

}  // namespace
