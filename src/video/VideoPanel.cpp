/*
 * Keeps a zero-sized, off-screen child window as the video's drawing target and filters its
 * messages: help, character and mouse messages go on to the parent window, and cursor messages set
 * whether the cursor shows.
 */
#include "video/VideoPanel.h"

#include "app/FileLog.h"
#include "platform/Services.h"
#include "show/CloseEvents.h"

using platform::Message;

void ForwardToParent(const platform::Window& window, platform::WindowHandle parent, const Message& message) {
  // Example: lParam 0x00320014 on a panel whose bounds start at (100, 40) posts the point (120,
  // 90); both halves are read unsigned.
  const auto packed = static_cast<std::uint32_t>(message.lParam);
  const gfx::Rect bounds = window.Bounds();
  const std::int32_t x = static_cast<std::int32_t>(packed & 0xFFFF) + bounds.left;
  const std::int32_t y = static_cast<std::int32_t>(packed >> 16) + bounds.top;
  platform::Current().windows->PostMessage(parent,
                                           {message.id, message.wParam, platform::MakePointParam(x, y)});
}

CVideoPanel::CVideoPanel(platform::Window& parent, TStartMode startMode, CZemraGlobeSettings* projectSettings,
                         CSaverSettings* userSettings)
    : StartMode(startMode), ProjectSettings(projectSettings), UserSettings(userSettings), parent_(parent) {
  window_ = platform::Current().windows->CreateWindow(platform::WindowOptions{&parent, 0});
  window_->SetBounds(gfx::Rect::FromSize(-1000, -1000, 0, 0));
  window_->SetVisible(true);
  // The filter captures this, so the destructor removes it before window_ is destroyed.
  hookId_ = window_->InstallFilter([this](const Message& message) { return Hook(message); });
}

CVideoPanel::~CVideoPanel() { window_->RemoveFilter(hookId_); }

std::optional<std::intptr_t> CVideoPanel::Hook(const Message& message) {
  switch (message.id) {
    case platform::WM_SETCURSOR:
      // The cursor is hidden when WatchesInput holds for the start mode and user settings; nullopt
      // lets the default handling go on.
      SetCursorShown(!WatchesInput(StartMode, *UserSettings));
      return std::nullopt;
    case platform::WM_HELP:
      platform::Current().windows->PostMessage(parent_.Handle(), message);
      // After being posted on unchanged, the help message is marked handled with 0.
      return 0;
    case platform::WM_CHAR:
      ForwardToParent(*window_, parent_.Handle(), message);
      return std::nullopt;
    case platform::WM_MOUSEMOVE:
      ZLOG("video panel mouse move");
      ForwardToParent(*window_, parent_.Handle(), message);
      return std::nullopt;
    default:
      // Every message id in the WM_LBUTTONDOWN..WM_MBUTTONUP range is forwarded as well.
      if (message.id >= platform::WM_LBUTTONDOWN && message.id <= platform::WM_MBUTTONUP)
        ForwardToParent(*window_, parent_.Handle(), message);
      return std::nullopt;
  }
}
