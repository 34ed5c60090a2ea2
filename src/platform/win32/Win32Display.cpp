/*
 * Lists the monitors and the virtual screen, and captures a screen rectangle into a 32-bit
 * top-down bitmap. Capture draws into a memory bitmap compatible with the screen, copies each
 * monitor's share of the rectangle separately, then reads the pixels out with GetDIBits.
 */
#include "platform/win32/Win32Display.h"

#include "platform/win32/Win32Api.h"

namespace platform::win32 {

namespace {

// Callback for EnumDisplayMonitors: `data` is the vector Monitors passes; a monitor whose info
// cannot be read is skipped, and TRUE keeps the enumeration going.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& r = info.rcMonitor;
    reinterpret_cast<std::vector<gfx::Rect>*>(data)->push_back({r.left, r.top, r.right, r.bottom});
  }
  return TRUE;
}

}  // namespace

std::vector<gfx::Rect> Win32Display::Monitors() {
  std::vector<gfx::Rect> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

gfx::Rect Win32Display::VirtualScreen() {
  return gfx::Rect::FromSize(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                             GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

gfx::Bitmap Win32Display::Capture(const gfx::Rect& rect) {
  if (rect.IsEmpty()) return {};
  gfx::Bitmap shot(rect.Width(), rect.Height());
  HDC screen = GetDC(nullptr);
  // Without a screen DC the bitmap returns unfilled and unmasked.
  if (screen == nullptr) return shot;
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = memory != nullptr ? CreateCompatibleBitmap(screen, rect.Width(), rect.Height()) : nullptr;
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    PatBlt(memory, 0, 0, rect.Width(), rect.Height(), BLACKNESS);
    // Monitor by monitor: what lies between them stays black.
    for (const gfx::Rect& monitor : Monitors()) {
      // Example: rect (0,0)-(100,100) and monitor (50,-20)-(200,80) give part (50,0)-(100,80),
      // copied to (50,0) in the bitmap.
      const gfx::Rect part = monitor.Intersected(rect);
      if (part.IsEmpty()) continue;
      BitBlt(memory, part.left - rect.left, part.top - rect.top, part.Width(), part.Height(), screen, part.left,
             part.top, SRCCOPY | CAPTUREBLT);
    }
    // GetDIBits needs the bitmap deselected from any DC before it reads it.
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = rect.Width();
    info.bmiHeader.biHeight = -rect.Height();  // top-down, the bitmap's own layout
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (GetDIBits(memory, bitmap, 0, UINT(rect.Height()), shot.Bits(), &info, DIB_RGB_COLORS) == 0)
      shot.Fill(gfx::kBlack);
    DeleteObject(bitmap);
  }
  if (memory != nullptr) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // The fourth byte is unused; a screen may leave anything there.
  for (std::int32_t y = 0; y < shot.Height(); ++y) {
    gfx::Pixel* row = shot.Row(y);
    for (std::int32_t x = 0; x < shot.Width(); ++x) row[x] &= gfx::kRgbMask;
  }
  return shot;
}

}  // namespace platform::win32
