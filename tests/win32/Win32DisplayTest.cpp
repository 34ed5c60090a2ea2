// The monitors, the virtual screen and snapshots of a real (Wine) desktop.

#include <gtest/gtest.h>

#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32Display.h"

namespace platform::win32 {
namespace {

TEST(Win32DisplayTest, MonitorsLieInTheVirtualScreenWithThePrimaryAtTheOrigin) {
  Win32Display display;
  const std::vector<gfx::Rect> monitors = display.Monitors();
  ASSERT_FALSE(monitors.empty());
  ASSERT_EQ(monitors.size(), std::size_t(GetSystemMetrics(SM_CMONITORS)));
  gfx::Rect all;
  bool primary = false;
  for (const gfx::Rect& monitor : monitors) {
    EXPECT_FALSE(monitor.IsEmpty());
    all = all.United(monitor);
    primary = primary ||
              (monitor.left == 0 && monitor.top == 0 && monitor.Width() == GetSystemMetrics(SM_CXSCREEN) &&
               monitor.Height() == GetSystemMetrics(SM_CYSCREEN));
  }
  EXPECT_TRUE(primary);
  EXPECT_EQ(display.VirtualScreen(), all);
}

TEST(Win32DisplayTest, CaptureReadsTheScreenAndBlacksOutWhatNoMonitorShows) {
  Win32Display display;
  // Paint a known colour straight onto a window of the desktop, then read it back.
  HWND window = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  constexpr COLORREF kOrange = RGB(255, 128, 0);
  bool shown = false;
  for (int i = 0; i < 1500 && !shown; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(kOrange);
    const RECT all{0, 0, 64, 64};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
    GdiFlush();
    shown = display.Capture(gfx::Rect{10, 10, 11, 11}).GetPixel(0, 0) == gfx::Pixel{0x00FF8000u};
    if (!shown) ::Sleep(10);
  }
  ASSERT_TRUE(shown);

  // Half of it lies left of every monitor.
  const gfx::Bitmap shot = display.Capture(gfx::Rect{-20, 5, 20, 15});
  ASSERT_EQ(shot.Width(), 40);
  ASSERT_EQ(shot.Height(), 10);
  EXPECT_EQ(shot.GetPixel(0, 0), 0u);
  EXPECT_EQ(shot.GetPixel(19, 9), 0u);
  EXPECT_EQ(shot.GetPixel(20, 0), 0x00FF8000u);
  EXPECT_EQ(shot.GetPixel(39, 9), 0x00FF8000u);
  DestroyWindow(window);

  EXPECT_TRUE(display.Capture(gfx::Rect{5, 5, 5, 20}).IsEmpty());
}

}  // namespace
}  // namespace platform::win32
