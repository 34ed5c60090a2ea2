// Entry of the Linux/X11 runtime: the only place that picks the Qt backend.

#include "app/ScreensaverApp.h"
#include "platform/qt/QtBackend.h"

int main(int argc, char** argv) {
  // The backend makes the Qt application only when the run needs the display: the one-shot
  // jobs and a project that cannot be read need none.
  platform::qt::QtBackend backend(argc, argv);
  platform::Install(backend.services());
  return ZemraMain(TCommandLine::FromArgs(argc, argv));
}
