// Entry of the Linux/X11 runtime: the only place that picks the Qt backend.

#include <QApplication>

#include "app/ScreensaverApp.h"
#include "platform/qt/QtBackend.h"

int main(int argc, char** argv) {
  platform::qt::QtBackend backend;
  platform::Install(backend.services());
  TCommandLine commandLine = TCommandLine::FromArgs(argc, argv);
  QApplication application(argc, argv);
  return ZemraMain(commandLine);
}
