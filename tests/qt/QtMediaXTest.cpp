// Video drawn into a window on a real X server (Xvfb): the picture lands in the panel's own
// window scaled to it, nowhere else, and Qt does not paint over it. The drawing side runs in
// a child process on the X11 platform; this process looks at the screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "e2e/XServer.h"
#include "gfx/Bitmap.h"
#include "platform/qt/QtMedia.h"
#include "platform/qt/QtWindowSystem.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using platform::qt::QtMediaSystem;
using platform::qt::QtWindowSystem;

constexpr const char* kProbeVariable = "ZEMRA_MEDIA_X_PROBE";
const gfx::Rect kForm = gfx::Rect::FromSize(0, 0, 400, 300);
const gfx::Rect kPanel = gfx::Rect::FromSize(50, 50, 100, 60);
constexpr gfx::Pixel kFormColour = 0x00404040;

// Four upright stripes of 80 pixels: red, green, blue, white.
bool MakeStripes(const std::string& out) {
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y";
  for (const char* colour : {"red", "lime", "blue", "white"})
    command += std::string(" -f lavfi -i color=c=") + colour + ":s=80x240:d=6";
  command += " -filter_complex hstack=inputs=4 -c:v libx264 -preset ultrafast -pix_fmt yuv420p " + out +
             " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

struct Rgb {
  int r, g, b;
};

Rgb At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return {qRed(p), qGreen(p), qBlue(p)};
}

bool Near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) < 60 && std::abs(a.g - b.g) < 60 && std::abs(a.b - b.b) < 60;
}

std::ostream& operator<<(std::ostream& out, Rgb c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

TEST(QtMediaXTest, VideoFillsThePanelWindowScaledAndQtLeavesItAlone) {
  zt::TempDir dir;
  const std::string clip = dir.File("stripes.mp4");
  ASSERT_TRUE(MakeStripes(clip));
  std::optional<zt::Spawned> server;
  const std::string display = zt::StartXvfb(server, "640x480x24");
  ASSERT_FALSE(display.empty());

  const std::string ready = dir.File("ready");
  zt::SpawnOptions options;
  options.display = display;
  options.env = {{kProbeVariable, clip + "\n" + ready}, {"QT_QPA_PLATFORM", "xcb"}};
  options.outputFile = dir.File("probe.log");
  zt::Spawned probe(
      {"/proc/self/exe", "--gtest_filter=QtMediaXProbe.DISABLED_Run", "--gtest_also_run_disabled_tests"},
      options);
  ASSERT_TRUE(zt::WaitFor([&] { return zt::Exists(ready) || !probe.Running(); }, 20s))
      << zt::ReadText(options.outputFile);
  ASSERT_TRUE(zt::Exists(ready)) << zt::ReadText(options.outputFile);
  const QImage screen = zt::Screenshot(display);
  ASSERT_FALSE(screen.isNull());
  probe.Stop(5s);

  // The picture is scaled to the panel: 25 pixels a stripe.
  const int y = kPanel.top + kPanel.Height() / 2;
  EXPECT_TRUE(Near(At(screen, kPanel.left + 12, y), {255, 0, 0})) << At(screen, kPanel.left + 12, y);
  EXPECT_TRUE(Near(At(screen, kPanel.left + 37, y), {0, 255, 0})) << At(screen, kPanel.left + 37, y);
  EXPECT_TRUE(Near(At(screen, kPanel.left + 62, y), {0, 0, 255})) << At(screen, kPanel.left + 62, y);
  EXPECT_TRUE(Near(At(screen, kPanel.left + 87, y), {255, 255, 255})) << At(screen, kPanel.left + 87, y);
  // Around the panel the form shows its own picture.
  for (const auto& [x, yy] :
       {std::pair{20, 20}, {kPanel.right + 10, y}, {kPanel.left + 12, kPanel.bottom + 10}})
    EXPECT_TRUE(Near(At(screen, x, yy), {0x40, 0x40, 0x40})) << x << "," << yy << " " << At(screen, x, yy);
}

// The child: a form with a panel, the clip played into the panel, then paused and the whole
// form repainted by Qt; the screen is read while it waits.
TEST(QtMediaXProbe, DISABLED_Run) {
  const char* job = std::getenv(kProbeVariable);
  ASSERT_NE(job, nullptr);
  const std::string text = job;
  const std::string clip = text.substr(0, text.find('\n'));
  const std::string ready = text.substr(text.find('\n') + 1);

  QtWindowSystem windows;
  QtMediaSystem media(windows);
  media.WaitWarm(5000);
  gfx::Bitmap surface(kForm.Width(), kForm.Height(), kFormColour);
  std::unique_ptr<platform::Window> form = windows.CreateWindow({});
  form->SetBounds(kForm);
  form->SetSurface(&surface);
  platform::WindowOptions child;
  child.parent = form.get();
  std::unique_ptr<platform::Window> panel = windows.CreateWindow(child);
  panel->SetBounds(kPanel);
  form->SetVisible(true);
  panel->SetVisible(true);

  std::unique_ptr<platform::MediaDevice> device = media.Open(clip, false);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->SetWindow(panel->Handle()));
  ASSERT_TRUE(device->SetDestination(gfx::Rect::FromSize(0, 0, kPanel.Width(), kPanel.Height())));
  ASSERT_TRUE(device->Play(0));
  const auto until = std::chrono::steady_clock::now() + 1500ms;
  while (std::chrono::steady_clock::now() < until) {
    QApplication::processEvents();
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(device->Pause());
  std::this_thread::sleep_for(200ms);
  form->Present(gfx::Rect::FromSize(0, 0, kForm.Width(), kForm.Height()));
  panel->Present(gfx::Rect::FromSize(0, 0, kPanel.Width(), kPanel.Height()));
  for (int i = 0; i < 30; ++i) {
    QApplication::processEvents();
    std::this_thread::sleep_for(10ms);
  }
  zt::WriteText(ready, "ready");
  const auto end = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < end) {
    QApplication::processEvents();
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace
