// Background music and bound sounds as the main form drives them, on the scripted media device.
#include <gtest/gtest.h>

#include "show/MainForm.h"
#include "show/ShowFixture.h"

namespace {

using platform::fake::FakeMediaScript;
using showtest::Medium;
using Names = std::vector<std::string>;
using Ticks = std::vector<std::uint32_t>;

class MainFormMusicTest : public showtest::ShowFixture {
 protected:
  // Packs `media` with music rows (each blob holds a few bytes) and project overrides.
  void PackMusic(const std::vector<pack::Row>& media,
                 const std::vector<std::pair<std::string, std::int64_t>>& tracks, pack::Row projectRow) {
    pack::Project project;
    project.tables["setting"] = media;
    for (const auto& [name, type] : tracks) {
      const int blob = project.AddBlob({'s', 'n', 'd'});
      project.tables["music"].push_back({{"name", name}, {"type", type}, {"music", std::int64_t{blob}}});
    }
    projectRow.emplace_back("projectname", std::string("Harbour"));
    project.project = projectRow;
    ASSERT_TRUE(opened.Open(project));
    app.ProjectSettings.Attach(&app.Database, &app.Container);
    app.ProjectSettings.Load();
    app.ProjectSettings.SetProgramPath(env.ProgramPath());
    app.Title = app.ProjectSettings.projectname;
  }

  // Scripts the device for a file written to the project folder.
  void Script(const std::string& name, std::uint32_t lengthMs) {
    env.backend.media.scripts[Folder() + name] = FakeMediaScript{lengthMs};
  }
  std::string Folder() const { return app.Container.ProjectFolder(); }
  platform::fake::FakeMediaDevice* Device(const std::string& name) {
    return env.backend.media.Find(Folder() + name);
  }
  std::uint32_t ModeOf(const std::string& name) {
    auto* device = Device(name);
    return device ? device->Mode().value_or(0) : 0;
  }
  std::uint32_t PositionOf(const std::string& name) { return Device(name)->Position().value_or(0); }

  // Runs the show until `name` is open on the device; the tick then, or 0.
  std::uint32_t RunUntilOpen(const std::string& name, std::uint32_t limitMs = 60000) {
    return Windows().RunUntil([&] { return Device(name) != nullptr; }, limitMs) ? Tick() : 0;
  }
  std::uint32_t RunUntilClosed(const std::string& name, std::uint32_t limitMs = 60000) {
    return Windows().RunUntil([&] { return Device(name) == nullptr; }, limitMs) ? Tick() : 0;
  }

  static pack::Row WithSound(pack::Row row, const std::string& sound) {
    row.emplace_back("bindsound", sound);
    return row;
  }
  static pack::Row WithMusic(pack::Row row, bool on) {
    row.emplace_back("EnabledMusic", std::int64_t{on ? 1 : 0});
    return row;
  }
};

// Each track is written to the project folder when it starts, the gap runs between the end of
// one and the start of the next, and a list without repeat falls silent after its last track.
TEST_F(MainFormMusicTest, BackgroundTracksPlayInTurnWithTheGapBetweenThem) {
  PackMusic(showtest::Pictures(1), {{"one.mp3", 1}, {"voice.wav", 2}, {"two.mp3", 1}},
            {{"playinterval", 2}, {"brepeat", 0}, {"showinterval", 5}});
  Script("one.mp3", 2500);
  Script("two.mp3", 1500);
  const std::uint32_t t0 = Tick();
  Start(smRun);
  ASSERT_NE(Device("one.mp3"), nullptr);
  EXPECT_EQ(ModeOf("one.mp3"), platform::kMediaPlaying);  // the first medium lets it play
  EXPECT_TRUE(zt::Exists(Folder() + "one.mp3"));
  EXPECT_FALSE(zt::Exists(Folder() + "two.mp3"));

  // Found ended by the poll at 3 s, then the 2 s gap.
  EXPECT_EQ(RunUntilClosed("one.mp3"), t0 + 3000);
  Windows().ProcessMessages();
  EXPECT_TRUE(form->IsMusicArmed());
  EXPECT_FALSE(zt::Exists(Folder() + "two.mp3"));
  EXPECT_EQ(RunUntilOpen("two.mp3"), t0 + 5000);
  EXPECT_FALSE(form->IsMusicArmed());
  EXPECT_TRUE(zt::Exists(Folder() + "two.mp3"));
  EXPECT_EQ(RunUntilClosed("two.mp3"), t0 + 7000);

  Windows().RunFor(20000);
  EXPECT_TRUE(env.backend.media.open.empty());
  EXPECT_FALSE(form->IsMusicArmed());
  EXPECT_FALSE(zt::Exists(Folder() + "voice.wav"));  // not a background track
}

// The media engine is made ready only for a show that will play sound or video.
TEST_F(MainFormMusicTest, OnlyAShowWithSoundOrVideoPreparesTheMediaEngine) {
  struct Case {
    const char* what;
    std::vector<pack::Row> media;
    std::vector<std::pair<std::string, std::int64_t>> tracks;
    int prepares;
  };
  const std::vector<Case> cases = {
      {"pictures alone", showtest::Pictures(2), {}, 0},
      {"a sound that is no track", showtest::Pictures(1), {{"voice.wav", 2}}, 0},
      {"a background track", showtest::Pictures(1), {{"one.mp3", 1}}, 1},
      {"a bound sound", {WithSound(showtest::Pictures(1)[0], "voice.wav")}, {{"voice.wav", 0}}, 1},
      {"a video", {Medium("clip.avi", 2)}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    env.backend.media.prepares = 0;
    PackMusic(c.media, c.tracks, {{"showinterval", 5}});
    Start(smRun);
    EXPECT_EQ(env.backend.media.prepares, c.prepares);
    form.reset();
    opened.Close();
  }
}

TEST_F(MainFormMusicTest, WithoutAGapTheNextTrackStartsAtOnceAndTheListRepeats) {
  PackMusic(showtest::Pictures(1), {{"one.mp3", 1}, {"two.mp3", 1}}, {{"playinterval", 0}, {"brepeat", 1}});
  Script("one.mp3", 1000);
  Script("two.mp3", 2000);
  const std::uint32_t t0 = Tick();
  Start(smRun);
  EXPECT_EQ(RunUntilOpen("two.mp3"), t0 + 1000);
  EXPECT_EQ(RunUntilOpen("one.mp3"), t0 + 3000);
  EXPECT_FALSE(form->IsMusicArmed());
}

// The user's mute: no track is even looked up.
TEST_F(MainFormMusicTest, MutedMusicPlaysNothing) {
  PackMusic(showtest::Pictures(1), {{"one.mp3", 1}}, {});
  Script("one.mp3", 1000);
  app.UserSettings.MusicOn = 0;
  Start(smRun);
  Windows().RunFor(5000);
  EXPECT_TRUE(env.backend.media.calls.empty());
  EXPECT_FALSE(zt::Exists(Folder() + "one.mp3"));
}

// Media without music pause the track where it is; the next medium with music goes on
// from there. The first track starts paused, so a first medium without music never lets it
// be heard.
TEST_F(MainFormMusicTest, EachMediumPausesOrResumesTheMusic) {
  PackMusic({WithMusic(Medium("quiet.jpg"), false), WithMusic(Medium("loud.jpg"), true),
             WithMusic(Medium("hush.jpg"), false), WithMusic(Medium("again.jpg"), true)},
            {{"long.mp3", 1}}, {{"showinterval", 2}});
  Script("long.mp3", 100000);
  script.reportDone = true;
  Start(smRun);
  ASSERT_EQ(script.Names(), Names{"quiet.jpg"});
  EXPECT_EQ(ModeOf("long.mp3"), platform::kMediaPaused);
  EXPECT_EQ(PositionOf("long.mp3"), 0u);
  EXPECT_TRUE(form->GetMusicPlayer()->IsPaused());

  Windows().RunFor(2000);
  ASSERT_EQ(script.Names().back(), "loud.jpg");
  EXPECT_EQ(ModeOf("long.mp3"), platform::kMediaPlaying);
  Windows().RunFor(2000);
  ASSERT_EQ(script.Names().back(), "hush.jpg");
  EXPECT_EQ(ModeOf("long.mp3"), platform::kMediaPaused);
  EXPECT_EQ(PositionOf("long.mp3"), 2000u);
  Windows().RunFor(2000);
  ASSERT_EQ(script.Names().back(), "again.jpg");
  EXPECT_EQ(ModeOf("long.mp3"), platform::kMediaPlaying);
  Windows().RunFor(500);
  EXPECT_EQ(PositionOf("long.mp3"), 2500u);

  // The private pause and resume messages.
  Windows().PostMessage(form->Handle(), {platform::MSG_MUSIC_PAUSE, 0, 0});
  Windows().ProcessMessages();
  EXPECT_EQ(ModeOf("long.mp3"), platform::kMediaPaused);
  Windows().PostMessage(form->Handle(), {platform::MSG_MUSIC_RESUME, 0, 0});
  Windows().ProcessMessages();
  EXPECT_EQ(ModeOf("long.mp3"), platform::kMediaPlaying);
}

// A medium whose bound sound outlasts it waits for the sound: the show interval counts from
// the sound's end, for each medium and its own sound.
TEST_F(MainFormMusicTest, ABoundSoundHoldsItsMediumUntilItEnds) {
  PackMusic({WithSound(Medium("bells.jpg"), "C:\\Sounds\\BELLS.WAV"),
             WithSound(Medium("tick.jpg"), "tick.wav"), Medium("plain.jpg")},
            {{"bells.wav", 0}, {"tick.wav", 0}}, {{"showinterval", 1}, {"bincludepicturefile", 1}});
  Script("bells.wav", 3000);
  Script("tick.wav", 300);
  script.reportDone = true;
  const std::uint32_t t0 = Tick();
  Start(smRun);
  EXPECT_TRUE(form->IsSoundPlaying());
  ASSERT_NE(Device("bells.wav"), nullptr);
  Windows().ProcessMessages();  // the picture reports its end at once
  EXPECT_FALSE(form->IsShowing());
  EXPECT_FALSE(form->IsNextArmed());

  // The sound is found ended at 3 s, then the 1 s interval.
  Windows().RunUntil([&] { return script.shown.size() == 3; }, 60000);
  EXPECT_EQ(script.Names(), (Names{"bells.jpg", "tick.jpg", "plain.jpg"}));
  EXPECT_EQ(script.Ticks(), (Ticks{t0, t0 + 4000, t0 + 6000}));
  EXPECT_FALSE(form->IsSoundPlaying());
}

// A sound that is not in the table, or cannot be played, holds nothing.
TEST_F(MainFormMusicTest, ABoundSoundThatCannotPlayHoldsNothing) {
  PackMusic({WithSound(Medium("a.jpg"), "missing.wav"), WithSound(Medium("b.jpg"), "broken.wav"),
             WithSound(Medium("c.jpg"), "far.wav")},
            {{"broken.wav", 0}, {"/builder/far.wav", 0}}, {{"showinterval", 1}, {"bincludepicturefile", 1}});
  script.reportDone = true;  // broken.wav has no device script: it does not open
  EnableLog();
  const std::uint32_t t0 = Tick();
  Start(smRun);
  Windows().RunUntil([&] { return script.shown.size() == 3; }, 60000);
  EXPECT_EQ(script.Ticks(), (Ticks{t0, t0 + 1000, t0 + 2000}));
  EXPECT_TRUE(zt::Exists(Folder() + "broken.wav"));

  // Kept outside the container, a missing sound is an error that the log keeps.
  app.ProjectSettings.bincludepicturefile = false;
  Windows().RunUntil([&] { return script.shown.size() == 6; }, 60000);
  EXPECT_EQ(script.Ticks().back(), t0 + 5000);
  EXPECT_TRUE(Logged("Cann't find /builder/far.wav"));
}

// The gap timer waits while the settings dialog is open.
TEST_F(MainFormMusicTest, TheGapWaitsWhileTheShowIsBusy) {
  PackMusic(showtest::Pictures(1), {{"one.mp3", 1}, {"two.mp3", 1}}, {{"playinterval", 1}});
  Script("one.mp3", 1000);
  Script("two.mp3", 1000);
  Start(smRunAsExe);
  const std::uint32_t t0 = Tick();
  form->ShowSettingsDialog = [&] {
    Windows().RunFor(5000);
    EXPECT_EQ(Device("two.mp3"), nullptr);
    EXPECT_TRUE(form->IsMusicArmed());
  };
  Windows().RunFor(1000);  // one.mp3 ends here
  form->Settings1Click();
  // The timer comes back one interval after the dialog closed.
  EXPECT_EQ(RunUntilOpen("two.mp3"), t0 + 7000);
}

TEST_F(MainFormMusicTest, ClosingStopsBothPlayersAndTheGap) {
  PackMusic({WithSound(Medium("bells.jpg"), "bells.wav")}, {{"one.mp3", 1}, {"bells.wav", 0}},
            {{"playinterval", 30}, {"bincludepicturefile", 1}});
  Script("one.mp3", 100000);
  Script("bells.wav", 100000);
  Start(smRun);
  ASSERT_EQ(env.backend.media.open.size(), 2u);
  form->Close();
  ASSERT_TRUE(form->IsClosed());
  EXPECT_TRUE(env.backend.media.open.empty());
  EXPECT_EQ(form->GetMusicPlayer(), nullptr);
  EXPECT_EQ(form->GetSoundPlayer(), nullptr);
  // A late report of the track's end starts nothing.
  Windows().PostMessage(form->Handle(), {platform::MSG_MUSIC_DONE, 0, 0});
  Windows().PostMessage(form->Handle(), {platform::MSG_SOUND_DONE, 0, 0});
  Windows().RunFor(60000);
  EXPECT_TRUE(env.backend.media.open.empty());
  EXPECT_FALSE(form->IsMusicArmed());
}

}  // namespace
