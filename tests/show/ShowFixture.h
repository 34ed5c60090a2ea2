#pragma once
// A packed project, the application objects over it and a main form whose picture player is
// scripted: it records what it was asked to show and, when told to, reports each picture as
// done at once, as the real player does when its transition ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/FileLog.h"
#include "app/ScreensaverApp.h"
#include "platform/Exception.h"
#include "show/MainForm.h"
#include "support/TestSupport.h"

namespace showtest {

struct PlayerScript {
  struct Shown {
    std::string name;
    std::uint32_t tick;
  };
  std::vector<Shown> shown;
  int created = 0;
  int stops = 0;
  bool reportDone = false;
  std::set<std::string> failing;  // names whose picture cannot be composed

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Shown& s : shown) names.push_back(s.name);
    return names;
  }
  std::vector<std::uint32_t> Ticks() const {
    std::vector<std::uint32_t> ticks;
    for (const Shown& s : shown) ticks.push_back(s.tick);
    return ticks;
  }
};

class ScriptedPlayer : public CPicturePlayer {
 public:
  ScriptedPlayer(Tfmain& owner, PlayerScript& script)
      : owner_(owner), script_(script), form_(platform::WindowOptions{&owner.Window(), 0}) {
    ++script_.created;
  }
  void ShowPicture(CMediaSetting* settings) override {
    script_.shown.push_back({settings->filename, platform::Current().system->TickCount()});
    if (script_.failing.count(settings->filename))
      throw Exception("File " + settings->filename + " is missing.");
    form_.Window().SetVisible(true);
    if (script_.reportDone) {
      platform::Current().windows->PostMessage(owner_.Handle(), {platform::MSG_MEDIUM_DONE, 0, 0});
    }
  }
  void StopTransition() override { ++script_.stops; }
  platform::Window& Window() override { return form_.Window(); }

 private:
  Tfmain& owner_;
  PlayerScript& script_;
  TForm form_;
};

// A `setting` row.
inline pack::Row Medium(const std::string& name, std::int64_t type = 0) {
  return {{"filename", name}, {"mediatype", type}};
}

// `count` pictures "m0.jpg", "m1.jpg" ...
inline std::vector<pack::Row> Pictures(int count) {
  std::vector<pack::Row> rows;
  for (int i = 0; i < count; ++i) rows.push_back(Medium("m" + std::to_string(i) + ".jpg"));
  return rows;
}

class ShowFixture : public ::testing::Test {
 protected:
  ~ShowFixture() override {
    form.reset();
    delete FileLog;
    FileLog = nullptr;
  }

  // Packs the media and opens the project as the start-up does.
  void Pack(const std::vector<pack::Row>& media, int showInterval = 5) {
    pack::Project project;
    project.tables["setting"] = media;
    project.project = {{"showinterval", std::int64_t{showInterval}}, {"projectname", std::string("Harbour")}};
    ASSERT_TRUE(opened.Open(project));
    app.ProjectSettings.Attach(&app.Database, &app.Container);
    app.ProjectSettings.Load();
    app.ProjectSettings.SetProgramPath(env.ProgramPath());
    app.Title = app.ProjectSettings.projectname;
  }

  void EnableLog() {
    env.EnableLog();
    FileLog = new CFileLog();
  }
  std::vector<std::string> Log() const { return env.LogLines(); }
  bool Logged(const std::string& line) const {
    const auto lines = Log();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // A new main form in `mode` (any earlier one destroyed first), with fresh run-time state.
  static constexpr std::uint32_t kPreviewHost = 0x5000;

  void Start(TStartMode mode) {
    form.reset();
    PlayerScript fresh;
    fresh.reportDone = script.reportDone;
    fresh.failing = script.failing;
    script = fresh;
    app.StartMode = mode;
    // A preview needs a live host window, or it ends as its host would be gone.
    if ((mode == smPreview || mode == smHosted) && app.ParentWindow == 0) {
      app.ParentWindow = kPreviewHost;
      Windows().AddForeignWindow(kPreviewHost, {0, 0, 200, 150});
    }
    app.UserSettings.CloseEventsArmed = false;
    app.UserSettings.CloseRequested = false;
    app.UserSettings.PasswordDialogShown = false;
    form = std::make_unique<Tfmain>(app,
                                    [this](Tfmain& owner, TStartMode, CMedia*, CZemraGlobeSettings*,
                                           CSaverSettings*) -> std::unique_ptr<CPicturePlayer> {
                                      return std::make_unique<ScriptedPlayer>(owner, script);
                                    });
  }

  platform::fake::FakeWindowSystem& Windows() { return env.backend.windows; }
  platform::fake::FakeWindow& FormWindow() { return *Windows().Find(form->Handle()); }
  std::uint32_t Tick() const { return env.backend.system.tick; }

  zt::FakeEnvironment env;
  CScreensaverApp app;
  zt::OpenedProject opened{env, app.Container, app.Database};
  PlayerScript script;
  std::unique_ptr<Tfmain> form;
};

}  // namespace showtest
