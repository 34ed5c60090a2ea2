/*
 * Settings saved through the Qt backend are written to a per-key .reg file below the directory
 * named by XDG_CONFIG_HOME, with the screen mode stored as a dword entry. Loading the same key
 * gives back the same bytes, effect list and screen mode. Empty services are then installed and
 * the variable is unset.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/qt/QtBackend.h"
#include "project/SaverSettings.h"
#include "support/TestSupport.h"

namespace {

TEST(QtBackendSettings, UserSettingsLiveInAFilePerKeyUnderTheConfigHome) {
  zt::TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  platform::qt::QtBackend backend;
  platform::Install(backend.services());

  CSaverSettings saved;
  saved.SetKey("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  saved.CloseOnKey = 1;
  saved.CloseKey = 'z';
  saved.TransitionEffects = "1;2;";
  saved.ScreenMode = 2;
  ASSERT_EQ(saved.Save(), 0);
  const std::string file = dir.File("Software/Lumbrek/Apps/{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}.reg");
  ASSERT_TRUE(zt::Exists(file));
  EXPECT_NE(zt::ReadText(file).find("\"screenmode\"=dword:00000002"), std::string::npos);

  CSaverSettings loaded;
  loaded.SetKey("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  loaded.Load();
  EXPECT_EQ(loaded.ToBytes(), saved.ToBytes());
  EXPECT_EQ(loaded.TransitionEffects, "1;2;");
  EXPECT_EQ(loaded.ScreenMode, 2);
  platform::Install({});
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
