// The GStreamer media device on real files made by ffmpeg: open, length, positions, pause,
// the end, damaged files, and a sound server that never answers. No sound device is needed.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/QtMedia.h"
#include "platform/qt/QtWindowSystem.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using platform::MediaDevice;
using platform::qt::QtMediaSystem;
using platform::qt::QtWindowSystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kClipMs = 2000;

struct Clip {
  const char* name;
  const char* ffmpegArgs;  // between the sources and the output file
  bool video;
  std::uint32_t deviceType;
};

// Every clip is 2 s of a test picture and a tone.
const Clip kClips[] = {
    {"mpeg1.mpg", "-c:v mpeg1video -c:a mp2 -f mpeg", true, platform::kMediaTypeDigitalVideo},
    {"h264.mp4", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac", true,
     platform::kMediaTypeDigitalVideo},
    {"mpeg4.avi", "-c:v mpeg4 -c:a libmp3lame", true, platform::kMediaTypeDigitalVideo},
    {"mjpeg.avi", "-c:v mjpeg -pix_fmt yuvj420p -c:a pcm_s16le", true, platform::kMediaTypeDigitalVideo},
    {"clip.wmv", "-c:v wmv2 -c:a wmav2", true, platform::kMediaTypeDigitalVideo},
    {"sound.wma", "-vn -c:a wmav2", false, platform::kMediaTypeWaveAudio},
    {"sound.wav", "-vn -c:a pcm_s16le", false, platform::kMediaTypeWaveAudio},
    {"sound.mp3", "-vn -c:a libmp3lame", false, platform::kMediaTypeWaveAudio},
    {"sound.ogg", "-vn -c:a libvorbis", false, platform::kMediaTypeWaveAudio},
};

// One note held for four beats at 120 beats a minute: 2 s.
std::vector<std::uint8_t> TwoSecondMidi() {
  return {'M',  'T',  'h',  'd',  0,    0,    0,    6,  0, 0, 0, 1, 0x01, 0xE0,  // format 0, 480 ticks a beat
          'M',  'T',  'r',  'k',  0,    0,    0,    23,                          //
          0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,                              // tempo 500000 us
          0x00, 0xC0, 0x00,                                                      // piano
          0x00, 0x90, 0x3C, 0x64,                                                // note on
          0x8F, 0x00, 0x80, 0x3C, 0x40,                                          // 1920 ticks later, off
          0x00, 0xFF, 0x2F, 0x00};                                               // end of track
}

bool Ffmpeg(const std::string& args) {
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string MakeClip(const zt::TempDir& dir, const Clip& clip, std::uint32_t ms = kClipMs) {
  const std::string out = dir.File(clip.name);
  const std::string seconds = std::to_string(ms / 1000.0);
  Ffmpeg("-f lavfi -i testsrc=size=320x240:rate=25:duration=" + seconds +
         " -f lavfi -i sine=frequency=440:duration=" + seconds + " " + clip.ffmpegArgs + " " + out);
  return out;
}

// Polls like the players do, a little more often, while Qt's events run.
template <typename Done>
bool PollUntil(Done done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    QCoreApplication::processEvents();
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

std::int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class QtMediaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new zt::TempDir;
    for (const Clip& clip : kClips) MakeClip(*dir_, clip);
    zt::WriteFile(dir_->File("tune.mid"), TwoSecondMidi());
    // One system for the suite, as in a run: its checks and warm-up happen once.
    windows_ = new QtWindowSystem;
    shared_ = new QtMediaSystem(*windows_);
    shared_->WaitWarm(10000);
  }
  static void TearDownTestSuite() {
    delete shared_;
    delete windows_;
    delete dir_;
    dir_ = nullptr;
  }

  static std::string File(const std::string& name) { return dir_->File(name); }

  static zt::TempDir* dir_;
  static QtWindowSystem* windows_;
  static QtMediaSystem* shared_;
  QtMediaSystem& media_ = *shared_;
};

zt::TempDir* QtMediaTest::dir_ = nullptr;
QtWindowSystem* QtMediaTest::windows_ = nullptr;
QtMediaSystem* QtMediaTest::shared_ = nullptr;

struct Expected {
  std::string name;
  bool video;
  std::uint32_t deviceType;
};

std::vector<Expected> AllFormats() {
  std::vector<Expected> all;
  for (const Clip& clip : kClips) all.push_back({clip.name, clip.video, clip.deviceType});
  all.push_back({"tune.mid", false, platform::kMediaTypeSequencer});
  return all;
}

TEST_F(QtMediaTest, EveryFormatOpensWithItsLengthAndStartsAtZero) {
  for (const Expected& e : AllFormats()) {
    SCOPED_TRACE(e.name);
    std::unique_ptr<MediaDevice> device = media_.Open(File(e.name), false);
    ASSERT_NE(device, nullptr);
    const platform::MediaCapabilities caps = device->Capabilities();
    EXPECT_TRUE(caps.canPlay);
    EXPECT_EQ(caps.hasVideo, e.video);
    EXPECT_EQ(caps.deviceType, e.deviceType);
    if (e.video) {
      EXPECT_EQ(caps.sourceWidth, 320);
      EXPECT_EQ(caps.sourceHeight, 240);
      EXPECT_EQ(device->Destination(), gfx::Rect::FromSize(0, 0, 320, 240));
    } else {
      EXPECT_EQ(caps.sourceWidth, 0);
      EXPECT_FALSE(device->Destination().has_value());
      EXPECT_FALSE(device->SetDestination(gfx::Rect::FromSize(0, 0, 10, 10)));
    }
    ASSERT_TRUE(device->Length().has_value());
    EXPECT_NEAR(double(*device->Length()), double(kClipMs), 50.0);
    EXPECT_EQ(device->Position(), 0u);
    EXPECT_EQ(device->Mode(), platform::kMediaStopped);
    EXPECT_NE(device->Id(), 0u);
  }
}

// All formats play at once, silently, in real time; each end is seen once and stays.
TEST_F(QtMediaTest, EveryFormatPlaysToItsEndInRealTime) {
  struct Playing {
    std::string name;
    std::unique_ptr<MediaDevice> device;
    std::uint32_t length = 0;
    std::uint32_t last = 0;
    std::int64_t endedAt = -1;
    bool wentBack = false;
  };
  std::vector<Playing> all;
  for (const Expected& e : AllFormats()) {
    Playing p{e.name, media_.Open(File(e.name), false)};
    ASSERT_NE(p.device, nullptr) << e.name;
    p.length = *p.device->Length();
    all.push_back(std::move(p));
  }
  const auto start = Clock::now();
  for (Playing& p : all) ASSERT_TRUE(p.device->Play(0)) << p.name;
  const bool allEnded = PollUntil(
      [&] {
        bool done = true;
        for (Playing& p : all) {
          const std::uint32_t position = *p.device->Position();
          if (position < p.last) p.wentBack = true;
          p.last = position;
          if (p.endedAt < 0 && position >= *p.device->Length()) p.endedAt = MsSince(start);
          done = done && p.endedAt >= 0;
        }
        return done;
      },
      10s);
  EXPECT_TRUE(allEnded);
  for (Playing& p : all) {
    SCOPED_TRACE(p.name);
    EXPECT_FALSE(p.wentBack);
    // Real time: not before the clip's own length, and within a second of its real end
    // (generous here: every clip plays at once on a busy machine).
    EXPECT_GE(p.endedAt, std::int64_t(kClipMs) - 100);
    EXPECT_LE(p.endedAt, std::int64_t(kClipMs) + 1500);
    // The position is held at the length from the last picture on; the end of the stream,
    // which stops the device, follows within moments.
    EXPECT_TRUE(PollUntil([&] { return p.device->Mode() == platform::kMediaStopped; }, 2s));
    EXPECT_EQ(p.device->Position(), p.device->Length());
    EXPECT_NEAR(double(*p.device->Length()), double(kClipMs), 50.0);
  }
}

TEST_F(QtMediaTest, PauseHoldsThePositionAndResumeGoesOn) {
  for (const char* name : {"h264.mp4", "sound.wav", "mpeg1.mpg"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<MediaDevice> device = media_.Open(File(name), false);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Play(0));
    ASSERT_TRUE(PollUntil([&] { return *device->Position() >= 400; }, 3s));
    ASSERT_TRUE(device->Pause());
    EXPECT_EQ(device->Mode(), platform::kMediaPaused);
    const std::uint32_t held = *device->Position();
    EXPECT_LT(held, kClipMs);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(device->Position(), held);
    ASSERT_TRUE(device->Resume());
    EXPECT_EQ(device->Mode(), platform::kMediaPlaying);
    ASSERT_TRUE(PollUntil([&] { return *device->Position() > held + 100; }, 3s));
    // Played out after the pause, the clip's end is its length.
    ASSERT_TRUE(PollUntil([&] { return *device->Position() >= *device->Length(); }, 4s));
  }
}

// A show plays its files over and over for hours: each device must leave nothing behind.
TEST_F(QtMediaTest, ClosedDevicesLeaveNoPipelineBehind) {
  const int before = QtMediaSystem::LivePipelines();
  for (int round = 0; round < 3; ++round) {
    for (const char* name : {"sound.wav", "h264.mp4"}) {
      SCOPED_TRACE(name);
      std::unique_ptr<MediaDevice> device = media_.Open(File(name), false);
      ASSERT_NE(device, nullptr);
      ASSERT_TRUE(device->Play(0));
      ASSERT_TRUE(PollUntil([&] { return *device->Position() >= 200; }, 3s));
      EXPECT_TRUE(device->Stop());
      EXPECT_TRUE(device->Close());
    }
  }
  EXPECT_TRUE(PollUntil([&] { return QtMediaSystem::LivePipelines() <= before; }, 5s))
      << QtMediaSystem::LivePipelines() - before << " pipelines still alive";
}

TEST_F(QtMediaTest, RewoundAfterTheEndItPlaysAgainFromZero) {
  std::unique_ptr<MediaDevice> device = media_.Open(File("sound.ogg"), false);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->Play(0));
  ASSERT_TRUE(PollUntil([&] { return *device->Position() >= *device->Length(); }, 4s));
  ASSERT_TRUE(device->SeekToStart());
  EXPECT_EQ(device->Position(), 0u);
  ASSERT_TRUE(device->Play(0));
  EXPECT_LT(*device->Position(), 500u);
  ASSERT_TRUE(PollUntil([&] { return *device->Position() >= 300; }, 3s));
  EXPECT_LT(*device->Position(), *device->Length());
  EXPECT_EQ(device->Mode(), platform::kMediaPlaying);
  ASSERT_TRUE(device->Stop());
  EXPECT_EQ(device->Mode(), platform::kMediaStopped);
  EXPECT_TRUE(device->Close());
}

TEST_F(QtMediaTest, BadFilesFailToOpenQuickly) {
  zt::TempDir dir;
  // An MP4 cut in half loses its index (ffmpeg writes it at the end).
  const std::vector<std::uint8_t> whole = zt::ReadFile(File("h264.mp4"));
  zt::WriteFile(dir.File("half.mp4"),
                std::vector<std::uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)));
  zt::WriteText(dir.File("text.mp4"), "This is not a video at all, only some words in a file.\n");
  zt::WriteFile(dir.File("empty.avi"), {});
  zt::WriteFile(dir.File("noise.mpg"), std::vector<std::uint8_t>(4096, 0x5A));
  for (const std::string name : {"half.mp4", "text.mp4", "empty.avi", "noise.mpg", "missing.mp4"}) {
    SCOPED_TRACE(name);
    const auto start = Clock::now();
    EXPECT_EQ(media_.Open(dir.File(name), false), nullptr);
    EXPECT_LT(MsSince(start), 1000);
  }
  EXPECT_EQ(media_.Open(dir.Path(), false), nullptr);
}

// A file damaged after its index opens but ends early, by error or end of stream: the
// players see the end instead of waiting forever.
TEST_F(QtMediaTest, AClipCutAfterItsIndexEndsEarly) {
  zt::TempDir dir;
  const std::string whole = dir.File("whole.mp4");
  ASSERT_TRUE(
      Ffmpeg("-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -c:v libx264 -preset ultrafast "
             "-pix_fmt yuv420p -movflags +faststart " +
             whole));
  const std::vector<std::uint8_t> bytes = zt::ReadFile(whole);
  zt::WriteFile(dir.File("cut.mp4"),
                std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 3)));
  std::unique_ptr<MediaDevice> device = media_.Open(dir.File("cut.mp4"), false);
  if (device == nullptr) return;  // failing the open is as good
  ASSERT_TRUE(device->Play(0));
  EXPECT_TRUE(PollUntil([&] { return *device->Position() >= *device->Length(); }, 6s));
}

// A sound server that takes the connection and never answers: playback goes silent and
// still runs in real time.
class StuckAudioServer {
 public:
  explicit StuckAudioServer(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 16) == 0;
    // The kernel completes connections into the backlog; accepting them changes nothing.
  }
  ~StuckAudioServer() {
    close(fd_);
    unlink(path_.c_str());
  }
  bool Bound() const { return bound_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
};

TEST_F(QtMediaTest, AStuckAudioServerLeavesPlaybackSilentAndRunning) {
  zt::TempDir dir;
  StuckAudioServer server(dir.File("pulse"));
  ASSERT_TRUE(server.Bound());
  const char* old = std::getenv("PULSE_SERVER");
  const std::string saved = old ? old : "";
  setenv("PULSE_SERVER", ("unix:" + dir.File("pulse")).c_str(), 1);
  QtMediaSystem media(*windows_);
  const auto start = Clock::now();
  std::unique_ptr<MediaDevice> sound = media.Open(File("sound.wav"), false);
  std::unique_ptr<MediaDevice> video = media.Open(File("h264.mp4"), false);
  const std::int64_t openMs = MsSince(start);
  if (old)
    setenv("PULSE_SERVER", saved.c_str(), 1);
  else
    unsetenv("PULSE_SERVER");
  ASSERT_NE(sound, nullptr);
  ASSERT_NE(video, nullptr);
  EXPECT_LT(openMs, 3000);
  EXPECT_EQ(media.AudioSinkName(), "fakesink");
  ASSERT_TRUE(sound->Play(0));
  ASSERT_TRUE(video->Play(0));
  EXPECT_TRUE(PollUntil([&] { return *sound->Position() >= 500 && *video->Position() >= 500; }, 3s));
  EXPECT_TRUE(PollUntil([&] { return *sound->Position() >= *sound->Length(); }, 4s));
  EXPECT_TRUE(PollUntil([&] { return *video->Position() >= *video->Length(); }, 4s));
}

}  // namespace
