// The monitors, the virtual screen and snapshots of a real (Wine) desktop.

#include <gtest/gtest.h>

#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32Display.h"

namespace platform::win32 {
namespace {

// Checks Monitors against the system's own figures: as many rectangles as SM_CMONITORS, none of
// them empty, one of them the primary, and their union equal to VirtualScreen.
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
    // The primary is the monitor whose top-left corner is 0,0 and whose size matches SM_CXSCREEN
    // by SM_CYSCREEN.
    primary = primary ||
              (monitor.left == 0 && monitor.top == 0 && monitor.Width() == GetSystemMetrics(SM_CXSCREEN) &&
               monitor.Height() == GetSystemMetrics(SM_CYSCREEN));
  }
  EXPECT_TRUE(primary);
  EXPECT_EQ(display.VirtualScreen(), all);
}

TEST(Win32DisplayTest, CaptureReadsTheScreenAndBlacksOutWhatNoMonitorShows) {
  Win32Display display;
  // A window whose class paints it a known colour, so that every repaint keeps it; then read
  // it back.
  constexpr COLORREF kOrange = RGB(255, 128, 0);
  HBRUSH brush = CreateSolidBrush(kOrange);
  WNDCLASSW orange{};
  orange.lpfnWndProc = DefWindowProcW;
  orange.hInstance = GetModuleHandleW(nullptr);
  orange.hbrBackground = brush;
  orange.lpszClassName = L"ZemraOrangeTestWindow";
  RegisterClassW(&orange);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, orange.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  bool shown = false;
  // The window reaches the screen asynchronously, so this polls up to 1500 times, 10 ms apart.
  // Each pass dispatches pending messages, forces a repaint, flushes GDI's batched calls and then
  // reads one pixel.
  for (int i = 0; i < 1500 && !shown; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    GdiFlush();
    // Rectangles are left, top, right, bottom, so this is the single pixel at 10,10 inside the 64
    // x 64 window; RGB(255, 128, 0) reads back as 0x00FF8000.
    shown = display.Capture(gfx::Rect{10, 10, 11, 11}).GetPixel(0, 0) == gfx::Pixel{0x00FF8000u};
    if (!shown) ::Sleep(10);
  }
  ASSERT_TRUE(shown);

  // Half of it lies left of every monitor.
  const gfx::Bitmap shot = display.Capture(gfx::Rect{-20, 5, 20, 15});
  // From x = -20 to 20 is 40 columns. Columns 0 to 19 cover x = -20..-1 and must read 0, and
  // columns 20 to 39 cover the orange window's x = 0..19.
  ASSERT_EQ(shot.Width(), 40);
  ASSERT_EQ(shot.Height(), 10);
  EXPECT_EQ(shot.GetPixel(0, 0), 0u);
  EXPECT_EQ(shot.GetPixel(19, 9), 0u);
  EXPECT_EQ(shot.GetPixel(20, 0), 0x00FF8000u);
  EXPECT_EQ(shot.GetPixel(39, 9), 0x00FF8000u);
  DestroyWindow(window);
  UnregisterClassW(orange.lpszClassName, GetModuleHandleW(nullptr));
  DeleteObject(brush);

  // Left equal to right makes the width zero, so the capture is empty.
  EXPECT_TRUE(display.Capture(gfx::Rect{5, 5, 5, 20}).IsEmpty());
}

}  // namespace
}  // namespace platform::win32
