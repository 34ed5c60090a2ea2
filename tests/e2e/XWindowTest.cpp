// The window system on a real X server under a window manager. The test starts Xvfb and
// openbox, makes a plain window as "the other program" (the preview's host), then runs itself
// again on that display, where the Qt application is an X11 one: there the full-screen window
// must get the keys and clicks while the other window holds the focus, and the preview must
// live and paint inside the other window.

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/Process.h"
#include "e2e/XServer.h"
#include "gfx/Bitmap.h"
#include "gfx/Region.h"
#include "platform/qt/QtWindowSystem.h"

namespace {

using namespace std::chrono_literals;
using platform::Message;
using platform::qt::QtWindowSystem;
using zt::Xdotool;

const char* const kChildVariable = "ZEMRA_XWINDOW_CHILD";
const char* const kForeignVariable = "ZEMRA_XWINDOW_FOREIGN";

// ---- on the display ---------------------------------------------------------------------

xcb_connection_t* Connection() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t ParentOf(xcb_window_t window) {
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), window), nullptr);
  const xcb_window_t parent = tree != nullptr ? tree->parent : 0;
  std::free(tree);
  return parent;
}

xcb_window_t Focus() {
  xcb_get_input_focus_reply_t* focus =
      xcb_get_input_focus_reply(Connection(), xcb_get_input_focus(Connection()), nullptr);
  const xcb_window_t window = focus != nullptr ? focus->focus : 0;
  std::free(focus);
  return window;
}

bool Pump(QtWindowSystem& ws, const std::function<bool()>& ready) {
  return zt::WaitFor(
      [&] {
        ws.ProcessMessages();
        return ready();
      },
      10s);
}

void RunOnDisplay() {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  const std::string display = std::getenv("DISPLAY");
  const auto foreign = static_cast<std::uint32_t>(std::stoul(std::getenv(kForeignVariable), nullptr, 0));
  QtWindowSystem ws;

  // The other program's window, as the screen has it.
  const gfx::Rect host = ws.ForeignWindowRect(foreign);
  EXPECT_EQ(host.Width(), 200);
  EXPECT_EQ(host.Height(), 150);
  EXPECT_TRUE(gfx::Rect::FromSize(0, 0, 640, 480).Contains(host));
  EXPECT_TRUE(ws.ForeignWindowRect(0x3ffffff0).IsEmpty());

  // The preview becomes its child and paints inside it.
  platform::WindowOptions previewOptions;
  previewOptions.foreignParent = foreign;
  auto preview = ws.CreateWindow(previewOptions);
  gfx::Bitmap green(200, 150, gfx::MakePixel(0, 200, 0));
  preview->SetSurface(&green);
  preview->SetBounds(gfx::Rect::FromSize(0, 0, 200, 150));
  preview->SetVisible(true);
  const auto previewId = static_cast<xcb_window_t>(QtWindowSystem::WidgetOf(*preview)->winId());
  EXPECT_TRUE(Pump(ws, [&] { return ParentOf(previewId) == foreign; }));
  const bool painted = Pump(ws, [&] {
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, host.left + 100, host.top + 75, 1, 1).toImage();
    return !shot.isNull() && gfx::SameRgb(shot.pixel(0, 0), gfx::MakePixel(0, 200, 0));
  });
  EXPECT_TRUE(painted) << "the preview's pixels are not on the screen";

  // The full-screen window stays out of the window manager's hands, where we put it.
  auto full = ws.CreateWindow({});
  std::vector<Message> seen;
  full->InstallFilter([&seen](const Message& m) -> std::optional<std::intptr_t> {
    seen.push_back(m);
    return std::nullopt;
  });
  const gfx::Rect bounds = gfx::Rect::FromSize(320, 240, 320, 240);
  full->SetBounds(bounds);
  full->SetFullScreen(true);
  full->SetVisible(true);
  const auto fullId = static_cast<xcb_window_t>(QtWindowSystem::WidgetOf(*full)->winId());
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
  EXPECT_TRUE(Pump(ws, [&] { return ws.ForeignWindowRect(fullId) == bounds; }));
  EXPECT_EQ(ParentOf(fullId), root);

  // A present reaches the screen at once, without waiting for a paint, and only its area.
  auto screenAt = [](int x, int y) {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage();
    return shot.isNull() ? 0u : shot.pixel(0, 0) & 0xFFFFFFu;
  };
  const gfx::Pixel blue = gfx::MakePixel(0, 0, 200), red = gfx::MakePixel(200, 0, 0);
  gfx::Bitmap frame(320, 240, blue);
  full->SetSurface(&frame);
  EXPECT_TRUE(Pump(ws, [&] { return screenAt(330, 250) == blue; }));
  frame.Fill(red);
  full->Present(gfx::Rect::FromSize(100, 50, 40, 30));
  EXPECT_EQ(screenAt(320 + 100, 240 + 50), red);
  EXPECT_EQ(screenAt(320 + 139, 240 + 79), red);
  EXPECT_EQ(screenAt(320 + 140, 240 + 50), blue);
  EXPECT_EQ(screenAt(320 + 99, 240 + 79), blue);
  const gfx::Rect corners[] = {gfx::Rect::FromSize(0, 0, 10, 10), gfx::Rect::FromSize(300, 220, 20, 20)};
  full->Present(gfx::Region::FromRects(corners));
  EXPECT_EQ(screenAt(320, 240), red);
  EXPECT_EQ(screenAt(320 + 319, 240 + 239), red);
  EXPECT_EQ(screenAt(320 + 150, 240 + 150), blue);

  // The other window has the focus again, yet the keys and clicks come to us.
  EXPECT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(foreign)}, display));
  ws.ProcessMessages();
  EXPECT_EQ(Focus(), foreign);
  auto saw = [&seen](std::uint32_t id, std::uintptr_t wParam) {
    for (const Message& m : seen) {
      if (m.id == id && (wParam == 0 || m.wParam == wParam)) return true;
    }
    return false;
  };
  EXPECT_TRUE(Xdotool({"key", "a"}, display));
  EXPECT_TRUE(Pump(ws, [&] { return saw(platform::WM_CHAR, 'a'); })) << "the keyboard went elsewhere";
  EXPECT_TRUE(Xdotool({"mousemove", "100", "100", "click", "1"}, display));
  EXPECT_TRUE(Pump(ws, [&] { return saw(platform::WM_LBUTTONDOWN, 0); })) << "the mouse went elsewhere";
}

TEST(XWindow, FullScreenTakesTheInputAndThePreviewLivesInTheForeignWindow) {
  if (std::getenv(kChildVariable) != nullptr) {
    RunOnDisplay();
    return;
  }
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  for (const char* tool : {"/usr/bin/openbox", "/usr/bin/xdotool"}) {
    ASSERT_EQ(access(tool, X_OK), 0) << tool << " is missing (scripts/setup installs it)";
  }

  std::optional<zt::Spawned> server;
  const std::string display = zt::StartXvfb(server);
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  zt::ForeignWindow host(display, gfx::Rect::FromSize(30, 40, 200, 150));
  ASSERT_TRUE(host.Connected());
  std::optional<zt::Spawned> manager;
  ASSERT_TRUE(zt::StartOpenbox(manager, display)) << "openbox did not take over the display";
  ASSERT_TRUE(host.ShowAndWait(20s)) << "the window manager did not show the window";
  const std::string id = std::to_string(host.Id());

  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  zt::ProcessResult run = zt::RunProcess(
      {self, filter},
      {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}, {kChildVariable, "1"}, {kForeignVariable, id}}, 120);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

}  // namespace
