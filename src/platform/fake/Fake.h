#pragma once
// The deterministic in-process backend for tests: a virtual clock, scripted paths, an
// in-memory settings store and a record of everything the core asked the system to do.
// Files are real: tests point the temporary folder at a folder of their own.

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Services.h"
#include "platform/fake/FakeDialogView.h"
#include "platform/fake/FakeDisplay.h"
#include "platform/fake/FakeMedia.h"
#include "platform/fake/FakePictureDecoder.h"
#include "platform/fake/FakeTextRenderer.h"
#include "platform/fake/FakeWindowSystem.h"

namespace platform::fake {

class FakeSystem : public System {
 public:
  std::string programPath;
  std::uint32_t tick = 0;
  std::string tempFolder;  // with a trailing '/'
  bool screenSaverRunning = false;
  std::vector<std::pair<std::string, std::string>> messages;  // title, text

  std::string ProgramPath() override { return programPath; }
  std::uint32_t TickCount() override { return tick; }
  std::string TempFolder() override { return tempFolder; }
  std::unique_ptr<InstanceLock> CreateInstanceLock(const std::string& name, bool* alreadyExists) override;
  void SetScreenSaverRunning(bool running) override { screenSaverRunning = running; }
  void OnTerminationRequest(std::function<void()> handler) override {
    terminationHandler = std::move(handler);
  }
  std::function<void()> terminationHandler;  // what a test's "SIGTERM" runs
  bool TerminationRequested() override { return terminationRequested; }
  bool terminationRequested = false;  // a test's "SIGTERM" that no loop has seen yet

  std::string displayError;  // when set, there is no display and this is why
  int displayOpens = 0;
  bool OpenDisplay(std::string* error) override {
    ++displayOpens;
    if (error) *error = displayError;
    return displayError.empty();
  }

  void ShowErrorMessage(const std::string& title, const std::string& text) override {
    messages.emplace_back(title, text);
  }

  std::vector<std::string> openedUrls;  // every address handed to the opener, in order
  bool OpenUrl(const std::string& url) override {
    openedUrls.push_back(url);
    return true;
  }

  std::uint64_t physicalMemory = 4ULL << 30;
  std::uint64_t TotalPhysicalMemory() override { return physicalMemory; }

  std::vector<std::string> defaultScreenSavers;  // each SetDefaultScreenSaver's program
  int settingsOpened = 0;
  std::uint32_t hostWindow = 0;
  std::string SetDefaultScreenSaver(const std::string& programPath) override {
    defaultScreenSavers.push_back(programPath);
    return "default screen saver: " + programPath;
  }
  std::string OpenScreenSaverSettings() override {
    ++settingsOpened;
    return "screen-saver settings opened";
  }
  std::uint32_t HostWindow() override { return hostWindow; }

  std::vector<std::uintptr_t> passwordChanges;  // the window of each password change
  std::vector<std::uintptr_t> passwordChecks;   // the window of each password check
  bool passwordAccepted = true;                 // what every check answers
  void ChangeScreenSaverPassword(std::uintptr_t window) override { passwordChanges.push_back(window); }
  bool VerifyScreenSaverPassword(std::uintptr_t window) override {
    passwordChecks.push_back(window);
    return passwordAccepted;
  }

  // Names of the instance locks held now, across every FakeSystem of the process.
  static const std::set<std::string>& HeldLocks();
};

class FakeSettingsStore : public SettingsStore {
 public:
  std::map<std::string, SettingsValues> keys;
  int failWith = 0;  // a non-zero code makes every write fail with it

  std::optional<SettingsValues> ReadKey(const std::string& key) override;
  int WriteKey(const std::string& key, const SettingsValues& values) override;
};

// One complete fake backend; Install() makes it the current one.
struct FakeBackend {
  FakeBackend();
  FakeSystem system;
  std::unique_ptr<FileSystem> files;
  FakeSettingsStore settings;
  FakePictureDecoder decoder;
  FakeDisplay display;
  FakeTextRenderer text;
  FakeMediaSystem media{system.tick};
  FakeDialogViews dialogs;
  // Last, so that it is destroyed first, while the rest is still there for running workers.
  FakeWindowSystem windows{system.tick};
  Services services();
  void Install();
};

}  // namespace platform::fake
