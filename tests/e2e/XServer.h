#pragma once
// A private X server for end-to-end tests: Xvfb on a free display, openbox on it, programs
// started on it and ended with the test, plain windows of "another program", xdotool input
// and screenshots of the root window.

#include <sys/types.h>
#include <xcb/xcb.h>

#include <QImage>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gfx/Rect.h"

namespace zt {

struct SpawnOptions {
  std::string display;                     // the child's DISPLAY; empty: none
  std::map<std::string, std::string> env;  // added to (or replacing) the inherited ones
  std::vector<std::string> unset;          // inherited variables the child must not see
  std::string outputFile;                  // stdout and stderr; empty: /dev/null
  int keepFd = -1;                         // a descriptor the child keeps across exec
};

// A program started for the test and ended with it: SIGTERM, then SIGKILL.
class Spawned {
 public:
  Spawned(const std::vector<std::string>& argv, const SpawnOptions& options);
  Spawned(const std::vector<std::string>& argv, const std::string& display, int keepFd = -1);
  ~Spawned();
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;

  bool Running();
  pid_t Pid() const { return pid_; }
  // The exit code once the program has ended within `limit` (-1 for a death by signal);
  // nullopt while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds limit);
  // SIGTERM, then waits up to `limit`; a program still running is killed. The exit code,
  // -1 when it died of a signal or had to be killed.
  int Stop(std::chrono::milliseconds limit);
  void Signal(int sig);

 private:
  bool Reap(int options);

  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit);

// Runs xdotool on `display`; true when it succeeded.
bool Xdotool(std::vector<std::string> args, const std::string& display);

// Starts Xvfb with one screen of `screen` ("WxHxD"). It picks a free display itself and names
// it once it accepts clients: ":N", or empty when it did not start.
std::string StartXvfb(std::optional<Spawned>& server, const std::string& screen = "640x480x24");

// Starts openbox on `display` and waits until it manages the display.
bool StartOpenbox(std::optional<Spawned>& manager, const std::string& display);

// A plain window of its own connection: another program's window.
class ForeignWindow {
 public:
  ForeignWindow(const std::string& display, const gfx::Rect& bounds, std::uint32_t background = 0xFFFFFF);
  ~ForeignWindow();
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;

  bool Connected() const { return screen_ != nullptr; }
  xcb_window_t Id() const { return id_; }
  // Maps the window and waits until it is viewable. A window manager that is still starting
  // may drop a map request; asking again is harmless.
  bool ShowAndWait(std::chrono::milliseconds limit);
  bool Viewable();
  // Where the window lies on the root window (a window manager may have moved it).
  gfx::Rect RootRect();

 private:
  xcb_connection_t* connection_;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t id_ = 0;
};

// The root window's pixels (Format_RGB32), or a null image when they cannot be read.
QImage Screenshot(const std::string& display);

// A monitor as RandR 1.5 describes it, on the root window's coordinates.
struct XMonitor {
  gfx::Rect rect;
  bool primary = false;
};

// Makes `monitors` the monitors of `display`'s screen (RandR 1.5 SetMonitor): programs that
// start afterwards see that arrangement instead of one monitor over the whole screen. The
// server forgets them when its last client disconnects (keep openbox running). False when
// the server refused.
bool SetMonitors(const std::string& display, const std::vector<XMonitor>& monitors);

// Whether the pointer shows: the server's current cursor image (XFixes) has a pixel that is
// not fully transparent. nullopt when it cannot be read.
std::optional<bool> CursorVisible(const std::string& display);

}  // namespace zt
