#pragma once
// Process- and user-level services of the operating system.
// Every method is for the GUI thread unless its comment says otherwise.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// A named lock that marks one running instance. It dies with the process; dropping the
// object releases it early.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
};

class System {
 public:
  virtual ~System() = default;

  // Full path of the running program file; empty when it cannot be found.
  virtual std::string ProgramPath() = 0;

  // Milliseconds since boot, wrapping like a 32-bit tick count. Any thread may call it.
  virtual std::uint32_t TickCount() = 0;

  // The private per-user base folder that project folders live in, with a trailing '/'.
  // Made on first use and checked (ours, no access for others, not a link); empty when
  // no safe folder can be had.
  virtual std::string TempFolder() = 0;

  // Why TempFolder is empty: the folder it tried, quoted, and the reason. Empty otherwise.
  virtual std::string TempFolderProblem() { return {}; }

  // Takes the named single-instance lock. `alreadyExists` is set when another live
  // process holds it; the returned object is then still valid but holds nothing.
  virtual std::unique_ptr<InstanceLock> CreateInstanceLock(const std::string& name, bool* alreadyExists) = 0;

  // Tells the system that a screen saver is (or no longer is) running.
  virtual void SetScreenSaverRunning(bool running) = 0;

  // Connects to the display that windows, dialogs and screen captures need. Called once a
  // mode needs them; nothing before it may use the window system or the display. True when
  // connected (also when connected before); otherwise `error`, when given, says why and
  // names the display.
  virtual bool OpenDisplay(std::string* error) = 0;

  // From the first call on, the session's requests to end the process (SIGTERM and the like)
  // never end it by themselves for the rest of its life: each one is recorded
  // (TerminationRequested), ends an error message that is up, and then runs `handler` on the
  // GUI thread inside the message loop. An empty handler leaves requests recorded only.
  virtual void OnTerminationRequest(std::function<void()> handler) = 0;

  // True once the session asked the process to end, also while no message loop runs.
  virtual bool TerminationRequested() = 0;

  // One modal error message with an OK button, also written to the standard error stream.
  // It does not wait when the session asked the process to end (before or while it is up),
  // nor when no display can be opened.
  virtual void ShowErrorMessage(const std::string& title, const std::string& text) = 0;

  // Hands `url` to the desktop's opener of web addresses (the browser or mail program the
  // user chose) and returns without waiting for it. The text is one argument of the opener,
  // never read by a shell. False when the opener could not be started.
  virtual bool OpenUrl(const std::string& url) = 0;

  // The physical memory installed, in bytes; 0 when unknown.
  virtual std::uint64_t TotalPhysicalMemory() = 0;

  // The one-shot integration jobs with the desktop's screen saver. They need no display;
  // each returns a line for the log that says what was done, or why nothing was.
  // Makes the program file `programPath` the screen saver the desktop runs.
  virtual std::string SetDefaultScreenSaver(const std::string& programPath) = 0;
  // Starts the desktop's screen-saver settings program, without waiting for it.
  virtual std::string OpenScreenSaverSettings() = 0;

  // The window the desktop's screen saver started this process to draw in; 0 when it did
  // not start it.
  virtual std::uint32_t HostWindow() = 0;

  // The screen-saver password of the old Windows family, kept by the system and asked for
  // through its own dialogs. Everywhere else the password belongs to the user's login (the
  // desktop locks by itself): changing it does nothing and every close is allowed.
  // Shows the system's dialog that changes the password, owned by `window` (0: none).
  virtual void ChangeScreenSaverPassword(std::uintptr_t window) = 0;
  // Asks for the password over `window`; true when the screen saver may close.
  virtual bool VerifyScreenSaverPassword(std::uintptr_t window) = 0;
};

}  // namespace platform
