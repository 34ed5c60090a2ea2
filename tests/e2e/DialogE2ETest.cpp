// The settings dialog as a user meets it: the real binary on a packed project, on a private X
// server under openbox, opened by the configure command line or from the popup menu of a run
// as a program, clicked and keyed with xdotool, judged by its window, the screen and the
// settings file.

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QImage>
#include <QPainter>
#include <QSet>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/Process.h"
#include "e2e/ShowHarness.h"

namespace {

using namespace std::chrono_literals;

const char* const kId = "{7B8C9D0E-1F2A-4B3C-8D4E-5F6A7B8C9D0E}";
const char* const kTitle = "Harbour - Screensaver Settings";
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kClientWidth = 512;
constexpr int kClientHeight = 354;
const QRgb kShowBackground = qRgb(0x20, 0x40, 0x80);  // 0x00804020 as stored

std::vector<std::uint8_t> Png(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  return zt::PngBytes(image);
}

using zt::Near;

class DialogE2E : public zt::ShowHarness {
 protected:
  DialogE2E() : ShowHarness(kId, {"/usr/bin/xdotool"}) {}

  static void SetUpTestSuite() {
    StartServer(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24");
  }

  void TearDown() override {
    ShowHarness::TearDown();
    if (!HasFailure()) return;
    std::printf("zemra logged:\n");
    for (const std::string& line : Log()) std::printf("  %s\n", line.c_str());
  }

  // A project of one picture on a solid background, with the publisher's details.
  void Pack(const std::string& name, int showInterval = 1) {
    saver_ = dir_.File(name);
    pack::Project project;
    project.projectId = kId;
    project.project = {{"projectname", std::string("Harbour")},
                       {"showinterval", std::int64_t{showInterval}},
                       {"imageshowsize", std::int64_t{0}},
                       {"hasimagemedia", std::int64_t{1}},
                       {"needauthorinfo", std::int64_t{1}},
                       {"authorname", std::string("Lumbrek Studio")},
                       {"authorwebsite", std::string("https://example.com/harbour")}};
    // The banner comes from the container, as a builder packs it.
    const int banner = project.AddBlob(Png(151, 313, QColor(30, 70, 150)));
    project.project.emplace_back("needpicture", std::int64_t{1});
    project.project.emplace_back("bincludepicturefile", std::int64_t{1});
    project.project.emplace_back("banner", std::int64_t{banner});
    project.project.emplace_back("dialogpicture", std::string("banner.png"));
    const int blob = project.AddBlob(Png(120, 80, QColor(200, 40, 40)));
    project.tables["media"].push_back({{"name", std::string("a.png")}, {"media", std::int64_t{blob}}});
    project.tables["setting"].push_back({{"filename", std::string("a.png")},
                                         {"mediatype", std::int64_t{0}},
                                         {"effect", std::string("0;")},
                                         {"RandomInEffect", std::int64_t{0}},
                                         {"bgsolid", std::int64_t{1}},
                                         {"solidcolor", std::int64_t{0x00804020}}});
    pack::WriteScreenSaver(ZEMRA_BINARY, project, saver_);
  }

  CSaverSettings StoredSettings() {
    CSaverSettings settings;
    WithStore([&] {
      settings.SetKey(kId);
      settings.Load();
    });
    return settings;
  }

  std::string Xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return zt::RunProcess(argv, {{"DISPLAY", display_}}, 20).output;
  }

  // The dialog's window, once it is mapped; 0 when none came.
  std::string FindDialog() const {
    std::string id;
    zt::WaitFor(
        [&] {
          std::istringstream found(
              Xdotool({"search", "--onlyvisible", "--name", std::string("^") + kTitle + "$"}));
          found >> id;
          return !id.empty();
        },
        30s);
    return id;
  }

  // Where the window lies on the screen and its size, without the window manager's frame
  // (asked of the server: xdotool counts the frame's title bar twice).
  gfx::Rect Geometry(const std::string& window) const {
    const xcb_window_t id = static_cast<xcb_window_t>(std::stoul(window));
    xcb_connection_t* connection = xcb_connect(display_.c_str(), nullptr);
    gfx::Rect rect;
    if (xcb_connection_has_error(connection) == 0) {
      const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
      xcb_get_geometry_reply_t* geometry =
          xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
      xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
          connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
      if (geometry != nullptr && origin != nullptr)
        rect = gfx::Rect::FromSize(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
      std::free(geometry);
      std::free(origin);
    }
    xcb_disconnect(connection);
    return rect;
  }

  bool Visible(const std::string& window) const {
    return !Xdotool({"search", "--onlyvisible", "--name", std::string("^") + kTitle + "$"}).empty() &&
           Xdotool({"getwindowname", window}).find(kTitle) != std::string::npos;
  }

  // A point of the client area (below the menu bar) on the screen.
  void Click(const gfx::Rect& window, int x, int y) const {
    const int menuHeight = window.Height() - kClientHeight;
    Xdotool({"mousemove", std::to_string(window.left + x), std::to_string(window.top + menuHeight + y),
             "click", "1"});
  }

  bool WaitForLog(const std::string& prefix, int count = 1, std::chrono::milliseconds limit = 30s) const {
    return ShowHarness::WaitForLog(prefix, count, limit);
  }

  // The dialog as it shows on the screen. The picture stays beside the runtime in the build
  // folder, for a person to read its labels.
  QImage ShotOf(const gfx::Rect& window, const std::string& name) const {
    const QImage shot = zt::Screenshot(display_);
    if (shot.isNull()) return shot;
    const QImage dialog = shot.copy(window.left, window.top, window.Width(), window.Height());
    const std::filesystem::path folder = std::filesystem::path(ZEMRA_BINARY).parent_path();
    dialog.save(QString::fromStdString((folder / ("e2e-" + name)).string()));
    return dialog;
  }

  static int Colours(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
    return seen.size();
  }
};

// OK in the designed place: the buttons sit at the right of the strip below the pages.
constexpr int kOkX = kClientWidth - 168 + 37;
constexpr int kCancelX = kClientWidth - 85 + 37;
constexpr int kButtonY = kClientHeight - 41 + 8 + 12;

TEST_F(DialogE2E, ConfigureShowsTheDialogAndOkStoresTheSettings) {
  Pack("Harbour.scr");
  CSaverSettings chosen;
  chosen.Threshold = 42;
  chosen.MusicOn = 0;
  chosen.UseOwnEffects = 1;
  chosen.TransitionEffects = "1;2;";
  chosen.EffectSpeed = 25;
  SaveUserSettings(chosen);

  auto run = Start({"/c"});
  const std::string window = FindDialog();
  ASSERT_FALSE(window.empty()) << "no window titled \"" << kTitle << "\"";
  const gfx::Rect geometry = Geometry(window);
  EXPECT_EQ(geometry.Width(), kClientWidth);
  EXPECT_GT(geometry.Height(), kClientHeight) << "no room for the menu bar";
  EXPECT_LT(geometry.Height(), kClientHeight + 40);
  // Centred on the screen.
  EXPECT_NEAR(geometry.left + geometry.Width() / 2, kScreenWidth / 2, 2);

  // What the user sees: the form drawn, no black or empty window (a person reads the labels
  // on the picture kept in the build folder).
  QImage dialog;
  zt::WaitFor(
      [&] {
        dialog = ShotOf(geometry, "settings.png");
        return !dialog.isNull() && Colours(dialog) > 20;
      },
      10s);
  ASSERT_FALSE(dialog.isNull());
  EXPECT_GT(Colours(dialog), 20) << "the dialog shows nothing readable";
  EXPECT_TRUE(run->Running());

  Click(geometry, kOkX, kButtonY);
  EXPECT_EQ(run->Wait(20s), std::optional<int>(0)) << "OK did not close the dialog";
  const CSaverSettings stored = StoredSettings();
  // What was loaded into the controls came back, and the speed the dialog always stores as 0.
  EXPECT_EQ(stored.Threshold, 42);
  EXPECT_EQ(stored.MusicOn, 0);
  EXPECT_EQ(stored.UseOwnEffects, 1);
  EXPECT_EQ(stored.TransitionEffects, "1;2;");
  EXPECT_EQ(stored.EffectSpeed, 0);
  EXPECT_EQ(Count("Show configuration dialog."), 1);
  EXPECT_EQ(Count("Exit configuration dialog."), 1);
  EXPECT_FALSE(zt::Exists(dir_.File("run/zemra/") + kId));
}

TEST_F(DialogE2E, CancelAndEscapeCloseTheDialogAndStoreNothing) {
  Pack("Harbour.scr");
  CSaverSettings chosen;
  chosen.EffectSpeed = 25;
  SaveUserSettings(chosen);
  for (const bool escape : {false, true}) {
    auto run = Start({"/c"});
    const std::string window = FindDialog();
    ASSERT_FALSE(window.empty());
    if (escape) {
      Xdotool({"windowactivate", "--sync", window});
      Xdotool({"key", "--window", window, "Escape"});
    } else {
      Click(Geometry(window), kCancelX, kButtonY);
    }
    EXPECT_EQ(run->Wait(20s), std::optional<int>(0)) << (escape ? "Escape" : "Cancel") << " did not close it";
    EXPECT_EQ(StoredSettings().EffectSpeed, 25) << "something was stored";
  }
}

// Run as a program, the popup menu's "Settings" opens the dialog over the show; when it
// closes the show is back on the screen and goes on.
TEST_F(DialogE2E, RunAsProgramOpensTheDialogFromThePopupMenuAndTheShowGoesOn) {
  // Each new picture brings the show to the front, over a menu that is still open: the
  // pictures change slowly enough for the menu to be used in between.
  Pack("Harbour.exe", 4);
  auto run = Start({});
  ASSERT_TRUE(WaitForLog("start mode : run as an exe file"));
  ASSERT_TRUE(WaitForLog("end a transition show"));
  const int centreX = kScreenWidth / 2, centreY = kScreenHeight / 2;
  // A point of the show's background away from the picture.
  const int probeX = 20, probeY = kScreenHeight / 2;
  ASSERT_TRUE(zt::WaitFor(
      [&] { return Near(zt::Screenshot(display_).pixel(probeX, probeY), kShowBackground, 0); }, 15s));

  // The right click opens the menu at the pointer, over the picture in the middle. It is
  // made just after a picture came, so that no new one covers the menu meanwhile; a menu that
  // did not show is closed with Escape and tried again.
  const QRgb picture = qRgb(200, 40, 40);
  bool menuOpen = false;
  for (int attempt = 0; attempt < 3 && !menuOpen; ++attempt) {
    ASSERT_TRUE(WaitForLog("end a transition show", Count("end a transition show") + 1));
    Xdotool({"mousemove", std::to_string(centreX), std::to_string(centreY), "click", "3"});
    menuOpen = zt::WaitFor(
        [&] { return !Near(zt::Screenshot(display_).pixel(centreX + 30, centreY + 5), picture); }, 3s);
    if (!menuOpen) Xdotool({"key", "Escape"});
  }
  ASSERT_TRUE(menuOpen) << "no popup menu";
  // Its first item.
  Xdotool({"mousemove", std::to_string(centreX + 20), std::to_string(centreY + 10), "click", "1"});
  const std::string window = FindDialog();
  ASSERT_FALSE(window.empty()) << "\"Settings\" opened no dialog";
  const gfx::Rect geometry = Geometry(window);
  ASSERT_TRUE(zt::WaitFor([&] { return Colours(ShotOf(geometry, "settings-over-show.png")) > 20; }, 10s));
  // The dialog lies above the show.
  const QImage over = zt::Screenshot(display_);
  EXPECT_FALSE(
      Near(over.pixel(geometry.left + geometry.Width() / 2, geometry.bottom - 10), kShowBackground, 0));
  const int shown = Count("end a transition show");

  Click(geometry, kCancelX, kButtonY);
  ASSERT_TRUE(zt::WaitFor([&] { return !Visible(window); }, 10s)) << "Cancel did not close the dialog";
  EXPECT_TRUE(run->Running());
  // Where the dialog was, the show is back, and it goes on to the next picture.
  EXPECT_TRUE(zt::WaitFor(
      [&] {
        const QImage shot = zt::Screenshot(display_);
        return Near(shot.pixel(geometry.left + 5, geometry.bottom - 5), kShowBackground, 0) &&
               Near(shot.pixel(probeX, probeY), kShowBackground, 0);
      },
      10s));
  EXPECT_TRUE(WaitForLog("end a transition show", shown + 1)) << "the show did not go on";
  EXPECT_EQ(Count("Exit configuration dialog."), 1);
  EXPECT_EQ(run->Stop(10s), 0);
}

}  // namespace
