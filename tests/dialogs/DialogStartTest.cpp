#include <gtest/gtest.h>

#include "app/ScreensaverApp.h"
#include "dialogs/ConfigureDialog.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"

namespace {

const char* const kId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

using View = platform::fake::FakeDialogView;

class DialogStartTest : public ::testing::Test {
 protected:
  DialogStartTest() {
    project.projectId = kId;
    project.project = {{"projectname", std::string("Harbour")}};
  }

  // Starts one run with `args`; the user sets ten minutes and presses `button`.
  bool Start(const std::vector<std::string>& args, Tfconfigure::Control button = Tfconfigure::btnok) {
    env.Pack(project);
    env.backend.dialogs.onModal = [button](View& view) {
      view.Type(Tfconfigure::edtmaxtime, "10");
      view.Click(button);
    };
    const std::string program = env.ProgramPath();
    std::vector<const char*> argv = {program.c_str()};
    for (const auto& a : args) argv.push_back(a.c_str());
    CScreensaverApp app;
    const bool started = app.Start(TCommandLine::FromArgs(static_cast<int>(argv.size()), argv.data()));
    app.Finish();
    return started;
  }

  std::int32_t StoredMinutes() {
    CSaverSettings stored;
    stored.SetKey(kId);
    stored.Load();
    return stored.MaxRunTimeMinutes;
  }

  zt::FakeEnvironment env;
  pack::Project project;
};

TEST_F(DialogStartTest, NoArgumentAndConfigureOpenTheDialogAndOkStores) {
  for (const auto& args :
       {std::vector<std::string>{}, std::vector<std::string>{"/c"}, std::vector<std::string>{"/c:1234"}}) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    env.backend.settings.keys.clear();
    env.backend.dialogs.created.clear();
    EXPECT_FALSE(Start(args));
    EXPECT_EQ(env.backend.dialogs.created, std::vector<std::string>{"Tfconfigure"});
    EXPECT_EQ(StoredMinutes(), 10);
    EXPECT_TRUE(env.backend.dialogs.views.empty());
  }
}

TEST_F(DialogStartTest, CancelStoresNothingAndShowingModesOpenNoDialog) {
  EXPECT_FALSE(Start({"/c"}, Tfconfigure::btncancel));
  EXPECT_TRUE(env.backend.settings.keys.empty());
  env.backend.dialogs.created.clear();
  EXPECT_TRUE(Start({"-a", "1"}));
  EXPECT_TRUE(env.backend.dialogs.created.empty());
}

// A project built as a program runs its show, whatever the command line says.
TEST_F(DialogStartTest, AProgramProjectRunsInsteadOfConfiguring) {
  project.project.push_back({"projecttype", std::int64_t{1}});
  EXPECT_TRUE(Start({}));
  EXPECT_TRUE(env.backend.dialogs.created.empty());
}

// Run as a program, the popup menu's "Settings" edits the application's own settings: the
// show reads the change at once, and the store has it for the next run.
TEST_F(DialogStartTest, TheProgramsSettingsItemChangesTheLiveSettings) {
  project.project.push_back({"projecttype", std::int64_t{1}});
  env.Pack(project);
  auto& windows = env.backend.windows;
  env.backend.dialogs.onModal = [](View& view) {
    EXPECT_EQ(view.Owner(), nullptr);
    view.Click(Tfconfigure::ckbmousemove);
    view.Click(Tfconfigure::btnok);
  };
  std::int32_t liveAfterDialog = -1;
  std::function<void()> useMenu = [&] {
    // The form appears inside the loop; until then, look again at the next drain.
    if (windows.ZOrder().empty()) return windows.RunOnGuiThread(useMenu);
    const platform::WindowHandle form = windows.ZOrder().front();
    windows.Click(platform::fake::MouseButton::Right, form);
    windows.ProcessMessages();
    ASSERT_TRUE(windows.ClickMenuItem("Settings"));
    liveAfterDialog = ScreensaverApp.UserSettings.CloseOnMouseMove;
    windows.PostMessage(form, {platform::WM_CLOSE, 0, 0});
  };
  windows.RunOnGuiThread(useMenu);
  const std::string program = env.ProgramPath();
  const char* argv[] = {program.c_str()};
  EXPECT_EQ(ZemraMain(TCommandLine::FromArgs(1, argv)), 0);
  EXPECT_EQ(env.backend.dialogs.created, std::vector<std::string>{"Tfconfigure"});
  EXPECT_EQ(liveAfterDialog, 0);
  CSaverSettings stored;
  stored.SetKey(kId);
  stored.Load();
  EXPECT_EQ(stored.CloseOnMouseMove, 0);
}

}  // namespace
