// The Windows runtime as a Windows user meets it, under Wine on a private X server: the x86-64
// build with a project appended by the packer, judged by its log, Wine's registry, its
// temporary folder and the screen's pixels.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/Process.h"
#include "e2e/ShowHarness.h"
#include "wine/WineHarness.h"

namespace {

using namespace std::chrono_literals;
using zt::Hex;
using zt::Near;
using zt::wine::WineEnvironment;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr std::int64_t kBackground = 0x00804020;  // as stored, 0x00BBGGRR
const QRgb kBackgroundRgb = qRgb(0x20, 0x40, 0x80);
const QRgb kPicture = qRgb(200, 40, 40);
const QRgb kNextPicture = qRgb(40, 200, 40);
constexpr int kPictureWidth = 160;
constexpr int kPictureHeight = 120;
const char* const kDialogCaption = "Harbour - Screensaver Settings";

std::vector<std::uint8_t> Png(QRgb color) {
  QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
  image.fill(color);
  return zt::PngBytes(image);
}

// A red clip of `seconds` in an AVI file of Microsoft Video 1 frames, which Wine's MCI plays
// and draws with its own codec (24-bit raw frames it draws garbled).
std::vector<std::uint8_t> Clip(const zt::TempDir& dir, int seconds) {
  const std::string path = dir.File("clip.avi");
  const zt::ProcessResult made = zt::RunProcess({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                                 "color=c=red:s=160x120:r=10:d=" + std::to_string(seconds),
                                                 "-c:v", "msvideo1", path},
                                                {}, 60);
  EXPECT_EQ(made.exitCode, 0) << made.output;
  return zt::ReadFile(path);
}

struct Medium {
  std::string name;
  std::vector<std::uint8_t> bytes;
  int type = 0;  // 0 picture, 2 video
};

// The project "Harbour": the media in order on a solid background, each revealed by effect 0.
pack::Project Harbour(const std::vector<Medium>& media, int showInterval) {
  pack::Project project;
  project.project = {{"projectname", std::string("Harbour")},
                     {"showinterval", std::int64_t{showInterval}},
                     {"imageshowsize", std::int64_t{0}},
                     {"hasimagemedia", std::int64_t{1}}};
  for (const Medium& medium : media) {
    const int blob = project.AddBlob(medium.bytes);
    project.tables["media"].push_back({{"name", medium.name}, {"media", std::int64_t{blob}}});
    project.tables["setting"].push_back({{"filename", medium.name},
                                         {"mediatype", std::int64_t{medium.type}},
                                         {"mpegshowsize", std::int64_t{0}},
                                         {"effect", std::string("0;")},
                                         {"RandomInEffect", std::int64_t{0}},
                                         {"bgsolid", std::int64_t{1}},
                                         {"solidcolor", kBackground}});
  }
  return project;
}

// The close events of a user who closes the show with "q" and nothing else.
TSaverRecord OnlyQCloses() {
  TSaverRecord record;
  record.Threshold = 42;
  record.CloseOnAnyEvent = 0;
  record.CloseOnMouseMove = 0;
  record.CloseOnLeftClick = 0;
  record.CloseOnRightClick = 0;
  record.CloseOnDoubleClick = 0;
  record.CloseOnEsc = 0;
  record.CloseOnEnter = 0;
  record.CloseOnKey = 1;
  record.CloseKey = 'q';
  record.EffectSpeed = 25;
  return record;
}

class WineShow : public zt::wine::WineTest {
 protected:
  explicit WineShow(const char* id, const char* saver = "Harbour.scr") : WineTest(id, saver) {}

  // Logged once the first frame has been revealed, so the show is on the screen.
  bool WaitUntilShowing(zt::Spawned& run) { return WaitForLog("end a transition show", 1, 90s, &run); }

  // Expects the run to have ended by itself through a close event and cleaned up after it.
  void ExpectClosedBy(zt::Spawned& run, const std::string& event) {
    EXPECT_EQ(run.Wait(30s), std::optional<int>(0)) << "the show did not end";
    EXPECT_TRUE(Logged("Close Event : " + event));
    EXPECT_EQ(Count("Close Event"), 1);
    const auto log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "----------------------------End-------------------------------");
    EXPECT_TRUE(ProjectFolderGone()) << "the temporary folder is left behind";
  }
};

// ---- A show plays ----

class WineShowPlays : public WineShow {
 protected:
  WineShowPlays() : WineShow("{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}") {}
};

// The picture sits centred on the solid background of the whole screen; its temporary folder
// holds the extracted database while it runs; any key after the arming delay ends it (the
// default close events) and the folder goes with it.
TEST_F(WineShowPlays, PictureOnTheBackgroundThenAnyKeyAfterTheArmingDelayEndsIt) {
  Pack(Harbour({{"a.png", Png(kPicture)}}, 30));
  auto run = Start({"/s"});
  ASSERT_TRUE(WaitUntilShowing(*run)) << "the show never revealed its first picture";
  EXPECT_TRUE(Logged("start mode : Normal or Press Preview button!"));
  EXPECT_TRUE(Logged("Media name = a.png"));
  EXPECT_TRUE(Logged("begin a transition show , transition effect index = 0 "));
  const auto folder = FindProjectFolder();
  ASSERT_TRUE(folder.has_value()) << "no project folder in Wine's temporary folder";
  EXPECT_TRUE(std::filesystem::exists(*folder + "/setting.tmp"));

  const int left = (kScreenWidth - kPictureWidth) / 2, top = (kScreenHeight - kPictureHeight) / 2;
  const int right = left + kPictureWidth, bottom = top + kPictureHeight;
  const QImage shot = ShotWhen([&](const QImage& s) {
    return Near(s.pixel(left + 1, top + 1), kPicture) && Near(s.pixel(0, 0), kBackgroundRgb, 0);
  });
  ASSERT_FALSE(shot.isNull());
  ASSERT_EQ(shot.size(), QSize(kScreenWidth, kScreenHeight));
  zt::ExpectProbes(shot,
                   {{left, top, kPicture},
                    {right - 1, bottom - 1, kPicture},
                    {kScreenWidth / 2, kScreenHeight / 2, kPicture},
                    {left - 1, top + 50, kBackgroundRgb},
                    {right, top + 50, kBackgroundRgb},
                    {left + 50, top - 1, kBackgroundRgb},
                    {left + 50, bottom, kBackgroundRgb},
                    {0, 0, kBackgroundRgb},
                    {kScreenWidth - 1, kScreenHeight - 1, kBackgroundRgb}},
                   kBackgroundRgb);

  // Keys from now on, until one is taken: whatever came before the arming closed nothing.
  ASSERT_TRUE(zt::WaitFor(
      [&] {
        Key("x");
        return !run->Running();
      },
      30s))
      << "no key ended the show";
  ExpectClosedBy(*run, "WM_CHAR_A");
  // The arming timer starts as the main form is made, after this line and before the form's
  // first medium is shown.
  const auto created = TickOf("notify windows a screensaver is running");
  const auto closed = TickOf("Close Event");
  ASSERT_TRUE(created && closed);
  // A Windows timer and the tick count each step by about 16 ms.
  EXPECT_GE(*closed - *created, 2000 - 40) << "a key closed the show before the arming delay";
}

// ---- Video through MCI ----

class WineVideo : public WineShow {
 protected:
  WineVideo() : WineShow("{1B2C3D4E-5F6A-4B7C-8D9E-0F1A2B3C4D5E}") {}
};

// A 4 s clip plays on the screen until its end, then the next picture follows.
TEST_F(WineVideo, AClipPlaysToItsLengthThenTheNextPictureFollows) {
  constexpr int kSeconds = 4;
  Pack(Harbour({{"clip.avi", Clip(dir_, kSeconds), 2}, {"b.png", Png(kNextPicture)}}, 1));
  auto run = Start({"/s"});
  ASSERT_TRUE(WaitForLog("Play a video movie", 1, 90s, run.get()));
  const QImage playing = ShotWhen([](const QImage& s) {
    return Near(s.pixel(kScreenWidth / 2, kScreenHeight / 2), qRgb(255, 0, 0), 40);
  });
  EXPECT_TRUE(Near(playing.pixel(kScreenWidth / 2, kScreenHeight / 2), qRgb(255, 0, 0), 40))
      << "no red clip in the middle of the screen: "
      << Hex(playing.pixel(kScreenWidth / 2, kScreenHeight / 2));

  ASSERT_TRUE(WaitForLog("Media name = b.png", 1, 90s, run.get())) << "the show did not go on after the clip";
  const auto log = Log();
  const auto play = std::find(log.begin(), log.end(), "Play a video movie");
  const auto stop = std::find(play, log.end(), "Movie stops , Show Next Media!");
  EXPECT_NE(stop, log.end()) << "the clip did not end as played to its end";
  EXPECT_NE(std::find(stop, log.end(), "Media name = b.png"), log.end());
  const auto started = TickOf("Play a video movie");
  const auto ended = TickOf("Movie stops , Show Next Media!");
  ASSERT_TRUE(started && ended);
  // A device that failed to open reads as ended at the first check, a second in.
  EXPECT_GE(*ended - *started, kSeconds * 1000 - 20) << "the clip stopped before its length";

  const QImage next = ShotWhen(
      [](const QImage& s) { return Near(s.pixel(kScreenWidth / 2, kScreenHeight / 2), kNextPicture); });
  EXPECT_TRUE(Near(next.pixel(kScreenWidth / 2, kScreenHeight / 2), kNextPicture))
      << Hex(next.pixel(kScreenWidth / 2, kScreenHeight / 2));
  run->Stop(10s);
}

// ---- The settings dialog and the user's settings ----

class WineSettings : public WineShow {
 protected:
  WineSettings() : WineShow("{2C3D4E5F-6A7B-4C8D-9E0F-1A2B3C4D5E6F}") {}

  // Keys for the dialog: it takes the keyboard focus first (no window manager gives it).
  bool KeyTo(unsigned long window, const std::string& key) {
    const std::string id = std::to_string(window);
    zt::Xdotool({"windowfocus", "--sync", id}, WineEnvironment::Display());
    return Key(key);
  }
};

// "/c" opens the dialog with the project's caption; Escape closes it and stores nothing.
TEST_F(WineSettings, ConfigureOpensTheDialogWithTheProjectsCaption) {
  Pack(Harbour({{"a.png", Png(kPicture)}}, 30));
  auto run = Start({"/c"});
  const unsigned long window = FindWindow(kDialogCaption, 90s, *run);
  ASSERT_NE(window, 0u) << "no window titled \"" << kDialogCaption << "\"";
  EXPECT_TRUE(Logged("Show configuration dialog."));
  EXPECT_TRUE(run->Running());

  ASSERT_TRUE(zt::WaitFor(
      [&] {
        KeyTo(window, "Escape");
        return !run->Running();
      },
      30s))
      << "Escape did not close the dialog";
  EXPECT_EQ(run->Wait(1s), std::optional<int>(0));
  EXPECT_TRUE(Logged("Exit configuration dialog."));
  EXPECT_FALSE(StoredSettings().has_value()) << "Escape stored settings";
  EXPECT_TRUE(ProjectFolderGone());
}

// What the dialog stores on OK is what the next run goes by: the close events loaded into the
// dialog come back from it (and the speed the dialog always stores as 0), and the show that
// follows closes on "q" alone.
TEST_F(WineSettings, SettingsSavedInTheDialogAreReadBackByTheNextRun) {
  Pack(Harbour({{"a.png", Png(kPicture)}}, 30));
  StoreSettings(OnlyQCloses());
  auto dialog = Start({"/c"});
  const unsigned long window = FindWindow(kDialogCaption, 90s, *dialog);
  ASSERT_NE(window, 0u) << "no window titled \"" << kDialogCaption << "\"";
  // Enter is OK, the dialog's default button.
  ASSERT_TRUE(zt::WaitFor(
      [&] {
        KeyTo(window, "Return");
        return !dialog->Running();
      },
      30s))
      << "Enter did not close the dialog";
  EXPECT_EQ(dialog->Wait(1s), std::optional<int>(0));
  const auto stored = StoredSettings();
  ASSERT_TRUE(stored.has_value()) << "OK stored no 72-byte \"data\" record";
  TSaverRecord expected = OnlyQCloses();
  expected.EffectSpeed = 0;
  const auto storedBytes = stored->ToBytes(), expectedBytes = expected.ToBytes();
  EXPECT_EQ(zt::wine::Hex({storedBytes.begin(), storedBytes.end()}),
            zt::wine::Hex({expectedBytes.begin(), expectedBytes.end()}));

  auto show = Start({"/s"});
  // The close events arm 2 s after the main form is made; nothing in the log tells when.
  ASSERT_TRUE(WaitForLog("Main form Init Pos", 1, 90s, show.get()));
  const auto seen = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntilShowing(*show));
  std::this_thread::sleep_until(seen + 2500ms);
  ASSERT_TRUE(Key("x"));
  EXPECT_FALSE(show->Wait(2s).has_value()) << "a key other than the close key ended the show";
  EXPECT_EQ(Count("Close Event"), 0);
  ASSERT_TRUE(Key("q"));
  ExpectClosedBy(*show, "WM_CHAR");
}

// ---- Being the system's screen saver ----

class WineSetDefault : public WineShow {
 protected:
  WineSetDefault() : WineShow("{3D4E5F6A-7B8C-4D9E-8F0A-1B2C3D4E5F6A}", "Harbour Show Saver.scr") {}
};

// "/setdef" names this file, as its upper-case short path, as the user's screen saver, and
// switches the screen saver on.
TEST_F(WineSetDefault, SetdefWritesTheUpperCaseShortPathToTheRegistry) {
  Pack(Harbour({{"a.png", Png(kPicture)}}, 30));
  const std::string desktop = "HKCU\\Control Panel\\Desktop";
  ASSERT_TRUE(zt::wine::AddRegistryValue(desktop, "SCRNSAVE.EXE", "REG_SZ", "C:\\OTHER.SCR"));
  ASSERT_TRUE(zt::wine::AddRegistryValue(desktop, "ScreenSaveActive", "REG_SZ", "0"));

  const zt::wine::RunResult run = zt::wine::RunWine({Saver(), "/setdef"}, 90s);
  ASSERT_EQ(run.exitCode, std::optional<int>(0)) << run.output;
  EXPECT_TRUE(Logged("set as system's default screensaver!"));
  EXPECT_TRUE(Logged("default screensaver is set!"));

  const auto value = zt::wine::QueryRegistry(desktop, "SCRNSAVE.EXE");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, "REG_SZ");
  std::string upper = value->data;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  EXPECT_EQ(value->data, upper) << "not upper case";
  EXPECT_EQ(value->data.find(' '), std::string::npos) << "not the short path: " << value->data;
  // It names this very file.
  const zt::wine::RunResult unix = zt::wine::RunWine({"winepath", "-u", value->data});
  ASSERT_EQ(unix.exitCode, std::optional<int>(0)) << unix.output;
  std::string path = unix.output;
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  std::error_code error;
  EXPECT_TRUE(std::filesystem::equivalent(path, Saver(), error)) << value->data << " is " << path;

  const auto active = zt::wine::QueryRegistry(desktop, "ScreenSaveActive");
  ASSERT_TRUE(active.has_value());
  EXPECT_EQ(active->data, "1") << "the screen saver was not switched on";
}

}  // namespace
