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

class QtMediaXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeStripes(clip_));
    display_ = zt::StartXvfb(server_, "640x480x24");
    ASSERT_FALSE(display_.empty());
  }

  // The probe below in a child process on the X server; `mode` picks its ending.
  std::unique_ptr<zt::Spawned> StartProbe(const std::string& mode) {
    zt::SpawnOptions options;
    options.display = display_;
    options.env = {{kProbeVariable, clip_ + "\n" + ready_ + "\n" + mode}, {"QT_QPA_PLATFORM", "xcb"}};
    options.outputFile = log_;
    return std::make_unique<zt::Spawned>(
        std::vector<std::string>{"/proc/self/exe", "--gtest_filter=QtMediaXProbe.DISABLED_Run",
                                 "--gtest_also_run_disabled_tests"},
        options);
  }

  zt::TempDir dir_;
  const std::string clip_ = dir_.File("stripes.mp4");
  const std::string ready_ = dir_.File("ready");
  const std::string log_ = dir_.File("probe.log");
  std::optional<zt::Spawned> server_;
  std::string display_;
};

TEST_F(QtMediaXTest, VideoFillsThePanelWindowScaledAndQtLeavesItAlone) {
  std::unique_ptr<zt::Spawned> probe = StartProbe("screen");
  ASSERT_TRUE(zt::WaitFor([&] { return zt::Exists(ready_) || !probe->Running(); }, 20s))
      << zt::ReadText(log_);
  ASSERT_TRUE(zt::Exists(ready_)) << zt::ReadText(log_);
  const QImage screen = zt::Screenshot(display_);
  ASSERT_FALSE(screen.isNull());
  probe->Stop(5s);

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

// The panel goes while the video plays into it; the device goes after it, as when a form
// closes without stopping its player first. The child ends normally.
TEST_F(QtMediaXTest, APanelDestroyedUnderAPlayingVideoEndsNothing) {
  std::unique_ptr<zt::Spawned> probe = StartProbe("destroy");
  const std::optional<int> code = probe->Wait(30s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0) << zt::ReadText(log_);
}

// The child: a form with a panel, the clip played into the panel, then paused and the whole
// form repainted by Qt; the screen is read while it waits.
TEST(QtMediaXProbe, DISABLED_Run) {
  const char* job = std::getenv(kProbeVariable);
  ASSERT_NE(job, nullptr);
  const std::string text = job;
  const auto first = text.find('\n'), second = text.find('\n', first + 1);
  const std::string clip = text.substr(0, first);
  const std::string ready = text.substr(first + 1, second - first - 1);
  const std::string mode = text.substr(second + 1);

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
  if (mode == "destroy") {
    panel.reset();
    const auto later = std::chrono::steady_clock::now() + 1000ms;
    while (std::chrono::steady_clock::now() < later) {
      QApplication::processEvents();
      std::this_thread::sleep_for(10ms);
    }
    device.reset();
    form.reset();
    return;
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
