/*
 * Turns the main form's messages into close requests and decides whether a requested close may go
 * ahead. CloseEventFilter wraps Watch, which checks WatchesInput and routes input either straight
 * to RequestClose or through CloseOn and MouseMoveTest. RequestClose only marks the settings and
 * posts WM_CLOSE. When the form later asks, CloseAllowed runs the password check between
 * BeginPasswordDialog and EndPasswordDialog, which pause input watching and reset the mouse
 * reference point. All the state lives in the shared CSaverSettings.
 */
#include "show/CloseEvents.h"

#include <cstdlib>

#include "app/FileLog.h"
#include "platform/Services.h"
#include "project/SaverSettings.h"

namespace {

using platform::Message;

// The low four bits of a system command are the system's own.
constexpr std::uintptr_t kSystemCommandMask = 0xFFF0;

// Switches are stored as integers, and any nonzero value counts as on.
bool On(std::int32_t flag) { return flag != 0; }

// Closes when the event is one the user chose: every listed event under CloseOnAnyEvent,
// else the event's own switch.
void CloseOn(CSaverSettings& settings, std::int32_t eventSwitch, const char* anyName, const char* name) {
  if (On(settings.CloseOnAnyEvent)) {
    RequestClose(settings, anyName);
  } else if (On(eventSwitch)) {
    RequestClose(settings, name);
  }
}

// The distance is measured from a fixed reference point, so a slow drift adds up.
void MouseMoveTest(CSaverSettings& settings) {
  const gfx::Point p = platform::Current().windows->CursorPos();
  const std::int32_t dx = std::abs(p.x - settings.StartCursorPos.x);
  const std::int32_t dy = std::abs(p.y - settings.StartCursorPos.y);
  const std::int32_t threshold = settings.MouseMoveThreshold;
  // Each axis is checked on its own, and reaching the threshold is not enough. With a threshold of
  // 5, a move of (5,5) stays while a move of (6,0) goes on to close.
  if (dx <= threshold && dy <= threshold) return;
  ZLOG("Previouse %d ,%d", settings.StartCursorPos.x, settings.StartCursorPos.y);
  ZLOG("Now %d ,%d", p.x, p.y);
  ZLOG("dx: %d , dy : %d , threshold : %d", dx, dy, threshold);
  CloseOn(settings, settings.CloseOnMouseMove, "WM_MOUSEMOVE_A", "WM_MOUSEMOVE");
  ZLOG("Exit mouse move");
}

// The typed character against CloseKey, whose low byte counts as a signed character: a key
// above 127 becomes negative and never matches.
bool IsCloseKey(const CSaverSettings& settings, std::uintptr_t character) {
  // Only the low byte is compared, so a CloseKey of 0x141 matches the same character as 0x41.
  const auto key = static_cast<signed char>(settings.CloseKey & 0xFF);
  return static_cast<std::intptr_t>(character) == key;
}

// A returned value answers the message. nullopt lets the message go on to the form and the default
// treatment.
std::optional<std::intptr_t> Watch(TStartMode startMode, CSaverSettings& settings, const Message& message) {
  const bool watching = WatchesInput(startMode, settings);
  const std::uintptr_t w = message.wParam;
  switch (message.id) {
    case platform::WM_ACTIVATE:
    case platform::WM_ACTIVATEAPP:
    case platform::WM_NCACTIVATE:
    case platform::WM_ERASEBKGND:
      return 1;
    case platform::WM_SETCURSOR:
      // The message is still passed on after the cursor is settled.
      SetCursorShown(!HidesCursor(startMode, settings));
      return std::nullopt;
    case platform::WM_HELP:
      // Help closes the run only under CloseOnAnyEvent and only when the low word of wParam is
      // zero. It is answered with 0 in every mode.
      if (watching && (w & 0xFFFF) == 0 && On(settings.CloseOnAnyEvent)) RequestClose(settings, "WM_HELP_A");
      return 0;
    case platform::WM_CHAR:
      if (!watching) break;
      if (On(settings.CloseOnAnyEvent)) {
        RequestClose(settings, "WM_CHAR_A");
      } else if (On(settings.CloseOnKey) && IsCloseKey(settings, w)) {
        RequestClose(settings, "WM_CHAR");
      }
      break;
    case platform::WM_LBUTTONDOWN:
    case platform::WM_LBUTTONUP:
    case platform::WM_MBUTTONDOWN:
    case platform::WM_MBUTTONUP:
      // Middle-button presses count as left clicks, under the left-click switch.
      if (watching) CloseOn(settings, settings.CloseOnLeftClick, "WM_LBUTTONUP_A", "WM_LBUTTONUP");
      break;
    case platform::WM_RBUTTONDOWN:
    case platform::WM_RBUTTONUP:
      if (watching) CloseOn(settings, settings.CloseOnRightClick, "WM_RBUTTONUP_A", "WM_RBUTTONUP");
      break;
    case platform::WM_LBUTTONDBLCLK:
    case platform::WM_RBUTTONDBLCLK:
      // Double clicks of either button are logged under the right button's name.
      if (watching) CloseOn(settings, settings.CloseOnDoubleClick, "WM_RBUTTONDBLCLK_A", "WM_RBUTTONDBLCLK");
      break;
    case platform::WM_MOUSEMOVE:
      if (watching) MouseMoveTest(settings);
      break;
    case platform::WM_SYSCOMMAND:
      ZLOG("here : %d", static_cast<int>(w));
      // Another screen saver must not start over us; in a full-screen run the window
      // manager's close (Alt+F4) is no way out.
      if ((w & kSystemCommandMask) == platform::SC_SCREENSAVE) return 0;
      if (startMode == smRun && (w & kSystemCommandMask) == platform::SC_CLOSE) return 0;
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace

platform::MessageFilter CloseEventFilter(TStartMode startMode, CSaverSettings* settings) {
  // The lambda keeps the pointer, so arming and password-dialog changes made through the main form
  // are seen on every message.
  return [startMode, settings](const Message& message) { return Watch(startMode, *settings, message); };
}

void RequestClose(CSaverSettings& settings, const char* eventName) {
  // An event that comes before arming is dropped, not kept for later.
  if (!settings.CloseEventsArmed) return;
  settings.CloseRequested = true;
  // Posted, so the window closes after the message being handled.
  platform::Current().windows->PostMessage(settings.MainWindow, {platform::WM_CLOSE, 0, 0});
  ZLOG("Close Event : %s", eventName);
}

void BeginPasswordDialog(CSaverSettings& settings) {
  settings.PasswordDialogShown = true;
  // The message is sent, so the filter runs at once. With the flag set, WatchesInput is false, and
  // in smRun the cursor shows for the dialog.
  platform::Current().windows->SendMessage(settings.MainWindow, {platform::WM_SETCURSOR, 0, 0});
}

void EndPasswordDialog(CSaverSettings& settings) {
  settings.PasswordDialogShown = false;
  platform::WindowSystem& windows = *platform::Current().windows;
  windows.SendMessage(settings.MainWindow, {platform::WM_SETCURSOR, 0, 0});
  const gfx::Point cursor = windows.CursorPos();
  // Mouse moves made during the dialog then do not count toward closing.
  settings.StartCursorPos = {cursor.x, cursor.y};
}

bool WatchesInput(TStartMode startMode, const CSaverSettings& settings) {
  return startMode == smRun && !settings.PasswordDialogShown;
}

bool HidesCursor(TStartMode startMode, const CSaverSettings& settings) {
  return startMode == smHosted || WatchesInput(startMode, settings);
}

bool VerifyPassword(platform::WindowHandle window) {
  return platform::Current().system->VerifyScreenSaverPassword(window);
}

bool CloseAllowed(TStartMode startMode, CSaverSettings& settings, platform::WindowHandle window) {
  // Other modes, a close with CloseRequested unset, and a close while the dialog is already up all
  // pass without a check.
  if (startMode != smRun || !settings.CloseRequested || settings.PasswordDialogShown) return true;
  // Unsigned subtraction survives a wrap of the counter: a start of 0xFFFFFF00 and a now of 0x100
  // give 0x200, that is 512 ms.
  const std::uint32_t elapsed = platform::Current().system->TickCount() - settings.StartTick;
  // With a 5-second grace period, a close at exactly 5000 ms still needs no password.
  if (elapsed <= settings.PasswordGraceSeconds * 1000u) return true;
  BeginPasswordDialog(settings);
  const bool allowed = VerifyPassword(window);
  EndPasswordDialog(settings);
  return allowed;
}

void SetCursorShown(bool shown) {
  platform::WindowSystem& windows = *platform::Current().windows;
  // The result is treated as the display counter. When hiding from a counter of 1, this call gives
  // 0 and the loop takes it on to -1.
  int count = windows.ShowCursor(shown);
  if (shown) {
    while (count < 0) count = windows.ShowCursor(true);
    while (count > 0) count = windows.ShowCursor(false);
  } else {
    while (count >= 0) count = windows.ShowCursor(false);
    while (count < -1) count = windows.ShowCursor(true);
  }
}
