// Music as a user hears it, judged without a sound device: the real binary on packed
// projects under Xvfb, its log, the files in its project folder and the files it holds open.
// The media device plays silently in real time, so tracks end when they would be heard to.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/ShowHarness.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const kId = "{7A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}";

std::vector<std::uint8_t> Png() {
  QImage image(160, 120, QImage::Format_RGB32);
  image.fill(qRgb(30, 90, 160));
  return zt::PngBytes(image);
}

class MusicE2E : public zt::ShowHarness {
 protected:
  MusicE2E() : ShowHarness(kId, {"/usr/bin/ffmpeg"}) {}

  static void SetUpTestSuite() { StartServer("640x480x24", false); }

  // A tone of `seconds`, made by ffmpeg.
  std::vector<std::uint8_t> Tone(const std::string& name, int hz, int seconds) {
    const std::string file = dir_.File(name);
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i sine=frequency=" + std::to_string(hz) +
        ":duration=" + std::to_string(seconds) + " -c:a libvorbis " + file + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return zt::ReadFile(file);
  }

  pack::Project NewProject(int showInterval) {
    pack::Project project;
    project.projectId = kId;
    project.project = {{"projectname", std::string("Tides")},
                       {"showinterval", std::int64_t{showInterval}},
                       {"imageshowsize", std::int64_t{0}}};
    return project;
  }
  // A picture shown at once, without a transition.
  void AddPicture(pack::Project& project, const std::string& name, const std::string& sound = "") {
    const int blob = project.AddBlob(Png());
    project.tables["media"].push_back({{"name", name}, {"media", std::int64_t{blob}}});
    pack::Row row = {{"filename", name}, {"mediatype", std::int64_t{0}}, {"effect", std::string()}};
    if (!sound.empty()) row.emplace_back("bindsound", sound);
    project.tables["setting"].push_back(std::move(row));
  }
  void AddSound(pack::Project& project, const std::string& name, std::int64_t type, int hz, int seconds) {
    const int blob = project.AddBlob(Tone(name, hz, seconds));
    project.tables["music"].push_back({{"name", name}, {"type", type}, {"music", std::int64_t{blob}}});
  }

  std::string ProjectFile(const std::string& name) const { return ProjectFolder() + "/" + name; }

  // Whether the process holds `path` open, as a playing device does.
  static int OpenCount(const zt::Spawned& process, const std::string& path) {
    std::error_code ec;
    int count = 0;
    const std::string fds = "/proc/" + std::to_string(process.Pid()) + "/fd";
    for (std::filesystem::directory_iterator it(fds, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code linkEc;
      if (std::filesystem::read_symlink(it->path(), linkEc) == path) ++count;
    }
    return count;
  }
  static bool HoldsOpen(const zt::Spawned& process, const std::string& path) {
    return OpenCount(process, path) > 0;
  }
};

// The first track is written out and played from the start; the second is written only when
// the first has ended, and then played in its place.
TEST_F(MusicE2E, TwoBackgroundTracksPlayOneAfterTheOther) {
  pack::Project project = NewProject(2);
  AddPicture(project, "calm.png");
  AddSound(project, "first.ogg", 1, 330, 4);
  AddSound(project, "second.ogg", 1, 440, 3);
  project.project.emplace_back("brepeat", std::int64_t{0});
  project.project.emplace_back("playinterval", std::int64_t{0});
  pack::WriteScreenSaver(ZEMRA_BINARY, project, saver_);

  const std::string first = ProjectFile("first.ogg");
  const std::string second = ProjectFile("second.ogg");
  auto show = Start();
  ASSERT_TRUE(zt::WaitFor([&] { return HoldsOpen(*show, first); }, 30s)) << "the first track did not start";
  const auto started = Clock::now();
  EXPECT_FALSE(zt::Exists(second));

  ASSERT_TRUE(zt::WaitFor([&] { return HoldsOpen(*show, second); }, 30s)) << "the second track did not start";
  // It comes once the first has played out its 4 s, found by the once-a-second check.
  EXPECT_GE(Clock::now() - started, 3500ms);
  EXPECT_TRUE(zt::WaitFor([&] { return !HoldsOpen(*show, first); }, 5s));
  EXPECT_TRUE(zt::Exists(first));

  // Without repeat the music then ends, and nothing is open any more.
  EXPECT_TRUE(zt::WaitFor([&] { return !HoldsOpen(*show, second); }, 30s));
  EXPECT_TRUE(show->Running());
  EXPECT_EQ(show->Stop(10s), 0);
  EXPECT_FALSE(zt::Exists(ProjectFile("")));
}

// The show moves on from a picture only once its bound sound has ended, however short the
// show interval.
TEST_F(MusicE2E, APictureWithABoundSoundStaysUntilTheSoundEnds) {
  pack::Project project = NewProject(0);
  AddPicture(project, "harbour.png", "C:\\Sounds\\Gulls.ogg");
  AddPicture(project, "quay.png");
  AddPicture(project, "pier.png");
  AddSound(project, "gulls.ogg", 0, 520, 3);
  pack::WriteScreenSaver(ZEMRA_BINARY, project, saver_);

  auto show = Start();
  ASSERT_TRUE(zt::WaitFor([&] { return Logged("Media name = harbour.png"); }, 30s));
  const auto shown = Clock::now();
  ASSERT_TRUE(zt::WaitFor([&] { return Logged("Media name = quay.png"); }, 30s));
  EXPECT_GE(Clock::now() - shown, 2900ms);
  EXPECT_TRUE(zt::Exists(ProjectFile("gulls.ogg")));
  // Media without a sound follow at once.
  const auto quay = Clock::now();
  ASSERT_TRUE(zt::WaitFor([&] { return Logged("Media name = pier.png"); }, 30s));
  EXPECT_LT(Clock::now() - quay, 2500ms);
  EXPECT_EQ(show->Stop(10s), 0);
}

// The device lets go of a sound's file once the sound has ended: with a show interval the
// picture comes round again only seconds later.
TEST_F(MusicE2E, ASoundsFileIsLetGoOnceTheSoundHasEnded) {
  pack::Project project = NewProject(2);
  AddPicture(project, "harbour.png", "C:\\Sounds\\Gulls.ogg");
  AddPicture(project, "quay.png");
  AddPicture(project, "pier.png");
  AddSound(project, "gulls.ogg", 0, 520, 3);
  pack::WriteScreenSaver(ZEMRA_BINARY, project, saver_);

  auto show = Start();
  ASSERT_TRUE(zt::WaitFor([&] { return HoldsOpen(*show, ProjectFile("gulls.ogg")); }, 30s));
  ASSERT_TRUE(zt::WaitFor([&] { return Logged("Media name = quay.png"); }, 30s));
  // Released when the sound ended, before the interval that brought the next picture.
  EXPECT_TRUE(zt::WaitFor([&] { return !HoldsOpen(*show, ProjectFile("gulls.ogg")); }, 1s));
  EXPECT_EQ(show->Stop(10s), 0);
}

// Without an interval the pictures with no sound pass at once and the sound opens again a few
// milliseconds after it was let go: a play that kept its file would show as a second one.
TEST_F(MusicE2E, ASoundPlayedOverAndOverHoldsItsFileOnce) {
  pack::Project project = NewProject(0);
  AddPicture(project, "harbour.png", "C:\\Sounds\\Gulls.ogg");
  AddPicture(project, "quay.png");
  AddSound(project, "gulls.ogg", 0, 520, 2);
  pack::WriteScreenSaver(ZEMRA_BINARY, project, saver_);

  auto show = Start();
  int most = 0;
  ASSERT_TRUE(zt::WaitFor(
      [&] {
        most = std::max(most, OpenCount(*show, ProjectFile("gulls.ogg")));
        const auto log = Log();
        return std::count(log.begin(), log.end(), "Media name = harbour.png") >= 4;
      },
      40s));
  EXPECT_EQ(most, 1);
  EXPECT_EQ(show->Stop(10s), 0);
}

// The user's mute keeps the project's music from even being written out.
TEST_F(MusicE2E, MutedMusicIsNeitherWrittenNorPlayed) {
  pack::Project project = NewProject(1);
  AddPicture(project, "calm.png");
  AddSound(project, "first.ogg", 1, 330, 2);
  pack::WriteScreenSaver(ZEMRA_BINARY, project, saver_);
  CSaverSettings muted;
  muted.MusicOn = 0;
  SaveUserSettings(muted);

  auto show = Start();
  // The music starts before the first medium shows; by the second showing it would be there.
  ASSERT_TRUE(zt::WaitFor(
      [&] {
        const auto log = Log();
        return std::count(log.begin(), log.end(), "Media name = calm.png") >= 2;
      },
      30s));
  EXPECT_FALSE(zt::Exists(ProjectFile("first.ogg")));
  EXPECT_EQ(show->Stop(10s), 0);
}

}  // namespace
