#include "app/ScreensaverApp.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/FileLog.h"
#include "dialogs/ConfigureDialog.h"
#include "picture/ComPicture.h"
#include "platform/Exception.h"
#include "platform/Services.h"
#include "show/MainForm.h"

CScreensaverApp ScreensaverApp;

namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Window handles are 32-bit values on the command line, converted by atol's rules. X11 tools
// print window ids in hexadecimal ("0x2a00007"), so that form is read as well.
std::uintptr_t HandleFromText(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
    return static_cast<std::uint32_t>(std::strtoul(p + 2, nullptr, 16));
  }
  return static_cast<std::uint32_t>(std::atol(text));
}

const char* StartModeText(TStartMode mode) {
  switch (mode) {
    case smConfigure:
      return "start mode : Configure";
    case smChangePassword:
      return "start mode : change password";
    case smPreview:
      return "start mode : Preview in small screen";
    case smRun:
      return "start mode : Normal or Press Preview button!";
    case smRunAsExe:
      return "start mode : run as an exe file";
    case smHosted:
      return "start mode : Normal in the screen saver window of the desktop";
    default:
      return nullptr;
  }
}

}  // namespace

TCommandLine TCommandLine::FromArgs(int argc, const char* const* argv) {
  TCommandLine line;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i] ? argv[i] : "";
    line.Args.push_back(arg);
    if (i > 0) line.Raw += ' ';
    bool quote = arg.find(' ') != std::string::npos || (i == 0 && arg.empty());
    line.Raw += quote ? "\"" + arg + "\"" : arg;
  }
  return line;
}

std::uintptr_t CScreensaverApp::ParseCommandLine(const std::string& raw) {
  const char* p = raw.c_str();
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
  } else {
    while (*p && *p != ' ') ++p;
  }
  if (*p) ++p;
  while (*p == ' ') ++p;

  if (!*p) {
    StartMode = smConfigure;
    return 0;
  }
  if (*p == '-' || *p == '/') ++p;
  auto skipBlanksAndColons = [&p] {
    while (*p == ' ' || *p == ':') ++p;
  };
  switch (*p) {
    case 'p':
    case 'P':
    case 'l':
    case 'L':
      ++p;
      skipBlanksAndColons();
      StartMode = smPreview;
      return HandleFromText(p);
    case 's':
    case 'S':
      StartMode = smRun;
      return 0;
    case 'c':
    case 'C':
      ++p;
      skipBlanksAndColons();
      StartMode = smConfigure;
      // Without a handle the dialog belongs to the foreground window; X11 has none to give.
      return *p ? HandleFromText(p) : 0;
    case 'a':
    case 'A':
      ++p;
      skipBlanksAndColons();
      StartMode = smChangePassword;
      return HandleFromText(p);
    default:
      return 0;
  }
}

bool CScreensaverApp::Start(const TCommandLine& commandLine) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  platform::System& system = *platform::Current().system;

  ZLOG("CMD: %s", commandLine.Raw.c_str());
  const std::string programPath = system.ProgramPath();
  ZLOG("screensaver file : %s", programPath.c_str());

  const auto& args = commandLine.Args;
  if (args.size() > 1) {
    if (args[1] == "/setdef") {
      ZLOG("set as system's default screensaver!");
      SetAsDefaultScreenSaver(programPath);
      ZLOG("default screensaver is set!");
      return false;
    }
    if (args[1] == "/ins") {
      ZLOG("open screensaver setting dialog!");
      OpenInstallCommand(programPath);
      ZLOG("setting dialog closed!");
      return false;
    }
    if (Upper(args[1]).find("/A") != std::string::npos) {
      ZLOG("checking password in win9x");
      ChangePasswordLegacy(args.size() > 2 ? HandleFromText(args[2].c_str()) : 0);
      ZLOG("finish checking password!");
      return false;
    }
  }

  try {
    Container.Open(programPath);
  } catch (const ContainerError& error) {
    // A runtime without a sound project behaves like one whose database cannot be opened.
    ZLOG("Failed to read screensaver file : %s", error.what());
    std::fprintf(stderr, "zemra: %s holds no usable project: %s\n", programPath.c_str(), error.what());
    return false;
  }
  ZLOG("dbfile=%s", Container.GetDatabasePath().c_str());
  if (!Database.Open(Container.GetDatabasePath())) {
    ZLOG("Failed to open settings db");
    return false;
  }

  // A stop request during a long extraction ends it at the next piece, not at its end.
  if (!ExtractRuntimeLibraries(Database, Container, [&system] { return !system.TerminationRequested(); })) {
    return false;
  }
  ProjectSettings.Attach(&Database, &Container);
  ProjectSettings.Load();

  ParentWindow = ParseCommandLine(commandLine.Raw);

  ProjectSettings.SetProgramPath(programPath);
  if (ProjectSettings.projecttype == 1 || Lower(programPath).find(".exe") != std::string::npos) {
    StartMode = smRunAsExe;
  }
  // The desktop's screen saver starts us with its own arguments and the window to draw in;
  // that window, not the command line, says what to do.
  if (const std::uint32_t host = system.HostWindow(); host != 0) {
    StartMode = smHosted;
    ParentWindow = host;
  }

  Mutex.reset();
  if (StartMode == smRun) {
    bool alreadyExists = false;
    Mutex = system.CreateInstanceLock("lumbrekscreensaver", &alreadyExists);
    if (alreadyExists) return false;
  }

  UserSettings.SetKey(Container.ProjectId);
  Title = ProjectSettings.projectname;
  UserSettings.Load();

  if (const char* text = StartModeText(StartMode)) ZLOG("%s", text);
  if (!OpenDisplay()) return false;

  if (StartMode == smConfigure) {
    ZLOG("Openning the configuration dialog!");
    ShowSettingsDialog(&UserSettings, &ProjectSettings, &Container);
    ZLOG("Exit from the configuration dialog!");
    return false;
  }

  SaveDesktopSnapshot();
  if (StartMode == smRun || StartMode == smPreview || StartMode == smHosted) {
    ZLOG("notify windows a screensaver is running");
    system.SetScreenSaverRunning(true);
    RunningNotified = true;
  }
  return true;
}

// Every mode left at this point shows windows or reads the screen. Without a display the run
// ends with a message rather than with no trace at all.
bool CScreensaverApp::OpenDisplay() {
  std::string error;
  if (platform::Current().system->OpenDisplay(&error)) return true;
  ZLOG("%s", error.c_str());
  std::fprintf(stderr, "zemra: %s\n", error.c_str());
  ExitCode = 1;
  return false;
}

void CScreensaverApp::SaveDesktopSnapshot() {
  const std::string folder = Container.ProjectFolder();
  if (folder.empty() || !platform::Current().display) return;
  CComPicture snapshot;
  snapshot.CaptureScreen(UserSettings.ShowOnScreen);
  snapshot.SaveToFile(folder + "zemradsk.bmp");
}

bool CScreensaverApp::Finish() {
  // Only what this run started is undone: a run refused at the lock leaves the flag of the
  // run that holds it alone.
  if (RunningNotified) {
    ZLOG("notify windows screensaver is stopped!");
    platform::Current().system->SetScreenSaverRunning(false);
    RunningNotified = false;
  }
  Database.Close();
  CleanTempFolder();
  Mutex.reset();
  return true;
}

void CScreensaverApp::CleanTempFolder() {
  std::string folder = Container.ProjectFolder();
  if (folder.empty()) return;
  platform::Current().files->LeaveFolder(folder, true);
}

void CScreensaverApp::SetAsDefaultScreenSaver(const std::string& programPath) {
  const std::string result = platform::Current().system->SetDefaultScreenSaver(programPath);
  ZLOG("%s", result.c_str());
}

// The desktop's settings program shows the screen saver that /setdef chose.
void CScreensaverApp::OpenInstallCommand(const std::string&) {
  const std::string result = platform::Current().system->OpenScreenSaverSettings();
  ZLOG("%s", result.c_str());
}

// Only a system that keeps a screen-saver password of its own shows a dialog here.
void CScreensaverApp::ChangePasswordLegacy(std::uintptr_t window) {
  platform::Current().system->ChangeScreenSaverPassword(window);
}

namespace {

// The show: the main form on the chosen screen until it closes. A request of the session to
// end the process closes the form like any other close that no close event asked for.
void RunMainForm(CScreensaverApp& app) {
  platform::WindowSystem& windows = *platform::Current().windows;
  platform::System& system = *platform::Current().system;
  Tfmain form(app);
  form.ShowSettingsDialog = [&app] {
    ShowSettingsDialog(&app.UserSettings, &app.ProjectSettings, &app.Container);
  };
  // By handle: a request that comes after the form is gone finds no window rather than the form.
  auto close = [&windows, handle = form.Handle()] {
    windows.PostMessage(handle, {platform::WM_CLOSE, 0, 0});
  };
  system.OnTerminationRequest(close);
  // A request that came while the form was being made found no form to close.
  if (system.TerminationRequested()) close();
  form.Show();
  windows.RunMessageLoop();
  system.OnTerminationRequest({});
}

// The box is the user's only sign of the failure; the log keeps the same words.
void ReportError(const std::string& title, const std::string& text) {
  ZLOG("%s", text.c_str());
  platform::Current().system->ShowErrorMessage(title, text);
}

}  // namespace

int ZemraMain(const TCommandLine& commandLine) {
  platform::System& system = *platform::Current().system;
  // From here on a stop request never ends the process by itself: during the start-up it keeps
  // the show from starting, during the show it closes the form, and once the clean-up has
  // begun it is ignored until the clean-up is done.
  system.OnTerminationRequest({});
  FileLog = new CFileLog();
  try {
    if (ScreensaverApp.Start(commandLine) && !system.TerminationRequested()) RunMainForm(ScreensaverApp);
  } catch (const std::exception& error) {
    ReportError(ScreensaverApp.Title.empty() ? "zemra" : ScreensaverApp.Title, error.what());
  } catch (...) {
    ReportError("zemra", "");
  }
  system.OnTerminationRequest({});
  ScreensaverApp.Finish();
  delete FileLog;
  FileLog = nullptr;
  return ScreensaverApp.ExitCode;
}
