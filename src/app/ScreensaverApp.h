#pragma once
// The runtime's one application object: it decides the start mode, opens the project
// appended to the program file and owns the project objects for the whole run.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/System.h"
#include "project/SQLiteDB.h"
#include "project/SaverSettings.h"
#include "project/ScrFile.h"
#include "project/ZemraGlobeSettings.h"

enum TStartMode : int {
  smNone = 0,
  smConfigure = 1,
  smChangePassword = 2,
  smPreview = 3,
  smRun = 4,
  smRunAsExe = 5,
  // Started by the desktop's screen saver to draw in its window: the show at that window's
  // size, while the desktop's screen saver watches the input and ends the run.
  smHosted = 6,
};

// The command line as the system gave it: the parsed arguments (argument 0 first) and the
// raw text the mode parser reads.
struct TCommandLine {
  std::vector<std::string> Args;
  std::string Raw;
  static TCommandLine FromArgs(int argc, const char* const* argv);
};

class CScreensaverApp {
 public:
  CScreensaverApp() = default;
  CScreensaverApp(const CScreensaverApp&) = delete;
  CScreensaverApp& operator=(const CScreensaverApp&) = delete;

  // True: create the main form and run it. False: the job is done.
  bool Start(const TCommandLine& commandLine);
  // Reads the raw command line, sets StartMode, returns the window the switch carries.
  std::uintptr_t ParseCommandLine(const std::string& raw);
  void SaveDesktopSnapshot();
  bool Finish();
  void CleanTempFolder();

  // One-shot integration jobs.
  void SetAsDefaultScreenSaver(const std::string& programPath);
  void OpenInstallCommand(const std::string& programPath);
  void ChangePasswordLegacy(std::uintptr_t window);

  std::unique_ptr<platform::InstanceLock> Mutex;
  std::uintptr_t ParentWindow = 0;
  TStartMode StartMode = smNone;
  TSQLiteDB Database;
  TScrFile Container;
  CSaverSettings UserSettings;
  CZemraGlobeSettings ProjectSettings;
  std::string Title;  // the application title
  // The process's exit code: 0, or 1 when the mode needs a display that cannot be opened.
  int ExitCode = 0;

 private:
  bool OpenDisplay();
  // Set while the system has been told, by this run, that a screen saver is running.
  bool RunningNotified = false;
};

extern CScreensaverApp ScreensaverApp;

// The entry function: log, start-up, the show, the end-of-run work. Returns the exit code.
int ZemraMain(const TCommandLine& commandLine);
