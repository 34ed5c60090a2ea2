// Video media as a user sees them: the real binary on projects with clips made by ffmpeg at
// test time, on a private X server under openbox, judged by its log and the screen's pixels.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/Process.h"
#include "e2e/ShowHarness.h"

namespace {

using namespace std::chrono_literals;

const char* const kId = "{1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D}";
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr std::int64_t kBackground = 0x00804020;  // as stored, 0x00BBGGRR
const QRgb kBackgroundRgb = qRgb(0x20, 0x40, 0x80);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 200, 0);

using zt::Hex;
using zt::Near;

// Video comes through YUV and a scaler: a colour within a margin.
bool IsRed(QRgb pixel) { return Near(pixel, kRed, 40); }

std::vector<std::uint8_t> Png(int width, int height, QRgb color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  return zt::PngBytes(image);
}

struct Medium {
  std::string name;
  int type = 0;  // 0 picture (green), 2 video
  int showSize = 0;
};

class VideoE2E : public zt::ShowHarness {
 protected:
  VideoE2E() : ShowHarness(kId, {"/usr/bin/ffmpeg"}) {}

  static void SetUpTestSuite() {
    StartServer(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24");
  }

  // A red clip of `seconds`, `width` x `height`, in an AVI file.
  std::vector<std::uint8_t> Clip(int width, int height, int seconds) {
    const std::string path = dir_.File("clip.avi");
    const std::string source = "color=c=red:s=" + std::to_string(width) + "x" + std::to_string(height) +
                               ":r=25:d=" + std::to_string(seconds);
    const zt::ProcessResult made = zt::RunProcess({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi",
                                                   "-i", source, "-c:v", "mpeg4", "-q:v", "2", path},
                                                  {});
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return zt::ReadFile(path);
  }

  void Pack(const std::vector<Medium>& media, const std::vector<std::uint8_t>& clip, int showInterval) {
    pack::Project project;
    project.projectId = kId;
    project.project = {{"projectname", std::string("Harbour")},
                       {"showinterval", std::int64_t{showInterval}},
                       {"imageshowsize", std::int64_t{0}}};
    for (const Medium& medium : media) {
      const int blob = project.AddBlob(medium.type == 2 ? clip : Png(100, 100, kGreen));
      project.tables["media"].push_back({{"name", medium.name}, {"media", std::int64_t{blob}}});
      project.tables["setting"].push_back({{"filename", medium.name},
                                           {"mediatype", std::int64_t{medium.type}},
                                           {"mpegshowsize", std::int64_t{medium.showSize}},
                                           {"effect", std::string("-1;")},
                                           {"bgsolid", std::int64_t{1}},
                                           {"solidcolor", kBackground}});
    }
    pack::WriteScreenSaver(ZEMRA_BINARY, project, saver_);
  }

  // Log lines from the first that starts with `prefix`.
  std::vector<std::string> From(const std::string& prefix) const {
    const auto log = Log();
    auto it =
        std::find_if(log.begin(), log.end(), [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
    return {it, log.end()};
  }
};

// Between two pictures a 320 x 240 red clip plays centred at its own size on the medium's
// background; the next picture comes after the clip's end.
TEST_F(VideoE2E, AClipBetweenPicturesShowsCentredAndTheNextPictureFollowsItsEnd) {
  Pack({{"a.png"}, {"clip.avi", 2}, {"b.png"}}, Clip(320, 240, 2), 1);
  auto show = Start();
  ASSERT_TRUE(WaitForLog("Play a video movie", 1, 30s));
  const int left = (kScreenWidth - 320) / 2, top = (kScreenHeight - 240) / 2;
  const QImage shot = ShotWhen([&](const QImage& s) {
    return IsRed(s.pixel(left + 2, top + 2)) && IsRed(s.pixel(left + 317, top + 237));
  });
  ASSERT_FALSE(shot.isNull());
  struct Probe {
    int x, y;
    bool red;
  };
  const Probe probes[] = {{left + 2, top + 2, true},
                          {left + 317, top + 2, true},
                          {left + 2, top + 237, true},
                          {left + 317, top + 237, true},
                          {kScreenWidth / 2, kScreenHeight / 2, true},
                          {left - 2, top + 100, false},
                          {left + 322, top + 100, false},
                          {left + 100, top - 2, false},
                          {left + 100, top + 242, false},
                          {0, 0, false},
                          {kScreenWidth - 1, kScreenHeight - 1, false}};
  for (const Probe& p : probes) {
    const QRgb pixel = shot.pixel(p.x, p.y);
    if (p.red) {
      EXPECT_TRUE(IsRed(pixel)) << "(" << p.x << ", " << p.y << ") is " << Hex(pixel) << ", not red";
    } else {
      EXPECT_TRUE(Near(pixel, kBackgroundRgb, 0))
          << "(" << p.x << ", " << p.y << ") is " << Hex(pixel) << ", not the background";
    }
  }

  ASSERT_TRUE(WaitForLog("Media name = b.png", 1, 30s));
  const std::vector<std::string> after = From("Play a video movie");
  std::vector<std::string> order;
  for (const std::string& m : after)
    for (const char* line : {"Movie stops , Show Next Media!", "Media name = b.png"})
      if (m == line) order.push_back(m);
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 2),
            (std::vector<std::string>{"Movie stops , Show Next Media!", "Media name = b.png"}));
  // The next picture replaces the clip on the screen.
  const QImage next = ShotWhen([&](const QImage& s) { return Near(s.pixel(320, 240), kGreen, 3); });
  EXPECT_TRUE(Near(next.pixel(320, 240), kGreen, 3)) << Hex(next.pixel(320, 240));
  EXPECT_EQ(show->Stop(10s), 0);
  EXPECT_FALSE(zt::Exists(dir_.File("run/zemra/") + kId));
}

// A project of one 2 s clip plays it again and again.
TEST_F(VideoE2E, AProjectOfOneClipLoopsIt) {
  Pack({{"clip.avi", 2}}, Clip(320, 240, 2), 1);
  auto show = Start();
  ASSERT_TRUE(WaitForLog("Movie stops , Loop Media!", 3, 40s));
  EXPECT_EQ(Count("Movie stops , Show Next Media!"), 0);
  EXPECT_EQ(Count("Media name = "), 1);
  const QImage shot = ShotWhen([&](const QImage& s) { return IsRed(s.pixel(320, 240)); });
  EXPECT_TRUE(IsRed(shot.pixel(320, 240))) << Hex(shot.pixel(320, 240));
  EXPECT_EQ(show->Stop(10s), 0);
}

// mpegshowsize 5: the clip fills the width, its height from its shape, on black.
TEST_F(VideoE2E, ShowSizeFiveFillsTheWidth) {
  Pack({{"clip.avi", 2, 5}}, Clip(320, 180, 4), 1);
  auto show = Start();
  ASSERT_TRUE(WaitForLog("Play a video movie", 1, 30s));
  // 640 wide, 360 high, from y 60.
  const QImage shot = ShotWhen(
      [&](const QImage& s) { return IsRed(s.pixel(2, 240)) && IsRed(s.pixel(kScreenWidth - 3, 240)); });
  ASSERT_FALSE(shot.isNull());
  for (const auto& [x, y] : {std::pair{2, 62}, std::pair{637, 62}, std::pair{2, 417}, std::pair{637, 417}})
    EXPECT_TRUE(IsRed(shot.pixel(x, y))) << "(" << x << ", " << y << ") is " << Hex(shot.pixel(x, y));
  for (const auto& [x, y] : {std::pair{320, 30}, std::pair{320, 450}}) {
    EXPECT_FALSE(IsRed(shot.pixel(x, y))) << "(" << x << ", " << y << ")";
    EXPECT_FALSE(Near(shot.pixel(x, y), kBackgroundRgb, 0)) << "(" << x << ", " << y << ") painted over";
  }
  EXPECT_EQ(show->Stop(10s), 0);
}

}  // namespace
