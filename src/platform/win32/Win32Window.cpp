#include "platform/win32/Win32Window.h"

#include <cstdlib>
#include <cstring>

#include "platform/Exception.h"
#include "platform/win32/Win32Text.h"
#include "platform/win32/Win32WindowSystem.h"

namespace platform::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"ZemraWindow";

// Rectangles of a region up to which they are drawn one at a time; beyond, the device
// context is clipped to the region and its bounding box drawn once.
constexpr std::size_t kClipOneByOne = 64;

// System commands whose low four bits are the system's own.
constexpr WPARAM kSystemCommandMask = 0xFFF0;

// The system turns F1 into this before its default procedure sends WM_HELP; the filters'
// default treatment makes WM_HELP of the key itself.
constexpr UINT kKeyF1 = 0x004D;

HWND ToHwnd(WindowHandle handle) { return reinterpret_cast<HWND>(handle); }

// A window id from the command line: Windows' handles are 32-bit values, sign-extended.
HWND ForeignHwnd(std::uint32_t id) {
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(id)));
}

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam) {
  auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr) return DefWindowProcW(hwnd, id, wParam, lParam);
  return window->Procedure(id, wParam, lParam);
}

void RegisterWindowClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Double clicks are messages of their own, as the forms expect.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WindowProcedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!registered) throw Exception("cannot register the window class");
}

bool IsInputMessage(UINT id) {
  return id == WM_KEYDOWN || id == WM_KEYUP || id == WM_SYSKEYDOWN || id == WM_CHAR ||
         (id >= WM_MOUSEMOVE && id <= WM_MBUTTONDBLCLK);
}

gfx::Rect FromRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

Win32Window::Win32Window(Win32WindowSystem& system, const WindowOptions& options) : system_(&system) {
  RegisterWindowClass();
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  HWND parent = nullptr;
  if (options.parent != nullptr) {
    parent = ToHwnd(options.parent->Handle());
  } else if (options.foreignParent != 0) {
    // A child of a window that does not exist would be a stray top-level window on the
    // desktop: such a window stays hidden.
    parent = ForeignHwnd(options.foreignParent);
    if (!IsWindow(parent)) {
      parent = nullptr;
      orphan_ = true;
    }
  }
  if (parent != nullptr) {
    style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    child_ = true;
  }
  hwnd_ = CreateWindowExW(0, kWindowClass, L"", style, 0, 0, 0, 0, parent, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  if (hwnd_ == nullptr) throw Exception("cannot create a window: " + ErrorText(GetLastError()));
  handle_ = reinterpret_cast<WindowHandle>(hwnd_);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Window::~Win32Window() {
  *alive_ = false;
  if (system_ != nullptr) system_->Forget(handle_);
  if (hwnd_ == nullptr) return;
  // From here on its messages, and those of the children it takes along, are Windows' own.
  const HWND hwnd = hwnd_;
  Detach();
  DestroyWindow(hwnd);
}

void Win32Window::Detach() {
  if (hwnd_ != nullptr) SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  hwnd_ = nullptr;
}

// ---- geometry, visibility, z-order ------------------------------------------------------

gfx::Rect Win32Window::Bounds() const {
  if (hwnd_ == nullptr) return {};
  RECT r;
  if (!GetWindowRect(hwnd_, &r)) return {};
  if (child_) MapWindowPoints(HWND_DESKTOP, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
  return FromRect(r);
}

void Win32Window::SetBounds(const gfx::Rect& bounds) {
  if (hwnd_ == nullptr) return;
  const gfx::Rect r = bounds.Normalized();
  SetWindowPos(hwnd_, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Win32Window::IsVisible() const {
  // The window's own flag: a child counts as shown while its parent is hidden.
  return hwnd_ != nullptr && (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Win32Window::SetVisible(bool visible) {
  if (hwnd_ == nullptr) return;
  if (!visible) {
    ShowWindow(hwnd_, SW_HIDE);
  } else if (!orphan_) {
    Show();
  }
}

void Win32Window::Show() {
  ShowWindow(hwnd_, child_ ? SW_SHOWNA : SW_SHOW);
  if (fullScreen_) TakeInput();
}

void Win32Window::TakeInput() {
  SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(hwnd_);
  SetFocus(hwnd_);
}

void Win32Window::BringToFront() {
  if (hwnd_ != nullptr) SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Window::SendToBack() {
  if (hwnd_ != nullptr)
    SetWindowPos(hwnd_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Window::SetCaption(const std::string& caption) {
  if (hwnd_ != nullptr) SetWindowTextW(hwnd_, Wide(caption).c_str());
}

void Win32Window::SetFullScreen(bool fullScreen) {
  if (fullScreen == fullScreen_) return;
  fullScreen_ = fullScreen;
  // A child stays a child; a top-level window is a borderless popup already.
  if (hwnd_ == nullptr || child_) return;
  if (!fullScreen) {
    SetWindowPos(hwnd_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else if (IsVisible()) {
    TakeInput();
  } else {
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

// ---- presenting --------------------------------------------------------------------------

void Win32Window::SetSurface(const gfx::Bitmap* surface) {
  if (surface == surface_) return;
  surface_ = surface;
  // The old picture may be gone: nothing of it may stay on the screen.
  if (hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32Window::Present(const gfx::Rect& rect) {
  if (hwnd_ == nullptr || rect.IsEmpty() || !IsWindowVisible(hwnd_)) return;
  HDC dc = GetDC(hwnd_);
  if (dc == nullptr) return;
  Draw(dc, rect);
  ReleaseDC(hwnd_, dc);
}

void Win32Window::Present(const gfx::Region& region) {
  if (hwnd_ == nullptr || region.IsEmpty() || !IsWindowVisible(hwnd_)) return;
  HDC dc = GetDC(hwnd_);
  if (dc == nullptr) return;
  if (region.Rects().size() <= kClipOneByOne) {
    for (const gfx::Rect& r : region) Draw(dc, r);
  } else {
    // The region as GDI's own: a header and the rectangles, which share RECT's layout.
    const std::size_t count = region.Rects().size();
    std::vector<std::uint8_t> data(sizeof(RGNDATAHEADER) + count * sizeof(RECT));
    RGNDATAHEADER header{};
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = static_cast<DWORD>(count);
    header.nRgnSize = static_cast<DWORD>(count * sizeof(RECT));
    const gfx::Rect box = region.BoundingBox();
    header.rcBound = {box.left, box.top, box.right, box.bottom};
    std::memcpy(data.data(), &header, sizeof(header));
    auto* rects = reinterpret_cast<RECT*>(data.data() + sizeof(RGNDATAHEADER));
    for (std::size_t i = 0; i < count; ++i) {
      const gfx::Rect& r = region.Rects()[i];
      rects[i] = {r.left, r.top, r.right, r.bottom};
    }
    HRGN clip = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                                reinterpret_cast<const RGNDATA*>(data.data()));
    if (clip != nullptr) {
      SelectClipRgn(dc, clip);
      DeleteObject(clip);
      Draw(dc, box);
    } else {
      for (const gfx::Rect& r : region) Draw(dc, r);
    }
  }
  ReleaseDC(hwnd_, dc);
}

void Win32Window::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  if (dc == nullptr) return;
  Draw(dc, FromRect(ps.rcPaint));
  EndPaint(hwnd_, &ps);
}

void Win32Window::Draw(HDC dc, const gfx::Rect& area) const {
  const gfx::Rect shown = surface_ != nullptr ? surface_->Bounds() : gfx::Rect{};
  const gfx::Rect part = area.Intersected(shown);
  const int saved = SaveDC(dc);
  if (!part.IsEmpty()) {
    Blit(dc, part);
    ExcludeClipRect(dc, part.left, part.top, part.right, part.bottom);
  }
  if (part != area) {
    const RECT r{area.left, area.top, area.right, area.bottom};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  RestoreDC(dc, saved);
}

void Win32Window::Blit(HDC dc, const gfx::Rect& part) const {
  const gfx::Bitmap& surface = *surface_;
  const std::int32_t pitch = surface.Pitch();
  const std::int32_t rows = part.Height();
  // The rows of `part` as a DIB of their own over the surface's memory: a top-down one, or
  // a bottom-up one for a view whose rows go upwards.
  gfx::Bitmap copy;
  const std::uint8_t* bits = nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::int32_t sourceLeft = part.left;
  if (pitch % 4 != 0) {
    // Rows that a DIB cannot describe are copied once.
    copy = gfx::Bitmap(part.Width(), rows);
    for (std::int32_t y = 0; y < rows; ++y)
      std::memcpy(copy.Row(y), surface.Row(part.top + y) + part.left, std::size_t(part.Width()) * 4);
    bits = copy.Bits();
    info.bmiHeader.biWidth = part.Width();
    info.bmiHeader.biHeight = -rows;
    sourceLeft = 0;
  } else if (pitch >= 0) {
    bits = surface.Bits() + std::ptrdiff_t(part.top) * pitch;
    info.bmiHeader.biWidth = pitch / 4;
    info.bmiHeader.biHeight = -rows;
  } else {
    bits = reinterpret_cast<const std::uint8_t*>(surface.Row(part.bottom - 1));
    info.bmiHeader.biWidth = -pitch / 4;
    info.bmiHeader.biHeight = rows;
  }
  SetDIBitsToDevice(dc, part.left, part.top, DWORD(part.Width()), DWORD(rows), sourceLeft, 0, 0, UINT(rows),
                    bits, &info, DIB_RGB_COLORS);
}

// ---- filters and menu --------------------------------------------------------------------

int Win32Window::InstallFilter(MessageFilter filter) { return filters_.Install(std::move(filter)); }

void Win32Window::RemoveFilter(int id) { filters_.Remove(id); }

void Win32Window::SetPopupMenu(std::vector<MenuItem> items) { menu_ = std::move(items); }

void Win32Window::OpenPopupMenu(POINT screenPos) {
  // An unanswered right click opens the menu of this window or of its nearest parent that
  // has one, as a context menu travels up to the parent.
  for (HWND hwnd = hwnd_; hwnd != nullptr && system_ != nullptr; hwnd = GetParent(hwnd)) {
    Win32Window* window = system_->Find(reinterpret_cast<WindowHandle>(hwnd));
    if (window != nullptr && !window->menu_.empty()) {
      window->ShowMenu(screenPos);
      return;
    }
  }
}

void Win32Window::ShowMenu(POINT screenPos) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  // Copies: an item may replace the menu or destroy this window.
  const std::vector<MenuItem> items = menu_;
  for (std::size_t i = 0; i < items.size(); ++i)
    AppendMenuW(menu, MF_STRING, i + 1, Wide(items[i].text).c_str());
  const std::shared_ptr<bool> alive = alive_;
  const HWND hwnd = hwnd_;
  // Without the foreground the menu would not close on a click elsewhere.
  SetForegroundWindow(hwnd);
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screenPos.x,
                                    screenPos.y, 0, hwnd, nullptr);
  DestroyMenu(menu);
  if (!*alive) return;
  PostMessageW(hwnd, WM_NULL, 0, 0);
  if (chosen > 0 && std::size_t(chosen) <= items.size() && items[chosen - 1].onClick) items[chosen - 1].onClick();
}

// ---- the window procedure ----------------------------------------------------------------

LRESULT Win32Window::Procedure(UINT id, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = hwnd_;
  switch (id) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Painting covers every pixel; erasing first would only flicker.
      return Deliver({id, wParam, lParam}).value_or(1);
    case WM_NCDESTROY:
      // Destroyed from outside, with the foreign parent of a preview: the object stays,
      // without a window.
      if (system_ != nullptr) system_->Forget(handle_);
      Detach();
      return DefWindowProcW(hwnd, id, wParam, lParam);
    case WM_ACTIVATE:
      return Activate(wParam, lParam);
    case WM_CLOSE:
    case WM_HELP:
      // Closing is the forms' decision; the default would destroy the window.
      return Deliver({id, wParam, lParam}).value_or(0);
    case WM_SYSCOMMAND: {
      const WPARAM command = wParam & kSystemCommandMask;
      const std::shared_ptr<bool> alive = alive_;
      const std::optional<std::intptr_t> answer = Deliver({id, wParam, lParam});
      if (answer) return *answer;
      // The close became WM_CLOSE in the default treatment; Alt alone opens no menu here.
      if (!*alive || command == SC_CLOSE || command == SC_KEYMENU) return 0;
      return DefWindowProcW(hwnd, id, wParam, lParam);
    }
    case WM_CHAR:
      return Character(wParam, lParam);
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
    case kKeyF1:
      return 0;
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
    case WM_SETCURSOR:
      return AnswerOrDefault(id, wParam, lParam);
    default:
      if (IsInputMessage(id)) return Input(id, wParam, lParam);
      if (id >= WM_USER) return AnswerOrDefault(id, wParam, lParam);
      return DefWindowProcW(hwnd, id, wParam, lParam);
  }
}

LRESULT Win32Window::AnswerOrDefault(UINT id, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = hwnd_;
  const std::shared_ptr<bool> alive = alive_;
  const std::optional<std::intptr_t> answer = Deliver({id, wParam, lParam});
  if (answer) return *answer;
  return *alive ? DefWindowProcW(hwnd, id, wParam, lParam) : 0;
}

LRESULT Win32Window::Activate(WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = hwnd_;
  const std::shared_ptr<bool> alive = alive_;
  const std::optional<std::intptr_t> answer = Deliver({WM_ACTIVATE, wParam, lParam});
  if (!*alive) return 0;
  if (!answer) return DefWindowProcW(hwnd, WM_ACTIVATE, wParam, lParam);
  // Answered, the default does not give the window the keyboard; keys would then arrive as
  // system keys.
  if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) SetFocus(hwnd);
  return *answer;
}

LRESULT Win32Window::Input(UINT id, WPARAM wParam, LPARAM lParam) {
  const bool fromDevice = system_ == nullptr || !system_->TakePosted(handle_, {id, wParam, lParam});
  const std::shared_ptr<bool> alive = alive_;
  const std::optional<std::intptr_t> answer = Deliver({id, wParam, lParam});
  if (!*alive) return 0;
  if (id == WM_RBUTTONUP && !answer && fromDevice) {
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(hwnd_, &at);
    OpenPopupMenu(at);
  }
  return answer.value_or(0);
}

LRESULT Win32Window::Character(WPARAM wParam, LPARAM lParam) {
  if (system_ != nullptr && system_->TakePosted(handle_, {WM_CHAR, wParam, lParam}))
    return Deliver({WM_CHAR, wParam, lParam}).value_or(0);
  // The forms take characters of the 8-bit code page, as a program that is not Unicode
  // does: what it cannot hold becomes '?', a double-byte character two messages.
  const wchar_t wide = static_cast<wchar_t>(wParam);
  char bytes[4] = {};
  int count = WideCharToMultiByte(CP_ACP, 0, &wide, 1, bytes, sizeof(bytes), nullptr, nullptr);
  if (count <= 0) {
    bytes[0] = '?';
    count = 1;
  }
  const std::shared_ptr<bool> alive = alive_;
  std::optional<std::intptr_t> answer;
  for (int i = 0; i < count && *alive; ++i)
    answer = Deliver({WM_CHAR, static_cast<unsigned char>(bytes[i]), lParam});
  return answer.value_or(0);
}

}  // namespace platform::win32
