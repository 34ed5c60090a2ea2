/*
 * Tests how the video form places and sizes its picture and how it plays, ends and stops a clip,
 * using fake window, media and clock backends. The VideoPlacement tests pass a natural size, the
 * form size, a show size and a floating flag with a tick, and compare the rectangle that comes
 * back. The fixture gives the main form a message filter that records everything it receives,
 * scripts a fake clip, and builds a Tfvideoplayer over the main form. Start then advances the fake
 * clock past the start delay so the player opens the file and plays. Later steps advance the clock
 * and count the recorded MSG_MEDIUM_DONE messages, the fake device calls and the log lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/FileLog.h"
#include "project/MediaSetting.h"
#include "project/SaverSettings.h"
#include "project/ZemraGlobeSettings.h"
#include "support/TestSupport.h"
#include "video/VideoPlayer.h"

namespace {

using platform::Message;
using platform::fake::FakeMediaScript;

// The main form's client size, used both by the placement table and by the fixture's main form, so
// the two agree.
constexpr std::int32_t kFormWidth = 800;
constexpr std::int32_t kFormHeight = 600;
// The medium's solid background; tests compare it with screen pixels after ColorRefToPixel and
// kRgbMask.
constexpr gfx::ColorRef kRedRef = 0x000000FF;

// ---- Sizes and places ----

struct PlacementCase {
  // The rectangle the device reports; a rectangle not at the origin, as in the last rows of the
  // table, is what a device without a destination gives.
  gfx::Rect natural;
  // The mpegshowsize code; 6 and -1 give the same rectangle as 0 for a 320 x 240 clip.
  int showSize;
  gfx::Rect expected;  // x, y, width, height as FromSize takes them
};

// A rectangle at the origin, shaped the way the device reports its natural size.
gfx::Rect Natural(int w, int h) { return gfx::Rect::FromSize(0, 0, w, h); }
// Lets each expectation read as x, y, width, height.
gfx::Rect At(int x, int y, int w, int h) { return gfx::Rect::FromSize(x, y, w, h); }

// Worked rows for 320 x 240 in 800 x 600: size 0 centres it at (800-320)/2 = 240 and (600-240)/2 =
// 180. Size 2 takes a quarter of the form width, 200, and keeps the shape, giving 150. Size 4
// takes 800 x 0.7071... = 565.7, truncated to 565, and height 565 x 3/4 = 423.75, truncated to
// 423, centred at 117 and 88. For 1000 x 700, size 5 fits 800 wide and gives 560 high, centred at
// y = 20.
TEST(VideoPlacement, EveryShowSizeOnATableOfNaturalSizes) {
  const std::vector<PlacementCase> cases = {
      // 320 x 240 fits the form.
      {Natural(320, 240), 0, At(240, 180, 320, 240)},
      {Natural(320, 240), 1, At(80, 60, 640, 480)},
      {Natural(320, 240), 2, At(300, 225, 200, 150)},
      {Natural(320, 240), 3, At(200, 150, 400, 300)},
      {Natural(320, 240), 4, At(117, 88, 565, 423)},
      {Natural(320, 240), 5, At(0, 0, 800, 600)},
      {Natural(320, 240), 6, At(240, 180, 320, 240)},
      {Natural(320, 240), -1, At(240, 180, 320, 240)},
      // Larger than the form: each side is clamped on its own, the shape is lost, and
      // doubling goes past the form, centred.
      {Natural(1000, 700), 0, At(0, 0, 800, 600)},
      {Natural(1000, 700), 1, At(-400, -300, 1600, 1200)},
      {Natural(1000, 700), 2, At(300, 230, 200, 140)},
      {Natural(1000, 700), 3, At(200, 160, 400, 280)},
      {Natural(1000, 700), 4, At(117, 102, 565, 395)},
      {Natural(1000, 700), 5, At(0, 20, 800, 560)},
      // Wider than half the form: doubled past its edges.
      {Natural(640, 360), 1, At(-240, -60, 1280, 720)},
      {Natural(640, 360), 5, At(0, 75, 800, 450)},
      // No height: a square for the scaled sizes, nothing for the natural ones.
      {Natural(400, 0), 0, At(200, 300, 400, 0)},
      {Natural(400, 0), 1, At(0, 300, 800, 0)},
      {Natural(400, 0), 2, At(300, 200, 200, 200)},
      {Natural(400, 0), 4, At(117, 17, 565, 565)},
      {Natural(400, 0), 5, At(0, -100, 800, 800)},
      // No width either: no division by it.
      {Natural(0, 300), 3, At(200, 100, 400, 400)},
      {Natural(0, 300), 0, At(400, 150, 0, 300)},
      // A device without a destination: the stand-in rectangle, 100 x 100.
      {gfx::Rect{100, 100, 200, 200}, 0, At(350, 250, 100, 100)},
      {gfx::Rect{100, 100, 200, 200}, 3, At(200, 100, 400, 400)},
  };
  // The natural size and show size go into the failure text so the failing row can be found.
  for (const PlacementCase& c : cases) {
    EXPECT_EQ(VideoPlacement(c.natural, kFormWidth, kFormHeight, c.showSize, false, 0), c.expected)
        << c.natural.Width() << "x" << c.natural.Height() << " size " << c.showSize;
  }
}

TEST(VideoPlacement, TheSeventyPercentSizeUsesItsOwnConstant) {
  // 816 x 0.7071135624381276 = 577.004..., where the square root of one half gives 576.99.
  EXPECT_EQ(VideoPlacement(Natural(320, 240), 816, 600, 4, false, 0).Width(), 577);
  // 239 x 0.7071135624 = 169.0001 and truncates to 169, while the square root of one half gives
  // 168.998 and truncates to 168.
  EXPECT_EQ(VideoPlacement(Natural(320, 240), 239, 600, 4, false, 0).Width(), 169);
}

// The room is the form size less the video size. For 320 x 240 in 800 x 600 that is 480 x 360, and
// each axis takes the tick modulo its room: 1000 gives 40 and 280.
TEST(VideoPlacement, FloatingTakesTheTickModuloTheRoomLeft) {
  // Room 480 x 360.
  EXPECT_EQ(VideoPlacement(Natural(320, 240), 800, 600, 0, true, 1000), At(40, 280, 320, 240));
  // 479 is below 480, so x keeps it whole, while y wraps to 479 - 360 = 119.
  EXPECT_EQ(VideoPlacement(Natural(320, 240), 800, 600, 0, true, 479), At(479, 119, 320, 240));
  // No room: at the edge.
  EXPECT_EQ(VideoPlacement(Natural(320, 240), 800, 600, 5, true, 12345), At(0, 0, 800, 600));
  // Larger than the form: it moves the other way and always covers the form.
  for (const std::uint32_t tick : {0u, 1u, 399u, 400u, 401u, 0xFFFFFFFFu}) {
    const gfx::Rect r = VideoPlacement(Natural(1000, 700), 800, 600, 1, true, tick);
    EXPECT_EQ(r.Width(), 1600);
    EXPECT_LE(r.left, 0) << tick;
    EXPECT_GE(r.right, 800) << tick;
    EXPECT_LE(r.top, 0) << tick;
    EXPECT_GE(r.bottom, 600) << tick;
  }
  // The room here is negative, -800 x -600: 1000 mod 800 = 200 gives x = -200, and 1000 mod 600 =
  // 400 gives y = -400.
  EXPECT_EQ(VideoPlacement(Natural(1000, 700), 800, 600, 1, true, 1000), At(-200, -400, 1600, 1200));
}

// ---- The form ----

class VideoPlayerTest : public ::testing::Test {
 protected:
  // The main form gets the form size and is shown so the player can cover it. The filter records
  // each message and returns nullopt, so the main form still handles the message itself. Two
  // media, a red solid background and show size 0 are the defaults, and clip.avi is scripted 3000
  // long at 320 x 240.
  VideoPlayerTest() {
    main.Window().SetBounds(At(0, 0, kFormWidth, kFormHeight));
    main.Window().SetVisible(true);
    mainHook = main.Window().InstallFilter([this](const Message& message) -> std::optional<std::intptr_t> {
      received.push_back(message);
      return std::nullopt;
    });
    setting.Count = 2;
    setting.bgsolid = true;
    setting.solidcolor = kRedRef;
    setting.mpegshowsize = 0;
    Script("clip.avi", 3000, 320, 240);
  }
  // The player is destroyed before the filter comes off the main form it was made for. The global
  // FileLog is deleted and cleared so the next test starts without one.
  ~VideoPlayerTest() override {
    player.reset();
    main.Window().RemoveFilter(mainHook);
    delete FileLog;
    FileLog = nullptr;
  }

  // Replaces any earlier script under the same name with a digital-video device that has video.
  void Script(const std::string& name, std::uint32_t length, int width, int height) {
    FakeMediaScript script;
    script.length = length;
    script.hasVideo = true;
    script.width = width;
    script.height = height;
    script.deviceType = platform::kMediaTypeDigitalVideo;
    media().scripts[name] = script;
  }
  // Enables the fake environment's log and sets the global FileLog, which the destructor deletes.
  void EnableLog() {
    env.EnableLog();
    FileLog = new CFileLog();
  }
  // Counts exact matches only, so the expected lines include their odd spacing.
  int Logged(const std::string& line) const {
    const auto lines = env.LogLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }

  // A video form as the main form makes it, started by its tick 10 ms later.
  void Create(const std::string& file = "clip.avi") {
    // The file name and the medium setting are given before DrawBackground, which paints with the
    // setting's colour. No file is opened until the start tick fires.
    player = std::make_unique<Tfvideoplayer>(&main, &project, &user, smRun);
    player->SetFileName(file);
    player->SetMediaSetting(&setting);
    player->DrawBackground();
    player->Window().SetVisible(true);
  }
  void Start(const std::string& file = "clip.avi") {
    Create(file);
    // Advancing the fake clock by the start delay fires the start tick, which opens and plays the
    // file.
    Windows().RunFor(Tfvideoplayer::kStartDelayMs);
  }

  // Counts only messages that have already reached the filter, which is why tests pump messages
  // before reading it.
  int Done() const {
    return static_cast<int>(std::count_if(received.begin(), received.end(), [](const Message& m) {
      return m.id == platform::MSG_MEDIUM_DONE;
    }));
  }
  std::vector<Message> Received(std::uint32_t id) const {
    std::vector<Message> found;
    for (const Message& m : received)
      if (m.id == id) found.push_back(m);
    return found;
  }
  // Counts calls by name across every fake device, including calls made while the player is
  // destroyed.
  int DeviceCalls(const std::string& name) const {
    return static_cast<int>(std::count_if(env.backend.media.calls.begin(), env.backend.media.calls.end(),
                                          [&](const auto& call) { return call.name == name; }));
  }

  platform::fake::FakeWindowSystem& Windows() { return env.backend.windows; }
  platform::fake::FakeMediaSystem& media() { return env.backend.media; }
  // Both look up fake windows by the player's handles, so a player must exist.
  platform::fake::FakeWindow& Panel() { return *Windows().Find(player->Panel->Handle()); }
  platform::fake::FakeWindow& Form() { return *Windows().Find(player->Handle()); }

  zt::FakeEnvironment env;
  TForm main{platform::WindowOptions{}};
  int mainHook = 0;
  std::vector<Message> received;
  CZemraGlobeSettings project;
  CSaverSettings user;
  CMediaSetting setting;
  std::unique_ptr<Tfvideoplayer> player;
};

// Before the start tick the panel is parked off screen at x = -1000, nothing is open, and the
// background is already red. After the tick the device draws into the panel at its natural size.
// Loop stays false because two media are set.
TEST_F(VideoPlayerTest, CoversTheMainFormWithTheBackgroundAndStartsTenMillisecondsLater) {
  Create();
  EXPECT_EQ(player->Window().Bounds(), At(0, 0, kFormWidth, kFormHeight));
  EXPECT_TRUE(player->Starting);
  EXPECT_EQ(player->TimerTag(), Tfvideoplayer::kStartTick);
  EXPECT_EQ(Panel().Bounds().left, -1000);
  EXPECT_TRUE(media().open.empty());
  Windows().ProcessMessages();
  EXPECT_EQ(Form().Screen().GetPixel(5, 5) & gfx::kRgbMask, gfx::ColorRefToPixel(kRedRef));

  Windows().RunFor(Tfvideoplayer::kStartDelayMs);
  EXPECT_FALSE(player->Starting);
  EXPECT_TRUE(player->Playing);
  EXPECT_FALSE(player->Loop);
  EXPECT_EQ(player->TimerTag(), Tfvideoplayer::kEndCheck);
  EXPECT_TRUE(player->TimerEnabled());
  platform::fake::FakeMediaDevice* device = media().Find("clip.avi");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Window(), player->Panel->Handle());
  EXPECT_EQ(device->Mode(), platform::kMediaPlaying);
  EXPECT_EQ(device->Destination(), At(0, 0, 320, 240));
  // Centred at its natural size on the medium's background.
  EXPECT_EQ(Panel().Bounds(), At(240, 180, 320, 240));
  EXPECT_TRUE(Panel().IsVisible());
}

// For each show size, the panel matches VideoPlacement for the scripted 1000 x 700, and the device
// destination fills the panel. The player is reset each pass so Start builds a fresh one.
TEST_F(VideoPlayerTest, ThePanelTakesTheSizeOfTheShowSize) {
  Script("wide.avi", 3000, 1000, 700);
  for (int showSize = 0; showSize <= 6; ++showSize) {
    setting.mpegshowsize = showSize;
    Start("wide.avi");
    EXPECT_EQ(Panel().Bounds(),
              VideoPlacement(Natural(1000, 700), kFormWidth, kFormHeight, showSize, false, 0))
        << showSize;
    EXPECT_EQ(media().Find("wide.avi")->Destination(),
              At(0, 0, Panel().Bounds().Width(), Panel().Bounds().Height()));
    player.reset();
  }
}

// With full width no surface is made, so the background is never painted and the pixel stays
// black.
TEST_F(VideoPlayerTest, FullWidthLeavesTheFormUnpainted) {
  setting.mpegshowsize = Tfvideoplayer::kFullWidth;
  Start();
  Windows().ProcessMessages();
  EXPECT_EQ(Form().Surface(), nullptr);
  EXPECT_EQ(Form().Screen().GetPixel(5, 5) & gfx::kRgbMask, gfx::kBlack);
  EXPECT_EQ(Panel().Bounds(), At(0, 0, 800, 600));
}

TEST_F(VideoPlayerTest, FloatingPlacesByTheTickCount) {
  project.bfloataroundscreen = true;
  // The clock is moved on first so the start tick exceeds 480 and the modulo really wraps.
  Windows().RunFor(1000);
  Start();
  // Started on the tick the clock stands at now, past both rooms (480 x 360).
  const std::uint32_t tick = env.backend.system.tick;
  ASSERT_GT(tick, 480u);
  EXPECT_EQ(Panel().Bounds(), At(tick % 480, tick % 360, 320, 240));
}

// playFails makes the fake Play fail, leaving the position at 0. endedAtFirstCheck is whether the
// check at 1000 ms reports the end.
struct EndCase {
  std::uint32_t length;
  bool playFails;
  bool endedAtFirstCheck;
};

// Position 1000: lengths 1019 and 1020 end, since 1020 - 20 = 1000, and 999 ends because the
// position is past it, but 1021 does not. Position 0: 20 ends and 21 does not. Lengths 19 and 5,
// shorter than the 20-unit allowance, do not end, while 0 does because the position equals it.
TEST_F(VideoPlayerTest, TheEndCheckAllowsTwentyUnitsShortOfTheLength) {
  // The first check comes 1000 ms into playback: the position is 1000, or 0 when play failed.
  const std::vector<EndCase> cases = {
      {1019, false, true}, {1020, false, true}, {1021, false, false}, {5000, false, false},
      {999, false, true},  {21, true, false},   {20, true, true},     {19, true, false},
      {5, true, false},    {0, true, true},
  };
  for (const EndCase& c : cases) {
    Script("end.avi", c.length, 320, 240);
    if (c.playFails) media().scripts["end.avi"].failing = {"Play"};
    received.clear();
    Start("end.avi");
    // One millisecond before the check nothing is reported; the last millisecond then fires the
    // check.
    Windows().RunFor(Tfvideoplayer::kEndCheckMs - 1);
    EXPECT_EQ(Done(), 0) << c.length;
    Windows().RunFor(1);
    Windows().ProcessMessages();
    EXPECT_EQ(Done(), c.endedAtFirstCheck ? 1 : 0) << "length " << c.length;
    // The end check timer stops once the end is reported and keeps running otherwise.
    EXPECT_EQ(player->TimerEnabled(), !c.endedAtFirstCheck) << c.length;
    player.reset();
  }
}

TEST_F(VideoPlayerTest, AShortVideoEndsOnlyWhenItReachesItsLength) {
  // Under 20 units long, stuck at 0 after a failed play, then played to the end.
  Script("short.avi", 15, 320, 240);
  // The failed Play keeps the position at 0, below the length of 15, so no end is ever seen.
  media().scripts["short.avi"].failing = {"Play"};
  Start("short.avi");
  Windows().RunFor(5000);
  EXPECT_EQ(Done(), 0);
  media().scripts["short.avi"].failing.clear();
  Script("short.avi", 15, 320, 240);
  player.reset();
  // A new player with the failure cleared plays past 15 well before its first check at 1000 ms.
  Start("short.avi");
  Windows().RunFor(1000);
  Windows().ProcessMessages();
  EXPECT_EQ(Done(), 1);
}

// With 3000 units, the checks at 1 s and 2 s are short of 2980. The check at 3 s reports once and
// stops the timer, so the 5 s that follow add nothing.
TEST_F(VideoPlayerTest, WithTwoMediaTheEndIsReportedOnce) {
  EnableLog();
  Start();
  Windows().RunFor(2000);
  EXPECT_EQ(Done(), 0);
  Windows().RunFor(1000);
  Windows().ProcessMessages();
  EXPECT_EQ(Done(), 1);
  EXPECT_FALSE(player->TimerEnabled());
  Windows().RunFor(5000);
  EXPECT_EQ(Done(), 1);
  EXPECT_EQ(Logged("Movie stops , Show Next Media!"), 1);
  EXPECT_EQ(Logged("Movie stops , Loop Media!"), 0);
}

// One medium makes the player loop: each end seen at 3, 6 and 9 s replays the clip, so Play runs 1
// + 3 = 4 times. The position is back below the length, and the panel and the red background stay.
TEST_F(VideoPlayerTest, WithOneMediumTheVideoLoopsAndNeverReports) {
  EnableLog();
  setting.Count = 1;
  Start();
  EXPECT_TRUE(player->Loop);
  Windows().RunFor(10000);
  Windows().ProcessMessages();
  EXPECT_EQ(Done(), 0);
  EXPECT_TRUE(player->TimerEnabled());
  // Ends seen at 3 s, 6 s and 9 s into the run.
  EXPECT_EQ(Logged("Movie stops , Loop Media!"), 3);
  EXPECT_EQ(DeviceCalls("Play"), 4);
  platform::fake::FakeMediaDevice* device = media().Find("clip.avi");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Mode(), platform::kMediaPlaying);
  EXPECT_LT(device->Position(), 3000u);
  EXPECT_TRUE(Panel().IsVisible());
  EXPECT_EQ(Form().Screen().GetPixel(5, 5) & gfx::kRgbMask, gfx::ColorRefToPixel(kRedRef));
}

// The missing file never opens, so the panel is sized from the 100 x 100 rectangle centred in the
// form, and the first check reports the end.
TEST_F(VideoPlayerTest, AFileThatDoesNotOpenEndsAtTheFirstCheck) {
  Start("missing.avi");
  // Sized for the stand-in destination.
  EXPECT_EQ(Panel().Bounds(), At(350, 250, 100, 100));
  Windows().RunFor(Tfvideoplayer::kEndCheckMs);
  Windows().ProcessMessages();
  EXPECT_EQ(Done(), 1);
}

// An empty name makes no device call at all and arms no timer, so no end is ever reported.
TEST_F(VideoPlayerTest, AnEmptyNameStartsNothingAndNeverEnds) {
  Start("");
  EXPECT_FALSE(player->Playing);
  EXPECT_FALSE(player->TimerEnabled());
  Windows().RunFor(10000);
  EXPECT_EQ(Done(), 0);
  EXPECT_TRUE(media().calls.empty());
}

// StopVideo(true) sends Stop and Close once, and destroying the player afterwards closes nothing
// again. StopVideo(false) sends no command and leaves no open device, and destruction then makes
// no call either.
TEST_F(VideoPlayerTest, StoppingSendsTheCommandsOrForgetsTheDevice) {
  Start();
  player->StopVideo(true);
  EXPECT_EQ(DeviceCalls("Stop"), 1);
  EXPECT_EQ(DeviceCalls("Close"), 1);
  EXPECT_FALSE(player->Player.IsOpen);
  EXPECT_FALSE(player->TimerEnabled());
  player.reset();
  EXPECT_EQ(DeviceCalls("Close"), 1);

  Start();
  media().calls.clear();
  player->StopVideo(false);
  EXPECT_FALSE(player->Player.IsOpen);
  EXPECT_TRUE(media().open.empty());
  player.reset();
  EXPECT_TRUE(media().calls.empty());
}

TEST_F(VideoPlayerTest, InputOverTheVideoReachesTheMainForm) {
  Start();
  // The mouse over the panel: its point arrives in the main form's coordinates.
  Windows().MouseMove({250, 190});
  // Several pumps let the message pass from the panel through the video form to the main form.
  Windows().ProcessMessages();
  Windows().ProcessMessages();
  Windows().ProcessMessages();
  const std::vector<Message> moves = Received(platform::WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].lParam, platform::MakePointParam(250, 190));

  Windows().MouseDown(platform::fake::MouseButton::Left);
  Windows().MouseUp(platform::fake::MouseButton::Left);
  for (int i = 0; i < 3; ++i) Windows().ProcessMessages();
  ASSERT_EQ(Received(platform::WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Received(platform::WM_LBUTTONUP).size(), 1u);
  EXPECT_EQ(Received(platform::WM_LBUTTONDOWN)[0].lParam, platform::MakePointParam(250, 190));

  // Characters typed while the panel has them go up too; help goes up unchanged.
  Windows().SendMessage(player->Panel->Handle(), {platform::WM_CHAR, 'x', platform::MakePointParam(1, 2)});
  EXPECT_EQ(Windows().SendMessage(player->Panel->Handle(), {platform::WM_HELP, 0, 77}), 0);
  for (int i = 0; i < 3; ++i) Windows().ProcessMessages();
  ASSERT_EQ(Received(platform::WM_CHAR).size(), 1u);
  EXPECT_EQ(Received(platform::WM_CHAR)[0].wParam, static_cast<std::uintptr_t>('x'));
  // The character's lParam is shifted by the panel origin as if it were a point: 1 + 240 = 241 and
  // 2 + 180 = 182.
  EXPECT_EQ(Received(platform::WM_CHAR)[0].lParam, platform::MakePointParam(241, 182));
  ASSERT_EQ(Received(platform::WM_HELP).size(), 1u);
  EXPECT_EQ(Received(platform::WM_HELP)[0].lParam, 77);
}

// SendMessage returns 1 for Enter and Escape on the video form. All three keys, 'A' included,
// reach the main form, in the order sent.
TEST_F(VideoPlayerTest, EnterAndEscapeOnTheVideoFormGoOnlyToTheMainForm) {
  Start();
  EXPECT_EQ(Windows().SendMessage(player->Handle(), {platform::WM_KEYDOWN, platform::VK_RETURN, 0}), 1);
  EXPECT_EQ(Windows().SendMessage(player->Handle(), {platform::WM_KEYDOWN, platform::VK_ESCAPE, 0}), 1);
  Windows().SendMessage(player->Handle(), {platform::WM_KEYDOWN, 'A', 0});
  Windows().ProcessMessages();
  const std::vector<Message> keys = Received(platform::WM_KEYDOWN);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].wParam, platform::VK_RETURN);
  EXPECT_EQ(keys[1].wParam, platform::VK_ESCAPE);
}

// Over the panel in a run, WM_SETCURSOR hides the cursor. Once the user's password dialog is
// flagged as shown, the same message on the form shows it again.
TEST_F(VideoPlayerTest, TheCursorHidesOverTheVideoInAFullScreenRun) {
  Start();
  Windows().SendMessage(player->Panel->Handle(), {platform::WM_SETCURSOR, 0, 0});
  EXPECT_FALSE(Windows().CursorShown());
  user.PasswordDialogShown = true;
  Windows().SendMessage(player->Handle(), {platform::WM_SETCURSOR, 0, 0});
  EXPECT_TRUE(Windows().CursorShown());
}

}  // namespace
