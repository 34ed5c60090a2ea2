/*
 * Keeps one process-wide table of monitor rectangles, filled from the display service, and answers
 * screen choices from it: GetScreenRect rebuilds the table on any non-zero choice, while
 * MonitorCount fills it only while it is empty. ComposesPerMonitor combines that count with the
 * start mode and the screen settings.
 */
#include "show/MonitorLayout.h"

#include <array>

#include "app/ScreensaverApp.h"
#include "gfx/Rect.h"
#include "platform/Services.h"

namespace {

struct MonitorTable {
  std::array<gfx::Rect, kMaxMonitors> rects{};
  int count = 0;
};

MonitorTable& Table() {
  static MonitorTable table;
  return table;
}

}  // namespace

void GetScreenRect(int index, std::int32_t& left, std::int32_t& top, std::int32_t& width,
                   std::int32_t& height) {
  platform::Display* display = platform::Current().display;
  if (display == nullptr) return;
  MonitorTable& table = Table();
  // Choice 0 reuses the table as it stands, and monitors past kMaxMonitors are dropped.
  if (index != 0) {
    table.count = 0;
    for (const gfx::Rect& monitor : display->Monitors()) {
      if (table.count == kMaxMonitors) break;
      table.rects[table.count++] = monitor;
    }
  }
  // With two monitors, for example, choice 3 falls back to the virtual screen just as choice 0
  // does.
  if (index < 1 || index > table.count) {
    const gfx::Rect virtualScreen = display->VirtualScreen();
    left = virtualScreen.left;
    top = virtualScreen.top;
    width = virtualScreen.Width();
    height = virtualScreen.Height();
    return;
  }
  // Choices are numbered from 1, so choice 2 reads the table's second entry.
  const gfx::Rect& monitor = table.rects[index - 1];
  left = monitor.left;
  top = monitor.top;
  width = monitor.Width();
  height = monitor.Height();
}

int MonitorCount() {
  if (Table().count == 0) {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    GetScreenRect(1, left, top, width, height);
  }
  return Table().count;
}

bool ComposesPerMonitor(TStartMode startMode, int showOnScreen, int screenMode) {
  // A window given by another program is one picture, whatever the monitors.
  if (startMode == smPreview || startMode == smHosted) return false;
  return showOnScreen == 0 && MonitorCount() >= 2 && screenMode != kCrossScreens;
}
