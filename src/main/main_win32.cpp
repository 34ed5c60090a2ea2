// Entry of the Windows runtime: the only place that picks the Win32 backend.

#include <string>
#include <vector>

#include "app/ScreensaverApp.h"
#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32Backend.h"
#include "platform/win32/Win32Text.h"

int main() {
  // The arguments in UTF-8 from the wide command line, whatever the code page; the raw line
  // is the one Windows gave, which the switches are read from.
  int argc = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(platform::win32::Utf8(wargv[i]));
  LocalFree(wargv);
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  TCommandLine line = TCommandLine::FromArgs(static_cast<int>(argv.size()), argv.data());
  line.Raw = platform::win32::Utf8(GetCommandLineW());

  platform::win32::Win32Backend backend;
  platform::Install(backend.services());
  return ZemraMain(line);
}
