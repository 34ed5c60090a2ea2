// The unit suite built for Windows (the core on the fake backend, and the Win32 backend's own
// tests) run under Wine, as one test here: its own report says which cases failed.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "wine/WineHarness.h"

namespace {

using namespace std::chrono_literals;

// The failed cases and the summary, not the thousands of passing lines.
std::string Summary(const std::string& output) {
  std::istringstream lines(output);
  std::string line, kept;
  while (std::getline(lines, line))
    if (line.find("FAILED") != std::string::npos || line.find("Failure") != std::string::npos ||
        line.find("PASSED") != std::string::npos || line.find("tests ran") != std::string::npos)
      kept += line + "\n";
  return kept;
}

TEST(WindowsUnitSuite, PassesUnderWine) {
  const std::string suite = zt::wine::WindowsProgram("zemra_tests.exe");
  if (!std::filesystem::exists(suite)) {
    if (zt::wine::WindowsDirRequired()) FAIL() << suite << " is missing (scripts/build-windows makes it)";
    GTEST_SKIP() << suite << " is missing: run scripts/build-windows first";
  }
  ASSERT_EQ(zt::wine::WineEnvironment::Problem(), "");
  const zt::wine::RunResult run = zt::wine::RunWine({suite, "--gtest_brief=1"}, 1200s);
  ASSERT_TRUE(run.exitCode.has_value())
      << "the suite did not finish within 20 minutes:\n"
      << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
  EXPECT_EQ(*run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ]"), std::string::npos) << Summary(run.output);
}

}  // namespace
