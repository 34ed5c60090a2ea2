#pragma once
// The settings dialog on the fake backend: live settings and project objects, a settings store
// in memory, and a script that plays the user while a form is modal.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialogs/AboutDialog.h"
#include "dialogs/ConfigureDialog.h"
#include "support/TestSupport.h"

namespace zt {

inline const char* const kDialogProjectId = "{11111111-2222-3333-4444-555555555555}";

class DialogTest : public ::testing::Test {
 protected:
  using View = platform::fake::FakeDialogView;
  using T = Tfconfigure;

  DialogTest() {
    settings.SetKey(kDialogProjectId);
    project.projectname = "Harbour";
    project.hasimagemedia = true;
    project.needauthorinfo = true;
    project.ProgramPath = env.ProgramPath();
  }

  platform::fake::FakeDialogViews& Views() { return env.backend.dialogs; }

  // Shows the settings dialog as the start-up does; `user` acts on it while it is modal and
  // `onAbout` on an about box opened from it.
  void RunDialog(const std::function<void(View&)>& user, const std::function<void(View&)>& onAbout = {}) {
    Views().onModal = [&](View& view) {
      if (view.Design().name == "Tfconfigure") {
        if (user) user(view);
      } else if (onAbout) {
        onAbout(view);
      }
    };
    ShowSettingsDialog(&settings, &project, &container);
    Views().onModal = {};
  }

  // What the store holds for the project, read as the next run reads it.
  CSaverSettings Stored() {
    CSaverSettings stored;
    stored.SetKey(kDialogProjectId);
    stored.Load();
    return stored;
  }
  bool AnythingStored() { return env.backend.settings.ReadKey(settings.RegistryKey).has_value(); }

  std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const auto& message : Views().messages) texts.push_back(message.text);
    return texts;
  }

  FakeEnvironment env;
  CSaverSettings settings;
  CZemraGlobeSettings project;
  TScrFile container;
};

}  // namespace zt
