// Plays one video through the media device the way the video form does (a form, a panel of
// the video's size, the end found by a poll once a second), for the media benchmark, which
// measures this process. With "--opens N" it only opens the file N times and prints how long
// each open took, in milliseconds, one a line; with "--idle" it only makes the windows of a
// full-HD video, for a second, and touches no media.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "gfx/Bitmap.h"
#include "platform/qt/QtMedia.h"
#include "platform/qt/QtWindowSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

int Opens(platform::qt::QtMediaSystem& media, const std::string& file, int count) {
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    std::unique_ptr<platform::MediaDevice> device = media.Open(file, false);
    const auto ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!device) return 1;
    std::printf("%.1f\n", ms);
    QApplication::processEvents();
  }
  return 0;
}

// With `idle`, only the windows, for a second: what Qt costs without any media.
int Play(platform::qt::QtWindowSystem& windows, platform::qt::QtMediaSystem& media, const std::string& file,
         bool idle) {
  std::unique_ptr<platform::MediaDevice> device = idle ? nullptr : media.Open(file, false);
  if (!device && !idle) return 1;
  const gfx::Rect size = device ? device->Destination().value_or(gfx::Rect{}) : gfx::Rect{0, 0, 1920, 1080};
  gfx::Bitmap surface(size.Width(), size.Height());
  std::unique_ptr<platform::Window> form = windows.CreateWindow({});
  form->SetBounds(size);
  form->SetSurface(&surface);
  platform::WindowOptions child;
  child.parent = form.get();
  std::unique_ptr<platform::Window> panel = windows.CreateWindow(child);
  panel->SetBounds(size);
  form->SetVisible(true);
  panel->SetVisible(true);
  if (idle) {
    const auto end = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < end) {
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
  if (!device->SetWindow(panel->Handle()) || !device->SetDestination(size) || !device->Play(0)) return 1;
  auto nextPoll = Clock::now() + std::chrono::seconds(1);
  for (;;) {
    QApplication::processEvents();
    if (Clock::now() >= nextPoll) {
      nextPoll += std::chrono::seconds(1);
      if (*device->Position() >= *device->Length()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [--opens N | --idle]\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  platform::qt::QtWindowSystem windows;
  platform::qt::QtMediaSystem media(windows);
  const std::string file = argv[1];
  const bool idle = argc >= 3 && std::string(argv[2]) == "--idle";
  // As in a show, the warm-up runs while the show starts, before the first video.
  if (!idle) media.WaitWarm(10000);
  if (argc >= 4 && std::string(argv[2]) == "--opens") return Opens(media, file, std::atoi(argv[3]));
  return Play(windows, media, file, idle);
}
