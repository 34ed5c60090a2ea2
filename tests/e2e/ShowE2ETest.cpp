// The show as a user sees it: the real binary on projects made by the packer, on a private X
// server under openbox, judged by its log, its temporary folder and the screen's pixels.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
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
#include <thread>
#include <vector>

#include "e2e/ShowHarness.h"

namespace {

using namespace std::chrono_literals;

const char* const kId = "{5E6F7A8B-9C0D-4E1F-8A2B-3C4D5E6F7A8B}";
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// The project's solid background, 0x00BBGGRR as stored, and the two halves of the picture.
constexpr std::int64_t kBackground = 0x00804020;
const QRgb kBackgroundRgb = qRgb(0x20, 0x40, 0x80);
const QRgb kLeftHalf = qRgb(200, 40, 40);
const QRgb kRightHalf = qRgb(40, 200, 40);
constexpr int kPictureWidth = 200;
constexpr int kPictureHeight = 100;

// The user's screen modes, as stored.
constexpr int kDifferentImagesMode = 0;
constexpr int kCloneImageMode = 2;

std::vector<std::uint8_t> Png(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, width / 2, height, QColor(kLeftHalf));
  painter.fillRect(width / 2, 0, width - width / 2, height, QColor(kRightHalf));
  painter.end();
  return zt::PngBytes(image);
}

using zt::Hex;
using zt::Near;

struct Medium {
  std::string name;
  std::string effects;                    // the medium's own effect list, walked in order
  std::int64_t background = kBackground;  // its solid background, as stored
  std::vector<std::uint8_t> picture;      // its file; empty for the two-halves PNG
};

QRgb Rgb(std::int64_t colorRef) {
  return qRgb(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

class ShowE2E : public zt::ShowHarness {
 protected:
  ShowE2E() : ShowHarness(kId, {"/usr/bin/xdotool"}) {}

  static void SetUpTestSuite() {
    StartServer(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24");
  }

  // Every medium is the two-halves picture unless it brings its own; `withTitle` adds a white
  // caption at the top centre.
  void Pack(const std::vector<Medium>& media, int showInterval, bool withTitle = false,
            int imageShowSize = 0) {
    pack::Project project;
    project.projectId = kId;
    project.project = {{"projectname", std::string("Harbour")},
                       {"showinterval", std::int64_t{showInterval}},
                       {"imageshowsize", std::int64_t{imageShowSize}},
                       {"hasimagemedia", std::int64_t{1}}};
    for (const Medium& medium : media) {
      const int blob =
          project.AddBlob(medium.picture.empty() ? Png(kPictureWidth, kPictureHeight) : medium.picture);
      project.tables["media"].push_back({{"name", medium.name}, {"media", std::int64_t{blob}}});
      pack::Row row = {{"filename", medium.name},    {"mediatype", std::int64_t{0}},
                       {"effect", medium.effects},   {"RandomInEffect", std::int64_t{0}},
                       {"bgsolid", std::int64_t{1}}, {"solidcolor", medium.background}};
      if (withTitle) {
        row.emplace_back("UsePictureTitle", std::int64_t{1});
        row.emplace_back("title", std::string("ZEMRA ZEMRA"));
        row.emplace_back("PictureTitleFontColor", std::int64_t{0xFFFFFF});
        row.emplace_back("TitleLocation", std::int64_t{0});
      }
      project.tables["setting"].push_back(std::move(row));
    }
    pack::WriteScreenSaver(ZEMRA_BINARY, project, saver_);
  }

  bool Move(int x, int y) {
    return zt::Xdotool({"mousemove", std::to_string(x), std::to_string(y)}, display_);
  }
  bool Key(const std::string& key) { return zt::Xdotool({"key", key}, display_); }

  // Previews the packed project in another program's window and expects the first medium's
  // background with the picture centred on it over the whole window, and nothing outside it.
  // `hexId` passes the window id the way X11 tools print it ("0x2a00007").
  void ExpectPreviewOfFirstMedium(bool hexId = false) {
    const QRgb backgroundRgb = kBackgroundRgb;
    zt::ForeignWindow host(display_, gfx::Rect::FromSize(100, 120, 240, 160));
    ASSERT_TRUE(host.ShowAndWait(20s));
    const gfx::Rect area = host.RootRect();
    ASSERT_EQ(area.Width(), 240);
    ASSERT_EQ(area.Height(), 160);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(host.Id()));
    auto show = Start({"/p", hexId ? std::string(hex) : std::to_string(host.Id())});
    ASSERT_TRUE(WaitForLog("end a transition show"));

    const gfx::Rect picture =
        gfx::Rect::FromSize(area.left + (area.Width() - kPictureWidth) / 2,
                            area.top + (area.Height() - kPictureHeight) / 2, kPictureWidth, kPictureHeight);
    const QImage shot = ShotWhen([&](const QImage& s) {
      return Near(s.pixel(picture.left + 1, picture.top + 1), kLeftHalf) &&
             s.pixel(area.left, area.top) == s.pixel(area.right - 1, area.bottom - 1);
    });
    ASSERT_FALSE(shot.isNull());
    int wrong = 0;
    std::string first;
    const int middle = picture.left + kPictureWidth / 2;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        const QRgb expected = !picture.Contains(x, y) ? backgroundRgb : x < middle ? kLeftHalf : kRightHalf;
        if (Near(shot.pixel(x, y), expected, expected == backgroundRgb ? 0 : 3)) continue;
        if (wrong++ == 0)
          first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + Hex(shot.pixel(x, y)) +
                  ", not " + Hex(expected);
      }
    }
    EXPECT_EQ(wrong, 0) << "the window area differs from background and picture, first at " << first;
    // Nothing of the show outside the window.
    for (const auto& [x, y] :
         {std::pair{area.left - 2, area.top + 80}, std::pair{area.right + 1, area.top + 80},
          std::pair{area.left + 120, area.bottom + 1}}) {
      EXPECT_NE(shot.pixel(x, y) & 0xFFFFFFu, backgroundRgb & 0xFFFFFFu) << "(" << x << ", " << y << ")";
    }
    const auto log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "start mode : Preview in small screen"), log.end());
    EXPECT_EQ(show->Stop(10s), 0);
    EXPECT_FALSE(zt::Exists(ProjectFolder()));
  }
};

// Each medium walks its own effect list; the media wrap around after the last. A SIGTERM
// ends the run like a close and the project folder goes with it.
TEST_F(ShowE2E, MediaFollowInOrderEachWithItsNextEffect) {
  Pack({{"a.png", "0;1;"}, {"b.png", "2;3;"}, {"c.png", "4;"}}, 1);
  auto show = Start({"/s"});
  ASSERT_TRUE(WaitForLog("Media name = ", 4, 60s)) << "the show did not come round to the first medium again";
  ASSERT_TRUE(WaitForLog("begin a transition show", 4));
  EXPECT_TRUE(zt::Exists(ProjectFolder() + "/setting.tmp"));
  EXPECT_EQ(show->Stop(10s), 0);

  const auto log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "start mode : Normal or Press Preview button!"), log.end());
  std::vector<std::string> walk;
  for (const std::string& m : log) {
    for (const char* prefix : {"Media name = ", "begin a transition show", "end a transition show"})
      if (m.rfind(prefix, 0) == 0) walk.push_back(m);
  }
  auto begin = [](int index) {
    return "begin a transition show , transition effect index = " + std::to_string(index) + " ";
  };
  const std::vector<std::string> expected = {"Media name = a.png", begin(0), "end a transition show",  //
                                             "Media name = b.png", begin(2), "end a transition show",  //
                                             "Media name = c.png", begin(4), "end a transition show",  //
                                             "Media name = a.png", begin(1)};
  ASSERT_GE(walk.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(walk.begin(), walk.begin() + expected.size()), expected);
  EXPECT_EQ(log.back(), "----------------------------End-------------------------------");
  EXPECT_FALSE(zt::Exists(ProjectFolder()));
}

// imageshowsize 0 keeps the picture's size and centres it on the solid background; the title
// caption is painted over the frame at the top.
TEST_F(ShowE2E, PictureSitsCentredOnTheSolidBackground) {
  Pack({{"a.png", "0;"}}, 30, true);
  auto show = Start({"/s"});
  ASSERT_TRUE(WaitForLog("end a transition show"));
  const int left = (kScreenWidth - kPictureWidth) / 2, top = (kScreenHeight - kPictureHeight) / 2;
  const int right = left + kPictureWidth, bottom = top + kPictureHeight, middle = left + kPictureWidth / 2;
  const QImage shot = ShotWhen([&](const QImage& s) {
    return Near(s.pixel(left + 1, top + 1), kLeftHalf) && Near(s.pixel(right - 2, bottom - 2), kRightHalf);
  });
  ASSERT_FALSE(shot.isNull());
  ASSERT_EQ(shot.size(), QSize(kScreenWidth, kScreenHeight));

  const std::vector<zt::Probe> probes = {// Inside, by each corner: the two halves where they belong.
                                         {left, top, kLeftHalf},
                                         {left, bottom - 1, kLeftHalf},
                                         {middle - 1, top, kLeftHalf},
                                         {middle, bottom - 1, kRightHalf},
                                         {right - 1, top, kRightHalf},
                                         {right - 1, bottom - 1, kRightHalf},
                                         // One pixel outside each edge.
                                         {left - 1, top + 50, kBackgroundRgb},
                                         {right, top + 50, kBackgroundRgb},
                                         {left + 50, top - 1, kBackgroundRgb},
                                         {right - 50, bottom, kBackgroundRgb},
                                         // The screen's corners.
                                         {0, 0, kBackgroundRgb},
                                         {kScreenWidth - 1, 0, kBackgroundRgb},
                                         {0, kScreenHeight - 1, kBackgroundRgb},
                                         {kScreenWidth - 1, kScreenHeight - 1, kBackgroundRgb}};
  zt::ExpectProbes(shot, probes, kBackgroundRgb);
  EXPECT_GT(zt::CaptionPixels(shot), 20) << "no title caption at the top of the frame";
  EXPECT_EQ(show->Stop(10s), 0);
}

// Under openbox too the pointer reaches the show. A move beyond the threshold in the first two
// seconds is seen but closes nothing; the same move afterwards ends the run.
TEST_F(ShowE2E, MouseMoveClosesOnlyAfterTheFirstTwoSeconds) {
  Pack({{"a.png", "0;"}}, 30);
  auto show = Start({"/s"});
  ASSERT_TRUE(WaitForLog("begin a transition show"));
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(Move(100, 100));
  ASSERT_TRUE(WaitForLog("Now 100 ,100", 1, 5s)) << "the show did not see the pointer move";
  // Back inside the threshold, so that nothing but the next move can close the run.
  ASSERT_TRUE(Move(5, 5));
  std::this_thread::sleep_until(started + 3s);
  EXPECT_TRUE(show->Running()) << "an early move ended the run";
  EXPECT_EQ(Count("Close Event"), 0);

  ASSERT_TRUE(Move(100, 100));
  EXPECT_EQ(show->Wait(15s), std::optional<int>(0)) << "the move did not end the run";
  const auto log = Log();
  EXPECT_EQ(Count("Close Event"), 1);
  EXPECT_NE(std::find(log.begin(), log.end(), "Close Event : WM_MOUSEMOVE_A"), log.end());
  EXPECT_FALSE(zt::Exists(ProjectFolder()));
}

// Only the close key closes when it is the one close event chosen; other characters do not.
TEST_F(ShowE2E, OnlyTheCloseKeyClosesWhenItAloneIsChosen) {
  CSaverSettings settings;
  settings.CloseOnAnyEvent = 0;
  settings.CloseOnMouseMove = 0;
  settings.CloseOnLeftClick = 0;
  settings.CloseOnRightClick = 0;
  settings.CloseOnDoubleClick = 0;
  settings.CloseOnKey = 1;
  settings.CloseKey = 'q';
  SaveUserSettings(settings);
  Pack({{"a.png", "0;"}}, 30);
  auto show = Start({"/s"});
  ASSERT_TRUE(WaitForLog("begin a transition show"));
  std::this_thread::sleep_for(3s);

  ASSERT_TRUE(Key("x"));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(show->Running()) << "a key other than the close key ended the run";
  EXPECT_EQ(Count("Close Event"), 0);

  ASSERT_TRUE(Key("q"));
  EXPECT_EQ(show->Wait(15s), std::optional<int>(0)) << "the close key did not end the run";
  const auto log = Log();
  EXPECT_EQ(Count("Close Event"), 1);
  EXPECT_NE(std::find(log.begin(), log.end(), "Close Event : WM_CHAR"), log.end());
  EXPECT_FALSE(zt::Exists(ProjectFolder()));
}

// The preview plays inside the other program's window, background and picture, and leaves
// the captions out.
TEST_F(ShowE2E, PreviewPlaysInsideTheForeignWindowWithoutCaptions) {
  Pack({{"a.png", "0;"}}, 30, true);
  ExpectPreviewOfFirstMedium();
}

// The cursor is hidden from the first frame of a full-screen run, before the mouse has moved
// at all; a run as a program leaves it shown.
TEST_F(ShowE2E, TheCursorIsHiddenFromTheFirstFrameOfAFullScreenRun) {
  Pack({{"a.png", "0;"}}, 30);
  ASSERT_EQ(zt::CursorVisible(display_), std::optional<bool>(true)) << "no cursor to begin with";
  auto show = Start({"/s"});
  ASSERT_TRUE(WaitForLog("begin a transition show"));
  // The first frame is on screen once the show covers the screen's corners.
  ShotWhen([](const QImage& s) { return Near(s.pixel(0, 0), kBackgroundRgb, 0); });
  EXPECT_EQ(zt::CursorVisible(display_), std::optional<bool>(false));
  EXPECT_EQ(Count("Previouse"), 0) << "the pointer moved";
  EXPECT_EQ(show->Stop(10s), 0);
  EXPECT_TRUE(zt::WaitFor([&] { return zt::CursorVisible(display_) == std::optional<bool>(true); }, 5s));

  saver_ = dir_.File("Saver.exe");
  Pack({{"a.png", "0;"}}, 30);
  auto program = Start({"/s"});
  ASSERT_TRUE(WaitForLog("start mode : run as an exe file"));
  ASSERT_TRUE(WaitForLog("begin a transition show", 2));
  ShotWhen([](const QImage& s) { return Near(s.pixel(kScreenWidth / 2, 5), kBackgroundRgb, 0); });
  EXPECT_EQ(zt::CursorVisible(display_), std::optional<bool>(true));
  EXPECT_EQ(program->Stop(10s), 0);
}

// A second full-screen run of the project ends at once and leaves the first one, and the
// folder it works in, alone.
TEST_F(ShowE2E, SecondRunEndsAtOnceAndTheFirstGoesOn) {
  Pack({{"a.png", "0;"}}, 1);
  auto first = Start({"/s"});
  ASSERT_TRUE(WaitForLog("begin a transition show"));

  auto second = Start({"/s"});
  EXPECT_EQ(second->Wait(20s), std::optional<int>(0)) << "the second run did not end by itself";
  EXPECT_EQ(Count("start mode : "), 1);
  EXPECT_EQ(Count("----------------------------End"), 1);
  EXPECT_TRUE(zt::Exists(ProjectFolder() + "/setting.tmp")) << "the second run took the first one's folder";

  const int shown = Count("begin a transition show");
  EXPECT_TRUE(WaitForLog("begin a transition show", shown + 1)) << "the first run stopped showing";
  EXPECT_TRUE(first->Running());
  EXPECT_EQ(first->Stop(10s), 0);
  EXPECT_FALSE(zt::Exists(ProjectFolder()));
}

// ---- Several monitors ----

// One X screen holding several monitors (RandR 1.5 monitors, defined by each test), as a
// laptop beside an external screen has it: the primary monitor need not lie at the root
// window's origin.
class MonitorsE2E : public ShowE2E {
 protected:
  static constexpr int kRootWidth = 2080;
  static constexpr int kRootHeight = 1080;

  static void SetUpTestSuite() {
    StartServer(std::to_string(kRootWidth) + "x" + std::to_string(kRootHeight) + "x24");
  }

  void UseMonitors(const std::vector<zt::XMonitor>& monitors) {
    ASSERT_TRUE(zt::SetMonitors(display_, monitors)) << "the X server took no RandR monitors";
  }

  // Pixels of `area` (root coordinates) that are pure black.
  static int BlackIn(const QImage& shot, const gfx::Rect& area) {
    int black = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) black += (shot.pixel(x, y) & 0xFFFFFFu) == 0;
    return black;
  }

  // The picture centred on `monitor`, its halves where they belong, on `background`.
  static bool ShowsPictureCentred(const QImage& shot, const gfx::Rect& monitor, QRgb background) {
    const int left = monitor.left + (monitor.Width() - kPictureWidth) / 2;
    const int top = monitor.top + (monitor.Height() - kPictureHeight) / 2;
    return Near(shot.pixel(left + 2, top + 2), kLeftHalf) &&
           Near(shot.pixel(left + kPictureWidth - 3, top + kPictureHeight - 3), kRightHalf) &&
           Near(shot.pixel(left - 2, top + 2), background, 0) &&
           Near(shot.pixel(left + kPictureWidth + 1, top + kPictureHeight - 3), background, 0) &&
           Near(shot.pixel(monitor.left, monitor.top), background, 0) &&
           Near(shot.pixel(monitor.right - 1, monitor.bottom - 1), background, 0);
  }
};

// Monitors 1 and 2 each show a picture centred on a background and nothing of them stays
// black, wherever they lie; a third monitor is not used by the screen modes and stays black.
TEST_F(MonitorsE2E, EachMonitorShowsAPictureWhereverItLies) {
  constexpr std::int64_t kSecondBackground = 0x00206040;
  const gfx::Rect laptop = gfx::Rect::FromSize(640, 0, 800, 600);
  const gfx::Rect external = gfx::Rect::FromSize(0, 0, 640, 480);
  struct Case {
    const char* name;
    std::vector<zt::XMonitor> monitors;  // the primary first
    int screenMode;
  };
  const Case cases[] = {
      {"primary right of the other", {{laptop, true}, {external, false}}, kDifferentImagesMode},
      {"clone, primary right of the other", {{laptop, true}, {external, false}}, kCloneImageMode},
      {"primary below a wider one",
       {{gfx::Rect::FromSize(0, 480, 800, 600), true}, {gfx::Rect::FromSize(0, 0, 1024, 480), false}},
       kDifferentImagesMode},
      {"three, primary in the middle",
       {{laptop, true},
        {gfx::Rect::FromSize(0, 60, 640, 480), false},
        {gfx::Rect::FromSize(1440, 0, 640, 1080), false}},
       kDifferentImagesMode},
  };
  Pack({{"a.png", "0;"}, {"b.png", "0;", kSecondBackground}}, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseMonitors(c.monitors);
    CSaverSettings settings;
    settings.ScreenMode = c.screenMode;
    SaveUserSettings(settings);
    zt::WriteText(dir_.File("zemra.log"), "");
    auto show = Start({"/s"});
    ASSERT_TRUE(WaitForLog("end a transition show"));
    const gfx::Rect first = c.monitors[0].rect, second = c.monitors[1].rect;
    // In "Different images" monitor 2 shows the medium after the current one.
    const QRgb secondBackground = c.screenMode == kCloneImageMode ? kBackgroundRgb : Rgb(kSecondBackground);
    const QImage shot = ShotWhen([&](const QImage& s) {
      return ShowsPictureCentred(s, first, kBackgroundRgb) &&
             ShowsPictureCentred(s, second, secondBackground);
    });
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(ShowsPictureCentred(shot, first, kBackgroundRgb)) << "monitor 1";
    EXPECT_TRUE(ShowsPictureCentred(shot, second, secondBackground)) << "monitor 2";
    EXPECT_EQ(BlackIn(shot, first), 0) << "monitor 1";
    EXPECT_EQ(BlackIn(shot, second), 0) << "monitor 2";
    if (c.monitors.size() > 2) {
      const gfx::Rect third = c.monitors[2].rect;
      EXPECT_EQ(BlackIn(shot, third), third.Width() * third.Height()) << "monitor 3";
    }
    EXPECT_EQ(show->Stop(10s), 0);
  }
}

// The preview plays in its small window alone: one frame of its own size with the first
// medium, however many monitors the desktop has. Its window id comes in hexadecimal here.
TEST_F(MonitorsE2E, APreviewComposesOneFrameOfItsOwnSize) {
  UseMonitors({{gfx::Rect::FromSize(640, 0, 800, 600), true}, {gfx::Rect::FromSize(0, 0, 640, 480), false}});
  Pack({{"a.png", "0;"}, {"b.png", "0;", 0x00206040}}, 30);
  ExpectPreviewOfFirstMedium(true);
}

// ---- Camera photos, on a 1080p screen

// A JPEG of `stored` with an EXIF APP1 segment right after the start of image whose one tag
// is the orientation, as a camera writes it.
std::vector<std::uint8_t> JpegWithOrientation(const QImage& stored, int orientation, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  stored.save(&buffer, "JPEG", quality);
  std::vector<std::uint8_t> jpeg(bytes.begin(), bytes.end());
  const std::vector<std::uint8_t> exif = {
      0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0,  // APP1, its length, the EXIF name
      'M',  'M',  0, 42, 0,   0,   0,   8,          // big-endian TIFF, first IFD at 8
      0,    1,                                      // one entry:
      0x01, 0x12, 0, 3,  0,   0,   0,   1,   0, std::uint8_t(orientation),
      0,    0,            // Orientation, SHORT
      0,    0,    0, 0};  // no next IFD
  jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
  return jpeg;
}

// A photo as heavy as a camera's: a colour ramp under fine grain.
QImage CameraPhoto(int width, int height, std::uint32_t seed) {
  QImage image(width, height, QImage::Format_RGB32);
  std::uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int grain = int(state >> 28) - 8;
      auto channel = [grain](int v) { return std::clamp(v + grain, 0, 255); };
      row[x] = qRgb(channel(x * 255 / width), channel(y * 255 / height), channel(int(seed * 70 % 256)));
    }
  }
  return image;
}

// The peak resident size of a running process, in kB; 0 when it cannot be read.
long PeakResidentKb(pid_t pid) {
  const std::string status = zt::ReadText("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("VmHWM:");
  return at == std::string::npos ? 0 : std::strtol(status.c_str() + at + 6, nullptr, 10);
}

class PhotosE2E : public ShowE2E {
 protected:
  static void SetUpTestSuite() { StartServer("1920x1080x24"); }

  static constexpr int kFitFrame = 1;  // imageshowsize: fitted into the frame
};

// A portrait photo stored on its side with the tag that turns it upright shows upright, and it
// is fitted by its upright size: 1200 x 2400 into 1920 x 1080 is 540 x 1080 in the middle.
TEST_F(PhotosE2E, APhotoTurnedByItsOrientationTagShowsUprightAndFitsByItsUprightSize) {
  QImage upright(1200, 2400, QImage::Format_RGB32);
  upright.fill(QColor(kLeftHalf));
  QPainter(&upright).fillRect(0, 1200, 1200, 1200, QColor(kRightHalf));
  // Orientation 6: the stored rows are turned a quarter anticlockwise; the viewer turns them back.
  const QImage stored = upright.transformed(QTransform().rotate(-90));
  ASSERT_EQ(stored.size(), QSize(2400, 1200));
  Pack({{"portrait.jpg", "", kBackground, JpegWithOrientation(stored, 6, 90)}}, 30, false, kFitFrame);
  auto show = Start({"/s"});
  ASSERT_TRUE(WaitForLog("end a transition show"));

  const int left = (1920 - 540) / 2, right = left + 540;
  const QImage shot = ShotWhen([&](const QImage& s) { return Near(s.pixel(960, 100), kLeftHalf, 12); });
  ASSERT_EQ(shot.size(), QSize(1920, 1080));
  const std::vector<zt::Probe> probes = {{960, 20, kLeftHalf},
                                         {left + 10, 500, kLeftHalf},
                                         {right - 10, 500, kLeftHalf},
                                         {960, 1060, kRightHalf},
                                         {left + 10, 580, kRightHalf},
                                         {right - 10, 580, kRightHalf},
                                         {left - 10, 540, kBackgroundRgb},
                                         {right + 10, 540, kBackgroundRgb},
                                         {100, 100, kBackgroundRgb},
                                         {1820, 980, kBackgroundRgb}};
  zt::ExpectProbes(shot, probes, kBackgroundRgb, 12);
  EXPECT_EQ(show->Stop(10s), 0);
}

// Three 24-megapixel photos at 1080p: the show's peak resident size stays under 120 MB once
// each has been decoded, composed and shown.
TEST_F(PhotosE2E, AShowOfThreeCameraPhotosStaysUnder120Megabytes) {
  std::vector<Medium> media;
  for (std::uint32_t i = 0; i < 3; ++i) {
    const std::string name = "photo" + std::to_string(i) + ".jpg";
    media.push_back({name, "0;", kBackground, JpegWithOrientation(CameraPhoto(6000, 4000, i + 1), 1, 92)});
    std::printf("[  photo   ] %s: %zu bytes\n", name.c_str(), media.back().picture.size());
  }
  Pack(media, 1, false, kFitFrame);
  media.clear();
  auto show = Start({"/s"});
  // Round to the first photo again: every photo has been on screen and the first one's
  // memory handed back.
  ASSERT_TRUE(WaitForLog("end a transition show", 4, 120s)) << "the show did not come round";
  const long peakKb = PeakResidentKb(show->Pid());
  std::printf("[  peak    ] %ld MB\n", peakKb / 1024);
  ASSERT_GT(peakKb, 0);
  EXPECT_LT(peakKb, 120 * 1024) << "peak resident size " << peakKb / 1024 << " MB";
  EXPECT_EQ(show->Stop(10s), 0);
}

}  // namespace
