#pragma once
// The Linux/X11 backend over Qt 6. The entry file makes one and installs it; the Qt
// application is made when the run first needs the display (System::OpenDisplay), so the
// jobs that need none run without one.

#include <memory>

#include "platform/Services.h"

namespace platform::qt {

class QtBackend {
 public:
  // `argc` and `argv` are the program's, given to the Qt application when it is made.
  QtBackend(int argc, char** argv);
  // For a process that already has its Qt application (tests).
  QtBackend();
  ~QtBackend();
  Services services();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::qt
