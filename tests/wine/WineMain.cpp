// The Windows suites: one Wine prefix, X server and wineserver for the whole run.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

#include "wine/WineHarness.h"

int main(int argc, char** argv) {
  // Test media are made with Qt's image writers; nothing is shown through Qt.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new zt::wine::WineEnvironment);
  return RUN_ALL_TESTS();
}
