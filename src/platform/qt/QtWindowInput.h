#pragma once
// Qt's keys, buttons and modifiers in the terms of the Windows messages: virtual-key codes,
// the key-state flags of mouse messages and the bit fields of a key message's lParam.

#include <QtCore/qnamespace.h>

#include <cstdint>

#include "platform/Messages.h"

namespace platform::qt {

inline constexpr std::uintptr_t kVkBack = 0x08;
inline constexpr std::uintptr_t kVkTab = 0x09;
inline constexpr std::uintptr_t kVkShift = 0x10;
inline constexpr std::uintptr_t kVkControl = 0x11;
inline constexpr std::uintptr_t kVkMenu = 0x12;  // Alt
inline constexpr std::uintptr_t kVkSpace = 0x20;
inline constexpr std::uintptr_t kVkLeft = 0x25;
inline constexpr std::uintptr_t kVkUp = 0x26;
inline constexpr std::uintptr_t kVkRight = 0x27;
inline constexpr std::uintptr_t kVkDown = 0x28;
inline constexpr std::uintptr_t kVkDelete = 0x2E;
inline constexpr std::uintptr_t kVkNumpad0 = 0x60;

// Keys whose code is not their own Qt number, as a US keyboard reports them; shifted
// symbols give the code of the key they sit on.
struct KeyCode {
  int key;
  std::uintptr_t vk;
};
inline constexpr KeyCode kKeyCodes[] = {
    {Qt::Key_Backspace, kVkBack}, {Qt::Key_Tab, kVkTab},
    {Qt::Key_Backtab, kVkTab},    {Qt::Key_Clear, 0x0C},
    {Qt::Key_Return, VK_RETURN},  {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, kVkShift},    {Qt::Key_Control, kVkControl},
    {Qt::Key_Alt, kVkMenu},       {Qt::Key_AltGr, kVkMenu},
    {Qt::Key_Pause, 0x13},        {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Escape, VK_ESCAPE},  {Qt::Key_Space, kVkSpace},
    {Qt::Key_PageUp, 0x21},       {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},          {Qt::Key_Home, 0x24},
    {Qt::Key_Left, kVkLeft},      {Qt::Key_Up, kVkUp},
    {Qt::Key_Right, kVkRight},    {Qt::Key_Down, kVkDown},
    {Qt::Key_Print, 0x2C},        {Qt::Key_SysReq, 0x2C},
    {Qt::Key_Insert, 0x2D},       {Qt::Key_Delete, kVkDelete},
    {Qt::Key_Help, 0x2F},         {Qt::Key_Meta, 0x5B},
    {Qt::Key_Menu, 0x5D},         {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91},   {Qt::Key_ParenRight, '0'},
    {Qt::Key_Exclam, '1'},        {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},       {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},     {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},     {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Colon, 0xBA},        {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},         {Qt::Key_Comma, 0xBC},
    {Qt::Key_Less, 0xBC},         {Qt::Key_Minus, 0xBD},
    {Qt::Key_Underscore, 0xBD},   {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},      {Qt::Key_Slash, 0xBF},
    {Qt::Key_Question, 0xBF},     {Qt::Key_QuoteLeft, 0xC0},
    {Qt::Key_AsciiTilde, 0xC0},   {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB},    {Qt::Key_Backslash, 0xDC},
    {Qt::Key_Bar, 0xDC},          {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_BraceRight, 0xDD},   {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},
};
// The keypad's own keys.
inline constexpr KeyCode kKeypadCodes[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},  {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},   {Qt::Key_Slash, 0x6F}, {Qt::Key_Enter, VK_RETURN},
};

// The virtual-key code of a Qt key; 0 for keys that have none.
inline std::uintptr_t VirtualKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::uintptr_t(key);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    return keypad ? kVkNumpad0 + std::uintptr_t(key - Qt::Key_0) : std::uintptr_t(key);
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + std::uintptr_t(key - Qt::Key_F1);
  if (keypad) {
    for (const KeyCode& k : kKeypadCodes) {
      if (k.key == key) return k.vk;
    }
  }
  for (const KeyCode& k : kKeyCodes) {
    if (k.key == key) return k.vk;
  }
  return 0;
}

// Alt without Ctrl makes a key a system key; Ctrl+Alt is AltGr and types characters.
inline bool IsSystemKey(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_Alt) return true;
  return modifiers.testFlag(Qt::AltModifier) && !modifiers.testFlag(Qt::ControlModifier);
}

// The character code of one typed character in the 8-bit code page (Latin-1 here); what
// the code page cannot hold becomes '?', as in a Windows program that is not Unicode.
inline std::uintptr_t CharCode(char32_t c) { return c <= 0xFF ? std::uintptr_t(c) : '?'; }

inline std::uintptr_t MouseKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  std::uintptr_t state = 0;
  if (buttons.testFlag(Qt::LeftButton)) state |= MK_LBUTTON;
  if (buttons.testFlag(Qt::RightButton)) state |= MK_RBUTTON;
  if (buttons.testFlag(Qt::MiddleButton)) state |= MK_MBUTTON;
  if (modifiers.testFlag(Qt::ShiftModifier)) state |= MK_SHIFT;
  if (modifiers.testFlag(Qt::ControlModifier)) state |= MK_CONTROL;
  return state;
}

// Repeat count 1 and the scan code; an X11 key code is the evdev code plus 8, and evdev
// numbers the common keys as the PC scan codes do.
inline std::intptr_t KeyParam(std::uint32_t nativeScanCode) {
  const std::uint32_t scan = nativeScanCode >= 8 ? (nativeScanCode - 8) & 0xFF : 0;
  return std::intptr_t(1) | std::intptr_t(scan) << 16;
}

}  // namespace platform::qt
