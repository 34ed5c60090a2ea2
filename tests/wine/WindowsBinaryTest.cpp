// The Windows programs as files: what kind of executable each is, that it needs no DLL a
// Windows machine lacks (everything of the compiler's runtime is linked in), and that it
// carries its icon and version resource.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/Process.h"
#include "wine/WineHarness.h"

namespace {

using zt::wine::WindowsProgram;

// Converts through unsigned char so bytes above 127 never reach toupper as negative values; both
// spellings of a DLL name then compare equal.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// DLLs every Windows since XP has; api-ms-win-crt-* are the universal C runtime's.
bool SystemDll(const std::string& name) {
  // Names are stored upper case and the argument is uppercased first, so "kernel32.dll" and
  // "KERNEL32.DLL" both match.
  static const std::set<std::string> allowed = {
      "KERNEL32.DLL", "USER32.DLL",  "GDI32.DLL",    "WINMM.DLL",         "ADVAPI32.DLL",
      "SHELL32.DLL",  "OLE32.DLL",   "OLEAUT32.DLL", "COMCTL32.DLL",      "COMDLG32.DLL",
      "SHLWAPI.DLL",  "VERSION.DLL", "MSVCRT.DLL",   "WINDOWSCODECS.DLL", "MPR.DLL"};
  const std::string upper = Upper(name);
  // rfind from position 0 only tests a prefix: "api-ms-win-crt-runtime-l1-1-0.dll" uppercases to
  // "API-MS-WIN-CRT-RUNTIME-L1-1-0.DLL" and matches, while a name holding that text later on does
  // not.
  return allowed.count(upper) > 0 || upper.rfind("API-MS-WIN-CRT-", 0) == 0;
}

// Prints the PE headers, with the import table and resource directory, under a 60-second limit; a
// non-zero exit is recorded as a failure, but the output is still returned, so callers go on and
// fail on what they parse.
std::string ObjdumpHeaders(const std::string& program) {
  const zt::ProcessResult result = zt::RunProcess({"/usr/bin/objdump", "-p", program}, {}, 60);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  return result.output;
}

// objdump prints one "DLL Name: " line per imported DLL, and everything after the label is taken
// as the name; an empty result means no import was listed.
std::vector<std::string> ImportedDlls(const std::string& headers) {
  std::vector<std::string> dlls;
  std::istringstream lines(headers);
  std::string line;
  const std::string label = "DLL Name: ";
  while (std::getline(lines, line)) {
    const std::size_t at = line.find(label);
    if (at != std::string::npos) dlls.push_back(line.substr(at + label.size()));
  }
  return dlls;
}

// The resource types of the top level of the resource directory (3 icon, 14 icon group,
// 16 version, 24 manifest).
std::set<int> ResourceTypes(const std::string& headers) {
  std::set<int> types;
  // Only the text from the resource section's heading on is scanned, so ID entries elsewhere in
  // the headers are not counted; with no heading the set stays empty and every resource
  // expectation fails.
  const std::size_t start = headers.find("The .rsrc Resource Directory section:");
  if (start == std::string::npos) return types;
  std::istringstream lines(headers.substr(start));
  std::string line;
  // A match needs an offset followed by exactly three spaces before "Entry:", so lines with other
  // spacing are not taken as top-level entries; the ID is hex, so "0x10" parses to 16.
  const std::regex topLevel("^[0-9a-f]+   Entry: ID: 0x([0-9a-f]+),.*");
  std::smatch match;
  while (std::getline(lines, line))
    if (std::regex_match(line, match, topLevel)) types.insert(std::stoi(match[1].str(), nullptr, 16));
  return types;
}

// `text` as it stands in a version resource: UTF-16, little-endian.
bool HoldsUtf16(const std::vector<std::uint8_t>& bytes, const std::string& text) {
  // Each char becomes its byte followed by a zero byte, so "Ab" is searched as 'A', 0, 'b', 0;
  // this spelling equals UTF-16 only for characters below 128.
  std::vector<std::uint8_t> wide;
  for (char c : text) {
    wide.push_back(static_cast<std::uint8_t>(c));
    wide.push_back(0);
  }
  // A byte search over the whole file, so the text counts wherever it sits.
  return std::search(bytes.begin(), bytes.end(), wide.begin(), wide.end()) != bytes.end();
}

// One case of the parameterised suite: a file name in the Windows build folder and how file's
// description of it must begin.
struct Program {
  const char* name;
  const char* kind;  // what `file` says it is
};

// Lets gtest print a parameter by its name instead of its raw bytes.
void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

class WindowsBinary : public ::testing::TestWithParam<Program> {
 protected:
  // Runs before each test: a missing program fails the test when the build folder was named in the
  // environment and skips it otherwise, so no test reads a missing file.
  void SetUp() override {
    path_ = WindowsProgram(GetParam().name);
    if (!std::filesystem::exists(path_)) {
      if (zt::wine::WindowsDirRequired()) FAIL() << path_ << " is missing (scripts/build-windows makes it)";
      GTEST_SKIP() << path_ << " is missing: run scripts/build-windows first";
    }
  }
  std::string path_;
};

TEST_P(WindowsBinary, IsAGuiProgramOfItsKind) {
  const zt::ProcessResult described = zt::RunProcess({"/usr/bin/file", "-b", path_}, {}, 30);
  ASSERT_EQ(described.exitCode, 0) << described.output;
  // rfind at 0 makes this a prefix check: the description need only begin with kind, and anything
  // file prints after it is ignored.
  EXPECT_EQ(described.output.rfind(GetParam().kind, 0), 0u) << "file says: " << described.output;
}

TEST_P(WindowsBinary, ImportsSystemDllsOnly) {
  const std::vector<std::string> dlls = ImportedDlls(ObjdumpHeaders(path_));
  // Without this, a parse that found nothing would pass the loop below vacuously.
  ASSERT_FALSE(dlls.empty()) << "objdump found no imports";
  for (const std::string& dll : dlls) EXPECT_TRUE(SystemDll(dll)) << GetParam().name << " imports " << dll;
  // The compiler's runtime is linked in, not beside the program.
  EXPECT_TRUE(
      std::any_of(dlls.begin(), dlls.end(), [](const std::string& d) { return Upper(d) == "KERNEL32.DLL"; }));
}

TEST_P(WindowsBinary, CarriesItsIconAndVersion) {
  const std::set<int> types = ResourceTypes(ObjdumpHeaders(path_));
  EXPECT_TRUE(types.count(3)) << "no icon";
  EXPECT_TRUE(types.count(14)) << "no icon group";
  EXPECT_TRUE(types.count(16)) << "no version resource";
  // The key name and the description are searched for as raw bytes, since the objdump listing
  // gives only resource IDs.
  const std::vector<std::uint8_t> bytes = zt::ReadFile(path_);
  EXPECT_TRUE(HoldsUtf16(bytes, "FileDescription"));
  EXPECT_TRUE(HoldsUtf16(bytes, "Zemra screen saver"));
}

// Each Program runs all three tests; the name generator turns the .scr entry into "Product" and
// the other into "TestBuild", so a test's name shows which build it checked.
INSTANTIATE_TEST_SUITE_P(Programs, WindowsBinary,
                         ::testing::Values(Program{"zemra.scr", "PE32 executable (GUI) Intel 80386"},
                                           Program{"zemra64.exe", "PE32+ executable (GUI) x86-64"}),
                         [](const auto& info) {
                           return std::string(info.param.name == std::string("zemra.scr") ? "Product"
                                                                                          : "TestBuild");
                         });

}  // namespace
