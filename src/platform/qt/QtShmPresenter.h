#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "gfx/Bitmap.h"

class QRegion;
class QWidget;

namespace platform::qt {

// Presents a top-level window's pixels straight to the X server through a shared-memory
// image: one copy of the changed rows, and the server's copy onto the window. Painting
// through Qt costs a copy into its backing store, a copy into the store's server pixmap and
// a copy onto the window, and waits for the server at every frame.
class ShmPresenter {
 public:
  ShmPresenter() = default;
  ~ShmPresenter();
  ShmPresenter(const ShmPresenter&) = delete;
  ShmPresenter& operator=(const ShmPresenter&) = delete;

  // Puts `area` (window coordinates, inside the surface) onto the widget's X window. False,
  // with nothing done, when this display or window cannot take it (not X11, no MIT-SHM, a
  // remote server, another pixel format, scaled pixels); the caller then paints through Qt.
  bool Present(QWidget& widget, const gfx::Bitmap& surface, const QRegion& area);

 private:
  bool Attach(QWidget& widget);
  bool Reserve(std::size_t bytes);
  void Release();
  // Returns once the server has read the images last put from `slot`, so it may be rewritten.
  void WaitForServer(int slot);
  void WaitForServer() {
    WaitForServer(0);
    WaitForServer(1);
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
  std::uint8_t depth_ = 0;
  xcb_shm_seg_t segment_ = 0;
  // Two slots of a frame each: the next frame is copied into one while the server still reads
  // the other.
  std::uint8_t* memory_ = nullptr;
  std::size_t slotSize_ = 0;
  int slot_ = 0;
  // Per slot, a request sent after its images: its reply says the server has read them.
  std::optional<xcb_get_input_focus_cookie_t> fence_[2];
  bool unusable_ = false;
};

}  // namespace platform::qt
