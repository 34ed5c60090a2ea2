#pragma once
// The bare child window a video is drawn into. It shows nothing of its own (the device draws
// over it) and hands the user's mouse and character input on to its parent, the video form,
// so that the close events still see it while the pointer is over the video.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/ScreensaverApp.h"
#include "platform/WindowSystem.h"

class CSaverSettings;
class CZemraGlobeSettings;

// Posts `message` to `parent` with its point (low and high 16 bits of lParam, unsigned) moved
// from the client coordinates of `window`, a child of `parent`, into those of `parent`.
void ForwardToParent(const platform::Window& window, platform::WindowHandle parent,
                     const platform::Message& message);

class CVideoPanel {
 public:
  // Created visible, off screen at (-1000, -1000), until the form gives it its place.
  CVideoPanel(platform::Window& parent, TStartMode startMode, CZemraGlobeSettings* projectSettings,
              CSaverSettings* userSettings);
  ~CVideoPanel();
  CVideoPanel(const CVideoPanel&) = delete;
  CVideoPanel& operator=(const CVideoPanel&) = delete;

  platform::Window& Window() { return *window_; }
  platform::WindowHandle Handle() const { return window_->Handle(); }

  TStartMode StartMode;
  CZemraGlobeSettings* ProjectSettings;
  CSaverSettings* UserSettings;

 private:
  std::optional<std::intptr_t> Hook(const platform::Message& message);

  platform::Window& parent_;
  std::unique_ptr<platform::Window> window_;
  int hookId_ = 0;
};
