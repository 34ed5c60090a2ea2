/*
 * Shows a bitmap's changed rectangles on an X11 window through an MIT-SHM segment. Attach takes
 * Qt's XCB connection and checks that the window's depth, pixmap format and visual masks take
 * 0x00RRGGBB words unchanged, then makes a graphics context for it. Reserve sizes one shared
 * segment as two frame-sized slots. Present alternates slots, waits on the chosen slot's fence,
 * packs each rectangle's rows into it and queues one put-image per rectangle, followed by a new
 * fence. Once Attach or Reserve fails, unusable_ stays set and every later Present returns false.
 */
#include "platform/qt/QtShmPresenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <QGuiApplication>
#include <QRegion>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace platform::qt {

namespace {

// Null when there is no Qt application or when the platform is not X11.
xcb_connection_t* X11Connection() {
  auto* app = qGuiApp;
  if (app == nullptr) return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

// Our pixels are 0x00RRGGBB words in the machine's order: a 24-bit window whose images are
// 32 bits a pixel, least significant byte first, with that visual's masks, takes them as
// they are.
bool TakesOurPixels(xcb_connection_t* connection, std::uint8_t depth) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  if (depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  bool thirtyTwo = false;
  // The last pixmap format listed for this depth decides; a depth with no listed format gives
  // false.
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it))
    if (it.data->depth == depth) thirtyTwo = it.data->bits_per_pixel == 32;
  return thirtyTwo;
}

// Looks for the visual on every screen and depth; a visual that is never found counts as not
// matching.
bool MasksMatch(xcb_connection_t* connection, xcb_visualid_t visual) {
  for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem > 0;
       xcb_screen_next(&screens))
    for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem > 0;
         xcb_depth_next(&depths))
      for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
           xcb_visualtype_next(&visuals))
        if (visuals.data->visual_id == visual)
          return visuals.data->red_mask == 0xFF0000u && visuals.data->green_mask == 0xFF00u &&
                 visuals.data->blue_mask == 0xFFu;
  return false;
}

}  // namespace

ShmPresenter::~ShmPresenter() { Release(); }

void ShmPresenter::Release() {
  // At the end of the program the connection may be gone with the application.
  const bool connected = connection_ != nullptr && X11Connection() == connection_;
  if (connected) {
    WaitForServer();
    if (segment_ != 0) xcb_shm_detach(connection_, segment_);
    if (gc_ != 0) xcb_free_gc(connection_, gc_);
    xcb_flush(connection_);
  }
  if (memory_ != nullptr) shmdt(memory_);
  memory_ = nullptr;
  slotSize_ = 0;
  segment_ = 0;
  gc_ = 0;
  window_ = 0;
  fence_[0].reset();
  fence_[1].reset();
}

bool ShmPresenter::Attach(QWidget& widget) {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr) return false;
  const auto window = static_cast<xcb_window_t>(widget.winId());
  // The same connection, window and context need nothing redone.
  if (connection == connection_ && window == window_ && gc_ != 0) return true;
  // A new connection drops everything tied to the old one before MIT-SHM is checked on it.
  if (connection != connection_) {
    Release();
    connection_ = connection;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (shm == nullptr || !shm->present) return false;
  }
  // A different window on the same connection needs its own context, so the old one is freed.
  if (gc_ != 0) xcb_free_gc(connection_, gc_);
  gc_ = 0;
  window_ = window;
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  const bool fits = attributes != nullptr && geometry != nullptr &&
                    TakesOurPixels(connection, geometry->depth) && MasksMatch(connection, attributes->visual);
  depth_ = geometry != nullptr ? geometry->depth : 0;
  std::free(attributes);
  std::free(geometry);
  if (!fits) return false;
  gc_ = xcb_generate_id(connection);
  const std::uint32_t noExposures = 0;
  // With graphics exposures off, the server sends no exposure events for each image put.
  xcb_create_gc(connection, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  return true;
}

bool ShmPresenter::Reserve(std::size_t bytes) {
  // The segment only grows: a smaller surface reuses the existing slots.
  if (bytes <= slotSize_) return true;
  WaitForServer();
  if (segment_ != 0) xcb_shm_detach(connection_, segment_);
  if (memory_ != nullptr) shmdt(memory_);
  segment_ = 0;
  memory_ = nullptr;
  slotSize_ = 0;
  // The segment holds two slots of `bytes` each. For example, a 1920×1080 surface gives
  // 8,294,400-byte slots and a 16,588,800-byte segment.
  const int id = shmget(IPC_PRIVATE, 2 * bytes, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* memory = shmat(id, nullptr, 0);
  const xcb_shm_seg_t segment = xcb_generate_id(connection_);
  // The attach is checked at once, so a server that cannot map the segment is found here rather
  // than at the first put.
  xcb_generic_error_t* error =
      memory == reinterpret_cast<void*>(-1)
          ? nullptr
          : xcb_request_check(connection_,
                              xcb_shm_attach_checked(connection_, segment, std::uint32_t(id), 1));
  // Marked for removal at once: the segment goes when both sides detach, or die.
  shmctl(id, IPC_RMID, nullptr);
  if (memory == reinterpret_cast<void*>(-1)) return false;
  if (error != nullptr) {
    // A server on another machine cannot see our memory.
    std::free(error);
    shmdt(memory);
    return false;
  }
  memory_ = static_cast<std::uint8_t*>(memory);
  segment_ = segment;
  slotSize_ = bytes;
  return true;
}

void ShmPresenter::WaitForServer(int slot) {
  if (!fence_[slot]) return;
  // The reply's content is discarded; only waiting for it matters.
  std::free(xcb_get_input_focus_reply(connection_, *fence_[slot], nullptr));
  fence_[slot].reset();
}

bool ShmPresenter::Present(QWidget& widget, const gfx::Bitmap& surface, const QRegion& area) {
  if (unusable_) return false;
  if (!widget.isWindow() || widget.devicePixelRatioF() != 1.0 || surface.IsEmpty()) return false;
  if (!Attach(widget)) {
    // Not X11, no MIT-SHM, or a window of another pixel format: Qt paints this window.
    unusable_ = true;
    return false;
  }
  // The area is clipped to both the surface and the widget, so every row copied below exists in
  // the surface.
  const QRegion shown = area & QRect(0, 0, std::min(surface.Width(), widget.width()),
                                     std::min(surface.Height(), widget.height()));
  if (shown.isEmpty()) return true;
  // Each slot holds a whole surface. QRegion's rectangles do not overlap and lie inside it, so a
  // frame's packed rectangles always fit in one slot.
  if (!Reserve(std::size_t(surface.Width()) * std::size_t(surface.Height()) * 4)) {
    unusable_ = true;
    return false;
  }
  // Only the slot about to be rewritten is waited on; the server may still be reading the other
  // slot from the previous frame.
  slot_ = 1 - slot_;
  WaitForServer(slot_);
  // Each rectangle's rows lie packed one after the other, so the server reads one run.
  std::size_t offset = std::size_t(slot_) * slotSize_;
  for (const QRect& r : shown) {
    const std::size_t rowBytes = std::size_t(r.width()) * 4;
    std::uint8_t* out = memory_ + offset;
    for (int y = r.top(); y <= r.bottom(); ++y, out += rowBytes)
      std::memcpy(out, surface.Row(y) + r.left(), rowBytes);
    // The source image is the packed rectangle starting at `offset`, so its size equals the
    // rectangle's size and it is read from (0, 0).
    xcb_shm_put_image(connection_, window_, gc_, std::uint16_t(r.width()), std::uint16_t(r.height()), 0, 0,
                      std::uint16_t(r.width()), std::uint16_t(r.height()), std::int16_t(r.left()),
                      std::int16_t(r.top()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_,
                      std::uint32_t(offset));
    offset += rowBytes * std::size_t(r.height());
  }
  // Requests are handled in order: the reply to this one means the images before it are read.
  fence_[slot_] = xcb_get_input_focus(connection_);
  xcb_flush(connection_);
  return true;
}

}  // namespace platform::qt
