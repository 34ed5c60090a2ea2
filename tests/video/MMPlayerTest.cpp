#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "video/MMPlayer.h"

namespace {

using platform::fake::FakeMediaScript;

// Passed wherever a test wants a window; tests that want none pass 0.
constexpr platform::WindowHandle kWindow = 0x4242;
// What GetDestination returns when there is no destination to read: on a closed player, for a
// sound-only device, or when the device's Destination command fails. Read as (left, top, right,
// bottom), it is 100 x 100.
const gfx::Rect kNoDestination{100, 100, 200, 200};

class MMPlayerTest : public ::testing::Test {
 protected:
  // Both video names share one script, so Open can switch between them with no other setup. The
  // sound file's default script has no video, which makes it a non-visual device.
  MMPlayerTest() {
    FakeMediaScript clip;
    clip.length = 5000;
    clip.hasVideo = true;
    clip.width = 320;
    clip.height = 240;
    clip.deviceType = platform::kMediaTypeDigitalVideo;
    media().scripts["clip.avi"] = clip;
    media().scripts["other.avi"] = clip;
    media().scripts["song.wav"] = FakeMediaScript{};
  }

  platform::fake::FakeMediaSystem& media() { return env.backend.media; }
  // Position is measured against this tick: playing from tick 1000 and reading at 3500 gives 2500.
  void SetTick(std::uint32_t tick) { env.backend.system.tick = tick; }

  // The calls the device `id` received, in order.
  std::vector<std::string> Calls(std::uint32_t id) const {
    // Keeps only calls on device `id` that do not start with "Open ", so the open itself never
    // appears and other devices' calls are dropped.
    std::vector<std::string> names;
    for (const auto& call : env.backend.media.calls)
      if (call.device == id && call.name.rfind("Open ", 0) != 0) names.push_back(call.name);
    return names;
  }
  // True if `name` appears anywhere in the device's calls; order is ignored.
  bool Received(std::uint32_t id, const std::string& name) const {
    for (const std::string& call : Calls(id))
      if (call == name) return true;
    return false;
  }

  zt::FakeEnvironment env;
};

// A closed player answers position and length with 0xFFFFFFFF, every command with false, and
// records no media call.
TEST_F(MMPlayerTest, ClosedPlayerAnswersEveryCallWithItsClosedResult) {
  CMMPlayer player;
  EXPECT_FALSE(player.SetDisplayWindow(kWindow));
  EXPECT_EQ(player.GetPosition(), 0xFFFFFFFFu);
  EXPECT_EQ(player.GetLength(), 0xFFFFFFFFu);
  EXPECT_EQ(player.GetMode(), 0u);
  EXPECT_FALSE(player.Rewind());
  EXPECT_FALSE(player.PlayMedia());
  EXPECT_FALSE(player.Pause());
  EXPECT_FALSE(player.Resume());
  EXPECT_FALSE(player.TogglePause());
  EXPECT_FALSE(player.Stop(true));
  EXPECT_FALSE(player.SetDestination(0, 0, 10, 10));
  EXPECT_EQ(player.GetDestination(), kNoDestination);
  // Close on a closed player only keeps its argument for the destructor.
  player.Close(false);
  EXPECT_FALSE(player.SendStopClose);
  EXPECT_FALSE(player.IsOpen);
  EXPECT_TRUE(media().calls.empty());
}

// The window given to Open becomes both the notify and the display window, and it is handed on to
// the device.
TEST_F(MMPlayerTest, OpenReadsTheCapabilitiesAndDrawsIntoTheWindow) {
  CMMPlayer player;
  ASSERT_TRUE(player.Open("clip.avi", kWindow));
  EXPECT_TRUE(player.IsOpen);
  EXPECT_NE(player.DeviceId, 0u);
  EXPECT_EQ(player.FileName, "clip.avi");
  EXPECT_STREQ(player.ElementName, "clip.avi");
  EXPECT_EQ(player.NotifyWindow, kWindow);
  EXPECT_EQ(player.DisplayWindow, kWindow);
  EXPECT_EQ(player.CanPlay, 1u);
  EXPECT_EQ(player.HasVideo, 1u);
  EXPECT_EQ(player.DeviceType, 520u);
  EXPECT_TRUE(player.IsVisualDevice);
  EXPECT_EQ(player.SourceWidth, 320);
  EXPECT_EQ(player.SourceHeight, 240);
  EXPECT_EQ(media().Find("clip.avi")->Window(), kWindow);
  // The device's default destination is its natural size.
  EXPECT_EQ(player.GetDestination(), gfx::Rect::FromSize(0, 0, 320, 240));
  EXPECT_EQ(player.GetLength(), 5000u);
}

TEST_F(MMPlayerTest, OpenRefusesAnEmptyUnknownOrOverlongNameKeepingWhatTheRulesSay) {
  CMMPlayer player;
  ASSERT_TRUE(player.Open("clip.avi", kWindow));
  // Kept so the old device's Close can be checked after the player has let it go.
  const std::uint32_t id = player.DeviceId;
  // An empty name leaves the open device open.
  EXPECT_FALSE(player.Open("", 0));
  EXPECT_TRUE(player.IsOpen);
  EXPECT_EQ(player.DeviceId, id);
  EXPECT_FALSE(Received(id, "Close"));

  // Any other name closes the open device first, even when the new one cannot be had.
  EXPECT_FALSE(player.Open(std::string(256, 'a'), 0));
  EXPECT_TRUE(Received(id, "Close"));
  EXPECT_FALSE(player.IsOpen);
  EXPECT_EQ(player.DeviceId, 0u);
  // The over-long name never opened a device.
  EXPECT_EQ(media().open.size(), 0u);

  EXPECT_FALSE(player.Open("missing.avi", 0));
  EXPECT_FALSE(player.IsOpen);

  // 255 bytes fit the element name with its terminator.
  const std::string longest(255, 'b');
  // Scripted, so length is the only thing that could make this Open fail.
  media().scripts[longest] = FakeMediaScript{};
  EXPECT_TRUE(player.Open(longest, 0));
}

TEST_F(MMPlayerTest, OpenOnAnOpenPlayerClosesTheOldDevice) {
  CMMPlayer player;
  ASSERT_TRUE(player.Open("clip.avi", 0));
  const std::uint32_t first = player.DeviceId;
  ASSERT_TRUE(player.Open("other.avi", 0));
  EXPECT_TRUE(Received(first, "Close"));
  EXPECT_NE(player.DeviceId, first);
  // Only the new device is still open in the fake.
  EXPECT_EQ(media().open.size(), 1u);
  EXPECT_EQ(player.FileName, "other.avi");
}

TEST_F(MMPlayerTest, ASoundFileHasNoWindowAndNoDestination) {
  CMMPlayer player;
  ASSERT_TRUE(player.Open("song.wav", kWindow));
  EXPECT_EQ(player.HasVideo, 0u);
  EXPECT_FALSE(player.IsVisualDevice);
  EXPECT_EQ(player.DisplayWindow, 0u);
  EXPECT_FALSE(player.SetDisplayWindow(kWindow));
  EXPECT_FALSE(player.SetDestination(0, 0, 100, 100));
  EXPECT_EQ(player.GetDestination(), kNoDestination);
  // None of the refused window or destination calls reached the device: the player turns them down
  // itself for a non-visual device.
  EXPECT_TRUE(Calls(player.DeviceId).empty());
}

TEST_F(MMPlayerTest, SetDisplayWindowNeedsAWindowAndASuccessfulDevice) {
  media().scripts["clip.avi"].failing = {"SetWindow"};
  CMMPlayer player;
  ASSERT_TRUE(player.Open("clip.avi", 0));
  // Refused for a null window before the device is asked.
  EXPECT_FALSE(player.SetDisplayWindow(0));
  // Refused because the scripted SetWindow fails; DisplayWindow stays at the 0 given to Open.
  EXPECT_FALSE(player.SetDisplayWindow(kWindow));
  EXPECT_EQ(player.DisplayWindow, 0u);
}

TEST_F(MMPlayerTest, SetDestinationWithoutASizeTakesTheWholeWindow) {
  CMMPlayer player;
  ASSERT_TRUE(player.Open("clip.avi", kWindow));
  ASSERT_TRUE(player.SetDestination(10, 20, 30, 40));
  // (x, y, width, height) in, (left, top, right, bottom) out.
  EXPECT_EQ(player.GetDestination(), (gfx::Rect{10, 20, 40, 60}));
  // Zero in either dimension means "whole window". Each case first sets a real destination so the
  // reset is visible.
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 40}, std::pair{30, 0}}) {
    ASSERT_TRUE(player.SetDestination(10, 20, 30, 40));
    ASSERT_TRUE(player.SetDestination(5, 5, w, h));
    // The fake reports the source size for "the whole window", as before any destination.
    EXPECT_EQ(player.GetDestination(), gfx::Rect::FromSize(0, 0, 320, 240)) << w << "x" << h;
  }
}

TEST_F(MMPlayerTest, GetDestinationFallsBackWhenTheDeviceFails) {
  media().scripts["clip.avi"].failing = {"Destination"};
  CMMPlayer player;
  ASSERT_TRUE(player.Open("clip.avi", 0));
  EXPECT_EQ(player.GetDestination(), kNoDestination);
}

TEST_F(MMPlayerTest, PositionFollowsPlaybackAndReachesTheLength) {
  CMMPlayer player;
  ASSERT_TRUE(player.Open("clip.avi", 0));
  // Play starts at tick 1000. At 3500 the position is 2500; at 9000, 8000 ms have passed, more
  // than the 5000 length, so the position stops at the length and the mode becomes stopped.
  SetTick(1000);
  ASSERT_TRUE(player.PlayMedia());
  EXPECT_EQ(player.GetMode(), platform::kMediaPlaying);
  SetTick(3500);
  EXPECT_EQ(player.GetPosition(), 2500u);
  SetTick(9000);
  EXPECT_EQ(player.GetPosition(), player.GetLength());
  EXPECT_EQ(player.GetMode(), platform::kMediaStopped);
}

TEST_F(MMPlayerTest, PlayMediaRewindsAlwaysOrOnlyAtTheEnd) {
  CMMPlayer player;
  ASSERT_TRUE(player.Open("clip.avi", 0));
  const std::uint32_t id = player.DeviceId;
  ASSERT_TRUE(player.PlayMedia());
  // With RewindBeforePlay left on, each play seeks to the start first.
  EXPECT_EQ(Calls(id), (std::vector<std::string>{"SeekToStart", "Play"}));

  player.RewindBeforePlay = false;
  SetTick(2000);
  ASSERT_TRUE(player.Pause());
  media().calls.clear();
  ASSERT_TRUE(player.PlayMedia());
  EXPECT_FALSE(Received(id, "SeekToStart"));
  // Without the rewind, play continues from where the pause left it.
  EXPECT_EQ(player.GetPosition(), 2000u);

  // Far past the 5000 length, so this play seeks to the start even with RewindBeforePlay off.
  SetTick(20000);  // played to its end
  media().calls.clear();
  ASSERT_TRUE(player.PlayMedia());
  EXPECT_TRUE(Received(id, "SeekToStart"));
  EXPECT_EQ(player.GetPosition(), 0u);
}

TEST_F(MMPlayerTest, TogglePauseByMode) {
  CMMPlayer player;
  ASSERT_TRUE(player.Open("clip.avi", 0));
  // Stopped: nothing changes, and that is a success.
  EXPECT_TRUE(player.TogglePause());
  EXPECT_EQ(player.GetMode(), platform::kMediaStopped);
  ASSERT_TRUE(player.PlayMedia());
  EXPECT_TRUE(player.TogglePause());
  EXPECT_EQ(player.GetMode(), platform::kMediaPaused);
  EXPECT_TRUE(player.TogglePause());
  EXPECT_EQ(player.GetMode(), platform::kMediaPlaying);
}

TEST_F(MMPlayerTest, ResumeRefusedPlaysAgainFromTheStart) {
  // With Resume failing, the player falls back to playing from the start, so the position reads 0
  // rather than 1500.
  media().scripts["clip.avi"].failing = {"Resume"};
  CMMPlayer player;
  ASSERT_TRUE(player.Open("clip.avi", 0));
  ASSERT_TRUE(player.PlayMedia());
  SetTick(1500);
  ASSERT_TRUE(player.Pause());
  EXPECT_EQ(player.GetPosition(), 1500u);
  EXPECT_TRUE(player.Resume());
  EXPECT_EQ(player.GetMode(), platform::kMediaPlaying);
  EXPECT_EQ(player.GetPosition(), 0u);

  // With nothing to fall back on, the failure is the result.
  media().scripts["other.avi"].failing = {"Resume", "Play"};
  // Opening another file closes clip.avi first; here Resume and its Play fallback both fail.
  ASSERT_TRUE(player.Open("other.avi", 0));
  EXPECT_FALSE(player.Resume());
}

TEST_F(MMPlayerTest, StopAndCloseSendOrForget) {
  CMMPlayer player;
  ASSERT_TRUE(player.Open("clip.avi", 0));
  const std::uint32_t id = player.DeviceId;
  ASSERT_TRUE(player.PlayMedia());
  EXPECT_TRUE(player.Stop(true));
  EXPECT_TRUE(Received(id, "Stop"));
  EXPECT_EQ(player.GetMode(), platform::kMediaStopped);
  player.Close(true);
  EXPECT_TRUE(Received(id, "Close"));
  EXPECT_FALSE(player.IsOpen);
  EXPECT_EQ(player.DeviceId, 0u);
  EXPECT_EQ(media().open.size(), 0u);
}

TEST_F(MMPlayerTest, StopAndCloseWithoutSendingForgetTheDeviceQuietly) {
  std::uint32_t id = 0;
  {
    CMMPlayer player;
    ASSERT_TRUE(player.Open("clip.avi", 0));
    id = player.DeviceId;
    ASSERT_TRUE(player.PlayMedia());
    // Cleared so only what follows is checked; Calls(id) after the block also covers the
    // destructor.
    media().calls.clear();
    EXPECT_TRUE(player.Stop(false));
    // Stop(false) stores false here, and both Close and the destructor act on it.
    EXPECT_FALSE(player.SendStopClose);
    player.Close(false);
    EXPECT_FALSE(player.IsOpen);
    EXPECT_EQ(player.DeviceId, 0u);
    EXPECT_EQ(media().open.size(), 0u);
  }
  EXPECT_TRUE(Calls(id).empty());

  // Stop(false) alone: the destructor then closes without a command too.
  {
    CMMPlayer player;
    ASSERT_TRUE(player.Open("clip.avi", 0));
    id = player.DeviceId;
    EXPECT_TRUE(player.Stop(false));
  }
  EXPECT_TRUE(Calls(id).empty());
  EXPECT_EQ(media().open.size(), 0u);

  // By default the destructor closes with a command.
  {
    CMMPlayer player;
    ASSERT_TRUE(player.Open("clip.avi", 0));
    id = player.DeviceId;
  }
  EXPECT_TRUE(Received(id, "Close"));
}

TEST_F(MMPlayerTest, AFailedCloseLeavesThePlayerOpen) {
  media().scripts["clip.avi"].failing = {"Close"};
  CMMPlayer player;
  ASSERT_TRUE(player.Open("clip.avi", 0));
  const std::uint32_t id = player.DeviceId;
  // The Close command fails, so the player stays open on the same device and still answers status
  // reads.
  player.Close(true);
  EXPECT_TRUE(player.IsOpen);
  EXPECT_EQ(player.DeviceId, id);
  EXPECT_EQ(player.GetLength(), 5000u);
  // Forgetting it still works.
  player.Close(false);
  EXPECT_FALSE(player.IsOpen);
}

TEST_F(MMPlayerTest, AFailedStatusReadsZero) {
  // Failed reads give 0, not the 0xFFFFFFFF of a closed player; for the mode, a failed read and a
  // closed player both give 0.
  media().scripts["clip.avi"].failing = {"Position", "Length", "Mode"};
  CMMPlayer player;
  ASSERT_TRUE(player.Open("clip.avi", 0));
  EXPECT_EQ(player.GetPosition(), 0u);
  EXPECT_EQ(player.GetLength(), 0u);
  EXPECT_EQ(player.GetMode(), 0u);
}

}  // namespace
