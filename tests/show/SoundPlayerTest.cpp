/*
 * Tests for the sound player, run against a fake media system in which each scripted path plays
 * for a set number of milliseconds. The fixture scripts a 2.5 s song and points the player's end
 * message at a Listener form. The Listener records each message it gets, with the tick it came at.
 * The tests drive time through the fake window system. They then check when the end is reported,
 * how often, and which commands reached the device.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/Form.h"
#include "show/SoundPlayer.h"
#include "support/TestSupport.h"

namespace {

using platform::fake::FakeMediaScript;

// A form that records the messages it gets and when.
class Listener : public TForm {
 public:
  Listener() : TForm(platform::WindowOptions{}) {}
  std::vector<std::pair<std::uint32_t, std::uint32_t>> got;  // message, tick

 protected:
  std::optional<std::intptr_t> FormProcedure(const platform::Message& message) override {
    // Ids below MSG_MEDIUM_DONE are not recorded. Returning nullopt leaves each message to the
    // form's default handling.
    if (message.id >= platform::MSG_MEDIUM_DONE)
      got.emplace_back(message.id, platform::Current().system->TickCount());
    return std::nullopt;
  }
};

class SoundPlayerTest : public ::testing::Test {
 protected:
  SoundPlayerTest() {
    // The song lasts 2500 ms.
    Media().scripts["/music/song.mp3"] = FakeMediaScript{2500};
    player.SetNotify(platform::MSG_MUSIC_DONE, listener.Handle());
  }

  platform::fake::FakeMediaSystem& Media() { return env.backend.media; }
  platform::fake::FakeWindowSystem& Windows() { return env.backend.windows; }
  std::uint32_t Tick() const { return env.backend.system.tick; }
  // The names of the calls on device `id`.
  std::vector<std::string> Calls(std::uint32_t id) const {
    std::vector<std::string> names;
    for (const auto& call : env.backend.media.calls)
      if (call.device == id && call.name != "Position" && call.name != "Length") names.push_back(call.name);
    return names;
  }

  // Declared first, so the fake environment is built before the listener and player and destroyed
  // after them.
  zt::FakeEnvironment env;
  Listener listener;
  CSoundPlayer player;
};

TEST_F(SoundPlayerTest, TheEndIsFoundByThePollAndReportedOnce) {
  const std::uint32_t t0 = Tick();
  ASSERT_TRUE(player.PlayFile("/music/song.mp3"));
  EXPECT_TRUE(player.IsPlaying());
  const std::uint32_t id = player.Player.DeviceId;
  Windows().RunFor(10000);
  // Polled each second: the 2.5 s track is found ended at 3 s.
  ASSERT_EQ(listener.got.size(), 1u);
  EXPECT_EQ(listener.got[0], std::make_pair(platform::MSG_MUSIC_DONE, t0 + 3000));
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_FALSE(player.Player.IsOpen);
  EXPECT_EQ(Calls(id),
            (std::vector<std::string>{"Open /music/song.mp3", "SeekToStart", "Play", "Stop", "Close"}));
  EXPECT_TRUE(Media().open.empty());
}

// A paused sound does not end, however long the pause; its remaining time plays after resuming.
TEST_F(SoundPlayerTest, PausingHoldsTheSoundAndItsEnd) {
  const std::uint32_t t0 = Tick();
  ASSERT_TRUE(player.PlayFile("/music/song.mp3"));
  Windows().RunFor(1200);
  player.PauseSound();
  player.PauseSound();  // a second pause does not toggle the device back
  EXPECT_TRUE(player.IsPaused());
  EXPECT_EQ(player.Player.GetMode(), platform::kMediaPaused);
  Windows().RunFor(60000);
  EXPECT_TRUE(listener.got.empty());
  player.ResumeSound();
  player.ResumeSound();
  EXPECT_FALSE(player.IsPaused());
  EXPECT_EQ(player.Player.GetMode(), platform::kMediaPlaying);
  Windows().RunFor(5000);
  // 1.3 s were left; the poll restarted at the resume finds the end 2 s later.
  ASSERT_EQ(listener.got.size(), 1u);
  EXPECT_EQ(listener.got[0].second, t0 + 1200 + 60000 + 2000);
}

TEST_F(SoundPlayerTest, PauseAndResumeWithoutASoundDoNothing) {
  player.PauseSound();
  player.ResumeSound();
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_FALSE(player.IsPaused());
  EXPECT_TRUE(Media().calls.empty());
  Windows().RunFor(5000);
  EXPECT_TRUE(listener.got.empty());
}

TEST_F(SoundPlayerTest, AFileThatCannotBePlayedStartsNothing) {
  auto failing = FakeMediaScript{1000};
  failing.failing = {"Play"};
  Media().scripts["/music/broken.mp3"] = failing;
  // An empty name is refused before the media system is touched. That is why the calls are checked
  // here, before the next two tries add their own.
  EXPECT_FALSE(player.PlayFile(""));
  EXPECT_TRUE(Media().calls.empty());
  // No script is registered for this path.
  EXPECT_FALSE(player.PlayFile("/music/missing.mp3"));
  EXPECT_FALSE(player.PlayFile("/music/broken.mp3"));
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_FALSE(player.Player.IsOpen);
  EXPECT_TRUE(Media().open.empty());
  Windows().RunFor(5000);
  EXPECT_TRUE(listener.got.empty());
}

// A new file on a player still playing closes the old device and reports only the new end.
TEST_F(SoundPlayerTest, ANewFileReplacesTheOneStillPlaying) {
  Media().scripts["/music/short.wav"] = FakeMediaScript{500};
  ASSERT_TRUE(player.PlayFile("/music/song.mp3"));
  const std::uint32_t first = player.Player.DeviceId;
  Windows().RunFor(1500);
  const std::uint32_t t1 = Tick();
  ASSERT_TRUE(player.PlayFile("/music/short.wav"));
  // Only the new file's device is left open.
  EXPECT_EQ(Media().open.size(), 1u);
  EXPECT_EQ(Calls(first).back(), "Close");
  Windows().RunFor(5000);
  ASSERT_EQ(listener.got.size(), 1u);
  // The 500 ms file is found ended by the first poll, one second after it started, not on the old
  // poll's schedule.
  EXPECT_EQ(listener.got[0].second, t1 + 1000);
}

TEST_F(SoundPlayerTest, DestroyingThePlayerStopsAndClosesItsDevice) {
  std::uint32_t id = 0;
  {
    // This player reports MSG_SOUND_DONE, yet it is destroyed long before its 2.5 s end. So no
    // message may arrive even after the five seconds run below.
    CSoundPlayer other;
    other.SetNotify(platform::MSG_SOUND_DONE, listener.Handle());
    ASSERT_TRUE(other.PlayFile("/music/song.mp3"));
    id = other.Player.DeviceId;
  }
  EXPECT_EQ(Calls(id),
            (std::vector<std::string>{"Open /music/song.mp3", "SeekToStart", "Play", "Stop", "Close"}));
  EXPECT_TRUE(Media().open.empty());
  Windows().RunFor(5000);
  EXPECT_TRUE(listener.got.empty());
}

}  // namespace
