// The Windows system services under Wine: the program and temporary folders, the instance
// lock, and the one-shot jobs that write the user's registry.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32Text.h"

namespace {

using platform::win32::Utf8;
using platform::win32::Wide;
using platform::win32::Win32System;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()); }

std::optional<std::wstring> DesktopValue(const wchar_t* name) {
  wchar_t value[2048];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", name, RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(value);
}

TEST(Win32SystemTest, ProgramAndTemporaryFolders) {
  Win32System system;
  const std::string program = system.ProgramPath();
  EXPECT_EQ(Lower(program).substr(program.size() - 15), "zemra_tests.exe");
  const DWORD programAttributes = Attributes(program);
  ASSERT_NE(programAttributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(programAttributes & FILE_ATTRIBUTE_DIRECTORY);

  const std::string temp = system.TempFolder();
  ASSERT_FALSE(temp.empty()) << system.TempFolderProblem();
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_EQ(system.TempFolderProblem(), "");
  const DWORD attributes = Attributes(temp);
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  // The core names project folders with '/' after it; Windows takes both separators.
  const std::string project = temp + "{0E2D5C3A-7B61-4F1E-9A1D-3C5B7E9F0A13}/";
  ASSERT_TRUE(CreateDirectoryW(Wide(project).c_str(), nullptr));
  EXPECT_TRUE(RemoveDirectoryW(Wide(project).c_str()));
}

TEST(Win32SystemTest, TheInstanceLockIsHeldUntilDropped) {
  Win32System system;
  const std::string name = "zemra-test-lock-" + std::to_string(GetCurrentProcessId());
  bool exists = true;
  auto first = system.CreateInstanceLock(name, &exists);
  EXPECT_FALSE(exists);
  auto second = system.CreateInstanceLock(name, &exists);
  EXPECT_TRUE(exists);
  second.reset();
  first.reset();
  auto third = system.CreateInstanceLock(name, &exists);
  EXPECT_FALSE(exists);
}

// The value is the short, upper-case path, so a path with blanks becomes one word.
TEST(Win32SystemTest, SetDefaultWritesTheShortUpperCasePath) {
  const std::optional<std::wstring> before = DesktopValue(L"SCRNSAVE.EXE");
  Win32System system;
  const std::string folder =
      system.TempFolder() + "zemra saver test " + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
  const std::string saver = folder + "\\My Long Saver Name.scr";
  const HANDLE file = CreateFileW(Wide(saver).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);

  const std::string line = system.SetDefaultScreenSaver(saver);
  const std::optional<std::wstring> value = DesktopValue(L"SCRNSAVE.EXE");
  ASSERT_TRUE(value.has_value()) << line;
  std::wstring expected = Wide(platform::win32::ShortPath(saver));
  CharUpperBuffW(expected.data(), static_cast<DWORD>(expected.size()));
  EXPECT_EQ(*value, expected);
  EXPECT_EQ(value->find(L' '), std::wstring::npos) << Utf8(*value);
  EXPECT_EQ(GetFileAttributesW(value->c_str()), GetFileAttributesW(Wide(saver).c_str()));
  EXPECT_NE(line.find(Utf8(*value)), std::string::npos) << line;

  DeleteFileW(Wide(saver).c_str());
  RemoveDirectoryW(Wide(folder).c_str());
  HKEY desktop = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_SET_VALUE, &desktop);
  if (before) {
    RegSetValueExW(desktop, L"SCRNSAVE.EXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(before->c_str()),
                   static_cast<DWORD>((before->size() + 1) * sizeof(wchar_t)));
  } else {
    RegDeleteValueW(desktop, L"SCRNSAVE.EXE");
  }
  RegCloseKey(desktop);
}

// The session's requests reach the hidden window: logging off (asked, then ending), taskkill's
// WM_CLOSE and console events each run the handler on this thread; the window stays.
TEST(Win32SystemTest, TheSessionsRequestsRunTheHandler) {
  Win32System system;
  int runs = 0;
  system.OnTerminationRequest([&runs] { ++runs; });
  const HWND window = reinterpret_cast<HWND>(system.SessionWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(system.TerminationRequested());

  SendMessageW(window, WM_ENDSESSION, FALSE, 0);  // a log-off that was called off
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  EXPECT_TRUE(system.TerminationRequested());
  EXPECT_EQ(runs, 1);
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(IsWindow(window));

  system.NoteConsoleRequest();  // as from the console's own thread
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_EQ(runs, 3);
}

HWND boxOwner = nullptr;
bool rescued = false;

// A request while the error message is up ends it.
TEST(Win32SystemTest, ARequestEndsTheErrorMessage) {
  Win32System system;
  ASSERT_TRUE(system.OpenDisplay(nullptr));
  boxOwner = reinterpret_cast<HWND>(system.SessionWindow());
  rescued = false;
  const UINT_PTR request = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    SendMessageW(boxOwner, WM_QUERYENDSESSION, 0, 0);
  });
  // Should the request miss the box, this ends it, so the test fails instead of hanging.
  const UINT_PTR rescue = SetTimer(nullptr, 0, 15000, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    rescued = true;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) {
          EndDialog(window, IDOK);
          return TRUE;
        },
        0);
  });
  system.ShowErrorMessage("Zemra test", "This message ends by itself.");
  KillTimer(nullptr, request);
  KillTimer(nullptr, rescue);
  EXPECT_FALSE(rescued);
  EXPECT_TRUE(system.TerminationRequested());
  // Once asked to end, no message waits for a click.
  system.ShowErrorMessage("Zemra test", "Not shown.");
}

// The NT family keeps no screen-saver password of its own.
TEST(Win32SystemTest, PasswordHooksOfTheNtFamily) {
  ASSERT_TRUE(platform::win32::IsNtFamily());
  Win32System system;
  system.ChangeScreenSaverPassword(0);
  EXPECT_TRUE(system.VerifyScreenSaverPassword(0));
}

}  // namespace
