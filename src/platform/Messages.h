#pragma once
// Window messages by their Windows numbers: backends translate native input into these, and
// the subsystems post and handle them as a Windows program would.

#include <cstdint>

namespace platform {

struct Message {
  std::uint32_t id = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr std::uint32_t WM_SETCURSOR = 0x0020;
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_NCACTIVATE = 0x0086;
inline constexpr std::uint32_t WM_HELP = 0x0053;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
// Nothing in the runtime handles it, but a real device produces it.
inline constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr std::uint32_t WM_USER = 0x0400;

inline constexpr std::uintptr_t SC_CLOSE = 0xF060;
inline constexpr std::uintptr_t SC_SCREENSAVE = 0xF140;

// Virtual-key codes the backends report in WM_KEYDOWN.
inline constexpr std::uintptr_t VK_RETURN = 0x0D;
inline constexpr std::uintptr_t VK_ESCAPE = 0x1B;
inline constexpr std::uintptr_t VK_F1 = 0x70;
inline constexpr std::uintptr_t VK_F4 = 0x73;

// Button and modifier bits of a mouse message's wParam.
inline constexpr std::uintptr_t MK_LBUTTON = 0x0001;
inline constexpr std::uintptr_t MK_RBUTTON = 0x0002;
inline constexpr std::uintptr_t MK_SHIFT = 0x0004;
inline constexpr std::uintptr_t MK_CONTROL = 0x0008;
inline constexpr std::uintptr_t MK_MBUTTON = 0x0010;

// Hit-test code in WM_SETCURSOR's lParam: the cursor is over the client area.
inline constexpr std::intptr_t HTCLIENT = 1;

// Bits of a key message's lParam above the repeat count and the scan code.
inline constexpr std::intptr_t kKeyAltDown = std::intptr_t(1) << 29;
inline constexpr std::intptr_t kKeyWasDown = std::intptr_t(1) << 30;
inline constexpr std::intptr_t kKeyReleased = std::intptr_t(1) << 31;

// The runtime's own messages between its forms.
inline constexpr std::uint32_t MSG_MEDIUM_DONE = WM_USER + 8;
inline constexpr std::uint32_t MSG_TRANSITION_DONE = WM_USER + 9;
inline constexpr std::uint32_t MSG_MUSIC_DONE = WM_USER + 10;
inline constexpr std::uint32_t MSG_MUSIC_PAUSE = WM_USER + 11;
inline constexpr std::uint32_t MSG_MUSIC_RESUME = WM_USER + 12;
inline constexpr std::uint32_t MSG_SOUND_DONE = WM_USER + 13;

// Mouse coordinates packed into lParam the Windows way.
constexpr std::intptr_t MakePointParam(std::int32_t x, std::int32_t y) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                    static_cast<std::uint32_t>(x & 0xFFFF));
}

// WM_SETCURSOR's lParam: the hit-test code low, the mouse message that moved the cursor high.
constexpr std::intptr_t SetCursorParam(std::intptr_t hitTest, std::uint32_t mouseMessage) {
  return hitTest | (static_cast<std::intptr_t>(mouseMessage) << 16);
}

}  // namespace platform
