#pragma once
// One window of the Win32 window system: an HWND of our class whose procedure paints the
// surface and runs the native messages through the window's filters.

#include <memory>
#include <optional>
#include <vector>

#include "platform/win32/Win32Api.h"

namespace platform::win32 {

class Win32WindowSystem;

class Win32Window final : public Window {
 public:
  Win32Window(Win32WindowSystem& system, const WindowOptions& options);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  WindowHandle Handle() const override { return handle_; }
  gfx::Rect Bounds() const override;
  void SetBounds(const gfx::Rect& bounds) override;
  bool IsVisible() const override;
  void SetVisible(bool visible) override;
  void BringToFront() override;
  void SendToBack() override;
  void SetCaption(const std::string& caption) override;
  void SetFullScreen(bool fullScreen) override;
  void SetSurface(const gfx::Bitmap* surface) override;
  void Present(const gfx::Rect& rect) override;
  void Present(const gfx::Region& region) override;
  int InstallFilter(MessageFilter filter) override;
  void RemoveFilter(int id) override;
  void SetPopupMenu(std::vector<MenuItem> items) override;

  // Filters newest first; what none answers gets the default treatment and gives nullopt.
  std::optional<std::intptr_t> Deliver(const Message& message) {
    return filters_.Deliver(message, [this](const Message& next) { Dispatch(next); });
  }
  std::intptr_t Dispatch(const Message& message) { return Deliver(message).value_or(0); }

  // The window procedure of this window's HWND.
  LRESULT Procedure(UINT id, WPARAM wParam, LPARAM lParam);
  void ForgetSystem() { system_ = nullptr; }

 private:
  LRESULT Input(UINT id, WPARAM wParam, LPARAM lParam);
  LRESULT Character(WPARAM wParam, LPARAM lParam);
  // The filters' answer, else what Windows does by default.
  LRESULT AnswerOrDefault(UINT id, WPARAM wParam, LPARAM lParam);
  LRESULT Activate(WPARAM wParam, LPARAM lParam);
  void Paint();
  // The surface's pixels inside `area`, black where it has none, clipped as `dc` is.
  void Draw(HDC dc, const gfx::Rect& area) const;
  void Blit(HDC dc, const gfx::Rect& part) const;
  void Show();
  void TakeInput();
  void OpenPopupMenu(POINT screenPos);
  void ShowMenu(POINT screenPos);
  void Detach();

  Win32WindowSystem* system_;
  HWND hwnd_ = nullptr;
  WindowHandle handle_ = 0;
  bool child_ = false;
  bool orphan_ = false;  // its foreign parent does not exist: never shown
  bool fullScreen_ = false;
  const gfx::Bitmap* surface_ = nullptr;
  FilterChain filters_;
  std::vector<MenuItem> menu_;
  // Filters and menu items may destroy the window; code running after them checks.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::win32
