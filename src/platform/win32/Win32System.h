#pragma once
// Process- and user-level services on Windows.
//
// The session's requests to end the process reach a hidden top-level window of our own, made
// on the GUI thread by the first OnTerminationRequest or OpenDisplay: top-level windows are
// what Windows asks before logging off or shutting down (WM_QUERYENDSESSION, WM_ENDSESSION)
// and what `taskkill` without /F sends WM_CLOSE to. Console control events arrive on a thread
// of the system's; they are recorded there and handed to the same window.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/System.h"

namespace platform::win32 {

class Win32System : public System {
 public:
  Win32System();
  ~Win32System() override;
  Win32System(const Win32System&) = delete;
  Win32System& operator=(const Win32System&) = delete;

  std::string ProgramPath() override;
  std::uint32_t TickCount() override;
  std::string TempFolder() override;
  std::string TempFolderProblem() override;
  std::unique_ptr<InstanceLock> CreateInstanceLock(const std::string& name, bool* alreadyExists) override;
  void SetScreenSaverRunning(bool running) override;
  bool OpenDisplay(std::string* error) override;
  void OnTerminationRequest(std::function<void()> handler) override;
  bool TerminationRequested() override;
  void ShowErrorMessage(const std::string& title, const std::string& text) override;
  bool OpenUrl(const std::string& url) override;
  std::uint64_t TotalPhysicalMemory() override;
  std::string SetDefaultScreenSaver(const std::string& programPath) override;
  std::string OpenScreenSaverSettings() override;
  std::uint32_t HostWindow() override { return 0; }
  void ChangeScreenSaverPassword(std::uintptr_t window) override;
  bool VerifyScreenSaverPassword(std::uintptr_t window) override;

  // The hidden window that receives the session's requests; 0 before it is made.
  std::uintptr_t SessionWindow() const { return sessionWindow_; }

  // Records a request of the session and runs the handler; the session window calls it.
  void OnRequest();
  // Records a console event and hands it to the session window; any thread may call it.
  void NoteConsoleRequest();

 private:
  void MakeSessionWindow();

  std::atomic<std::uintptr_t> sessionWindow_{0};
  std::atomic<bool> requested_{false};
  std::function<void()> handler_;
  bool boxOpen_ = false;
  std::string tempFolder_;
  std::string tempProblem_;
};

// The short (8.3) form of `path`, or `path` itself when it has none.
std::string ShortPath(const std::string& path);

// Whether the system is of the NT family (and not of the old 9x family).
bool IsNtFamily();

}  // namespace platform::win32
