/*
 * Builds native Win32 forms from a DialogDesign: the form is a dialog made from an empty in-memory
 * template, and every control is created afterwards in design pixels scaled to the screen's dpi,
 * with panels, group boxes and tab pages made as child dialogs that hold their own controls.
 * Controls live in a map by design id, and a second map from window handle back to id routes the
 * native notifications. DialogProc binds each form and container window to its view and forwards
 * messages to Handle, which turns clicks, edits, list choices, checks and track-bar moves into
 * DialogEvents for the core's handler, except while a Quiet guard is alive. ShowModal runs its own
 * message loop until EndModal or a closed form ends it. The Win32DialogViews factory picks each
 * form's owner window and keeps the fonts, cached by weight, underline and scaled height, shared
 * by all views.
 */
#include "platform/win32/Win32DialogView.h"

#include <algorithm>
#include <cwchar>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gfx/StretchBlt.h"
#include "platform/Exception.h"
#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32Text.h"

namespace platform::win32 {

namespace {

// The forms are laid out in pixels for the 8-point dialog font at 96 dots per inch.
constexpr int kDesignDpi = 96;
// The 8-point font's height in pixels at 96 dpi; Font scales it to the screen, e.g. MulDiv(11,
// 144, 96) = 17 at 144 dpi.
constexpr int kFontPixels = 11;
// Text colour given to link labels in ControlColor.
constexpr COLORREF kLinkColor = RGB(0, 0, 0xCC);
// The list part of a drop-down list, below its field.
constexpr int kDropDownPixels = 200;

// Window handles cross the seam as plain integers; these two convert each way without changing the
// value.
HWND ToHwnd(std::uintptr_t handle) { return reinterpret_cast<HWND>(handle); }
std::uintptr_t FromHwnd(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

// A dialog template without controls: the controls get their places in pixels afterwards.
struct alignas(4) EmptyTemplate {
  // Zeroed, so the template says no controls and a position and size of 0; the form is sized later
  // by SetClientSize.
  DLGTEMPLATE header{};
  // Each zero word here stands for no menu, the default dialog class and an empty title;
  // alignas(4) keeps the DWORD alignment a dialog template needs.
  WORD menu = 0;
  WORD windowClass = 0;
  WORD title = 0;
};

// Declared ahead because CreateDialogWindow passes it before its definition further down.
INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Makes a modeless dialog from the empty template, for the form itself and for every container;
// `view` becomes WM_INITDIALOG's lParam, where DialogProc stores it. Null when creation fails.
HWND CreateDialogWindow(HWND parent, DWORD style, DWORD exStyle, void* view) {
  EmptyTemplate form;
  form.header.style = style;
  form.header.dwExtendedStyle = exStyle;
  return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &form.header, parent, DialogProc,
                                    reinterpret_cast<LPARAM>(view));
}

// Pages of a themed tab control show the tab's body behind them. The theme library is looked
// up at run time: it is missing on old systems and then there is no theme to match.
void UseTabTexture(HWND page) {
  using EnableTexture = HRESULT(WINAPI*)(HWND, DWORD);
  // Looked up once per process in a function-local static; the library is loaded once and not
  // freed here.
  static EnableTexture enable = [] {
    HMODULE theme = LoadLibraryW(L"uxtheme.dll");
    FARPROC proc = theme ? GetProcAddress(theme, "EnableThemeDialogTexture") : nullptr;
    return reinterpret_cast<EnableTexture>(reinterpret_cast<void (*)()>(proc));
  }();
  constexpr DWORD kEnableTab = 6;  // ETDT_ENABLE | ETDT_USETABTEXTURE
  if (enable != nullptr) enable(page, kEnableTab);
}

// Room for length plus the terminator, then trimmed to the count actually copied; a negative or
// zero length gives an empty string.
std::wstring WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(std::max(0, length)) + 1, L'\0');
  const int copied = GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(0, copied)));
  return text;
}

// Memo lines are "\n" to the core and "\r\n" to an edit control.
std::wstring ToCrLf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR goes in only before a lone LF, so "a\nb" becomes "a\r\nb" while "a\r\nb" stays as it
    // is.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return Wide(out);
}

// Drops every CR, lone ones included: "a\r\nb" and "a\rb" both become text without any CR.
std::string FromCrLf(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text)
    if (c != L'\r') out += c;
  return Utf8(out);
}

// A window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  // GetWindowRect gives screen coordinates; mapping both corners into the parent's client space
  // gives a rect in the same terms as MoveWindow takes.
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A top-down 32-bit DIB section holding `picture`'s pixels, the fourth byte cleared (a DIB
// reads it as nothing; a themed control would read it as transparency).
HBITMAP MakeDib(const gfx::Bitmap& picture) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = picture.Width();
  // A negative height makes the DIB top-down, so picture row 0 is the first row of bits, as the
  // copy loop writes them.
  info.bmiHeader.biHeight = -picture.Height();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // A failed section, or one without bits, is returned unfilled; the control is then handed that
  // handle as it is.
  if (dib == nullptr || bits == nullptr) return dib;
  auto* to = static_cast<std::uint32_t*>(bits);
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    const gfx::Pixel* from = picture.Row(y);
    // Rows are written back to back: a 32-bit row needs no padding, so width times 4 bytes per row
    // matches the DIB's stride.
    for (std::int32_t x = 0; x < picture.Width(); ++x) *to++ = from[x] & 0x00FFFFFFu;
  }
  return dib;
}

// While alive, the notifications of the controls come from the core's own calls.
class Quiet {
 public:
  // Nested guards add up, so when SetText on a TabPage calls RebuildTabs, each with its own guard,
  // the view stays quiet until the outer one ends; Raise drops events while the count is above
  // zero.
  explicit Quiet(int& counter) : counter_(counter) { ++counter_; }
  ~Quiet() { --counter_; }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  int& counter_;
};

// One form per instance, owning its dialog window, every control window in it and the GDI objects
// the controls show.
class Win32DialogView final : public DialogView {
 public:
  Win32DialogView(Win32DialogViews& views, const DialogDesign& design, HWND owner);
  ~Win32DialogView() override;
  Win32DialogView(const Win32DialogView&) = delete;
  Win32DialogView& operator=(const Win32DialogView&) = delete;

  HWND Form() const { return hwnd_; }
  // kFormId names the form itself; an unknown id gives null.
  HWND WindowOf(ControlId id) const {
    if (id == kFormId) return hwnd_;
    const Control* control = Find(id);
    return control ? control->hwnd : nullptr;
  }
  INT_PTR Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  void SetEventHandler(std::function<void(const DialogEvent&)> handler) override {
    handler_ = std::move(handler);
  }
  void SetText(ControlId id, const std::string& text) override;
  std::string Text(ControlId id) const override;
  void SetVisible(ControlId id, bool visible) override;
  bool IsVisible(ControlId id) const override;
  void SetEnabled(ControlId id, bool enabled) override;
  bool IsEnabled(ControlId id) const override;
  void SetBounds(ControlId id, const gfx::Rect& bounds) override;
  gfx::Rect Bounds(ControlId id) const override;
  void SetClientSize(std::int32_t width, std::int32_t height) override;
  gfx::Rect ClientRect() const override;
  void SetChecked(ControlId id, bool checked) override;
  bool IsChecked(ControlId id) const override;
  void SetItems(ControlId id, const std::vector<std::string>& items) override;
  std::vector<std::string> Items(ControlId id) const override;
  void SetItemIndex(ControlId id, int index) override;
  int ItemIndex(ControlId id) const override;
  void SetItemChecked(ControlId id, int index, bool checked) override;
  bool IsItemChecked(ControlId id, int index) const override;
  void SetPosition(ControlId id, int position) override;
  int Position(ControlId id) const override;
  void SetActivePage(ControlId tabControl, ControlId pageId) override;
  ControlId ActivePage(ControlId tabControl) const override;
  void SetImage(ControlId id, const gfx::Bitmap& picture) override;
  ModalResult ShowModal() override;
  void EndModal(ModalResult result) override;
  void ShowMessage(const std::string& caption, const std::string& text, MessageKind kind) override;

 private:
  // Per-control state: the design as last set, its native windows, and the last values read back,
  // so real user changes can be told from the core's own.
  struct Control {
    ControlDesign design;
    HWND hwnd = nullptr;           // for a GroupBox its container
    HWND frame = nullptr;          // GroupBox: the native group box drawn in the container
    bool enabled = true;           // the control's own state
    bool tabShown = true;          // TabPage: its tab is in the row
    int index = -1;                // ComboBox: the choice last known
    int position = 0;              // TrackBar: the position last known
    HBRUSH brush = nullptr;        // Panel with a colour of its own
    HBITMAP bitmap = nullptr;      // Image: what the control shows
    gfx::Bitmap picture;           // Image: the pixels the core gave
    std::vector<ControlId> pages;  // TabControl: its pages in design order
  };

  // Null when the id is unknown or names a control of another kind, so the typed setters and
  // getters silently ignore a wrong id.
  Control* Find(ControlId id, ControlKind kind) {
    auto it = controls_.find(id);
    return it == controls_.end() || it->second.design.kind != kind ? nullptr : &it->second;
  }
  const Control* Find(ControlId id, ControlKind kind) const {
    auto it = controls_.find(id);
    return it == controls_.end() || it->second.design.kind != kind ? nullptr : &it->second;
  }
  Control* Find(ControlId id) {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
  }
  const Control* Find(ControlId id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
  }
  // Only windows made by Build are in byWindow_, so the form itself, a group's frame and any inner
  // windows a native control makes itself map to null.
  Control* ByWindow(HWND hwnd) {
    auto it = byWindow_.find(hwnd);
    return it == byWindow_.end() ? nullptr : Find(it->second);
  }

  // Design pixels to device pixels and back: at 120 dpi Scale(100) = MulDiv(100, 120, 96) = 125
  // and Unscale(125) = 100. dpi_ is never below 96, so nothing shrinks.
  int Scale(int value) const { return MulDiv(value, dpi_, kDesignDpi); }
  int Unscale(int value) const { return MulDiv(value, kDesignDpi, dpi_); }
  // Each edge is scaled and rounded on its own, so a native width can differ by one pixel from the
  // scaled design width.
  RECT ToNative(const gfx::Rect& r) const {
    return {Scale(r.left), Scale(r.top), Scale(r.right), Scale(r.bottom)};
  }
  gfx::Rect FromNative(const RECT& r) const {
    return {Unscale(r.left), Unscale(r.top), Unscale(r.right), Unscale(r.bottom)};
  }
  HFONT FontFor(const ControlDesign& design) const;

  void BuildMenu(const std::vector<MenuDesign>& menu);
  void Build(const ControlDesign& design);
  HWND ParentWindow(const ControlDesign& design) const;
  HWND MakeControl(const ControlDesign& design, HWND parent, Control& control);
  HWND MakeContainer(HWND parent, const RECT& r, bool themed);
  void Place(Control& control, const gfx::Rect& bounds);
  bool InTabPage(ControlId id) const;

  RECT PageRect(const Control& tabs) const;
  void PlacePages(Control& tabs);
  void RebuildTabs(Control& tabs);
  void ShowActivePage(Control& tabs);
  void ApplyEnabled(Control& control);
  bool ContainersEnabled(ControlId parent) const;
  void RenderImage(Control& control);

  void OnCommand(HWND from, int nativeId, int code);
  void OnNotify(const NMHDR& header);
  void OnScroll(HWND from);
  void NoteIndex(Control& combo);
  bool PreTranslate(const MSG& msg);
  void Escape();
  void PressDefault();
  INT_PTR ControlColor(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void PlaceForm();
  void Raise(const DialogEvent& event);

  Win32DialogViews& views_;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  FormPlacement placement_;
  int dpi_ = kDesignDpi;
  // Ordered by id, so the constructor's post-pass and ApplyEnabled walk controls in id order, not
  // design order.
  std::map<ControlId, Control> controls_;
  // Filled in Build and never pruned; controls last as long as the view.
  std::map<HWND, ControlId> byWindow_;
  // Ids of menu commands, so a sender-less WM_COMMAND can be told as a menu choice.
  std::set<ControlId> menuItems_;
  // 0 means none; Build keeps the last default and the last cancel button it meets.
  ControlId defaultButton_ = 0;
  ControlId cancelButton_ = 0;
  std::function<void(const DialogEvent&)> handler_;
  // Nesting count of live Quiet guards.
  int quiet_ = 0;
  // Set while ShowModal's loop runs; a second ShowModal during it is refused.
  bool modal_ = false;
  // Tells the modal loop to stop; set by EndModal.
  bool ended_ = false;
  bool inDefault_ = false;  // asking the dialog manager for its own colours
  ModalResult result_ = ModalResult::None;
};

// Every form and container is made through CreateDialogWindow with its view as the init parameter;
// WM_INITDIALOG stores it in DWLP_USER and later messages are forwarded to Handle. Messages before
// that, or after the destructor clears the slot, find no view and get FALSE, the default handling.
INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    return FALSE;  // the form is hidden; it takes the focus when shown
  }
  auto* view = reinterpret_cast<Win32DialogView*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  return view ? view->Handle(hwnd, message, wParam, lParam) : FALSE;
}

// ---- building --------------------------------------------------------------------------------

Win32DialogView::Win32DialogView(Win32DialogViews& views, const DialogDesign& design, HWND owner)
    : views_(views), placement_(design.placement) {
  if (HDC screen = GetDC(nullptr)) {
    // The screen's vertical dpi, but never below 96, so a form is never drawn smaller than
    // designed.
    dpi_ = std::max(kDesignDpi, GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
  }
  // The font belongs to the factory's cache; the view never deletes it.
  font_ = static_cast<HFONT>(views_.Font(false, 0, false, dpi_));
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  DWORD exStyle = 0;
  if (design.border == FormBorder::Dialog) {
    style |= DS_MODALFRAME;
    exStyle |= WS_EX_DLGMODALFRAME;
  }
  // A form of its own (no owner) gets a taskbar button, so it cannot be lost behind others.
  if (owner == nullptr) exStyle |= WS_EX_APPWINDOW;
  // WM_INITDIALOG is handled before CreateDialogWindow returns, so the form is bound to this view
  // from here on.
  hwnd_ = CreateDialogWindow(owner, style, exStyle, this);
  // Throwing from the constructor skips the destructor; only the cached font exists by now, and
  // the factory owns it.
  if (hwnd_ == nullptr)
    throw Exception("The form " + design.name + " cannot be made: " + ErrorText(GetLastError()));
  SetWindowTextW(hwnd_, Wide(design.caption).c_str());
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  BuildMenu(design.menu);
  // The menu is attached first, since SetClientSize counts the menu bar when sizing the frame.
  SetClientSize(design.clientWidth, design.clientHeight);

  Quiet quiet(quiet_);
  // Design order matters: a control whose parent is not built yet finds no parent window and Build
  // skips it, so parents must come before their children.
  for (const ControlDesign& control : design.controls) Build(control);
  for (auto& [id, control] : controls_) {
    // The group's frame lies under the controls in it.
    if (control.frame != nullptr)
      SetWindowPos(control.frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Tab rows are built only after every control exists, so each tab control sees its full page
    // list.
    if (control.design.kind == ControlKind::TabControl) RebuildTabs(control);
  }
  // DM_SETDEFID names the native id Enter presses; native ids are design ids plus kControlIdBase.
  if (defaultButton_ != 0) SendMessageW(hwnd_, DM_SETDEFID, kControlIdBase + defaultButton_, 0);
}

Win32DialogView::~Win32DialogView() {
  // The controls' farewell notifications reach no one: the core may be half gone.
  handler_ = nullptr;
  ++quiet_;
  if (IsWindow(hwnd_)) {
    // The form's own messages during destruction no longer reach Handle; its containers, destroyed
    // with it, still do, but with no handler and the view quiet nothing is raised.
    SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
    DestroyWindow(hwnd_);
  }
  // Brushes and bitmaps are the view's own GDI objects, freed only after the windows using them
  // are gone.
  for (auto& [id, control] : controls_) {
    if (control.brush) DeleteObject(control.brush);
    if (control.bitmap) DeleteObject(control.bitmap);
  }
}

// A bar of drop-downs whose items use kControlIdBase + id, the same native id space as controls,
// and are recorded so OnCommand raises Menu for them; an empty design leaves the form without a
// bar.
void Win32DialogView::BuildMenu(const std::vector<MenuDesign>& menu) {
  if (menu.empty()) return;
  HMENU bar = CreateMenu();
  for (const MenuDesign& design : menu) {
    HMENU drop = CreatePopupMenu();
    for (const MenuItemDesign& item : design.items) {
      AppendMenuW(drop, MF_STRING, static_cast<UINT_PTR>(kControlIdBase + item.id),
                  Wide(item.caption).c_str());
      menuItems_.insert(item.id);
    }
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(drop), Wide(design.caption).c_str());
  }
  SetMenu(hwnd_, bar);  // the form owns it from here and destroys it with itself
}

// Null means the design cannot be placed and Build skips it. Tab pages may sit only in a tab
// control and become its siblings in its parent; other controls may sit in the form, a Panel, a
// GroupBox or a TabPage, never straight in a tab control or a leaf control. E.g. a page of a tab
// control that lies in a Panel gets the Panel's container as its parent.
HWND Win32DialogView::ParentWindow(const ControlDesign& design) const {
  if (design.parent == kFormId) return design.kind == ControlKind::TabPage ? nullptr : hwnd_;
  const Control* parent = Find(design.parent);
  if (parent == nullptr) return nullptr;
  switch (parent->design.kind) {
    case ControlKind::Panel:
    case ControlKind::GroupBox:
    case ControlKind::TabPage:
      return design.kind == ControlKind::TabPage ? nullptr : parent->hwnd;
    case ControlKind::TabControl:  // for its pages only, which lie over it in its parent
      return design.kind == ControlKind::TabPage ? GetParent(parent->hwnd) : nullptr;
    default:
      return nullptr;
  }
}

void Win32DialogView::Build(const ControlDesign& design) {
  // Duplicates and the form id are skipped: the first design given for an id wins.
  if (design.id == kFormId || controls_.count(design.id) != 0) return;
  // A native id travels in a WORD of WM_COMMAND, so the offset id must fit in 16 bits; negative
  // ids are refused as well.
  if (kControlIdBase + design.id > 0xFFFF || design.id < 0) return;
  HWND parent = ParentWindow(design);
  if (parent == nullptr) return;
  Control control;
  control.design = design;
  HWND hwnd = MakeControl(design, parent, control);
  // A failed window leaves no entry; a coloured panel's brush is freed here since no Control will
  // hold it.
  if (hwnd == nullptr) {
    if (control.brush) DeleteObject(control.brush);
    return;
  }
  // Containers are dialogs of their own; they carry the control id as well.
  if (GetDlgCtrlID(hwnd) == 0) SetWindowLongPtrW(hwnd, GWLP_ID, kControlIdBase + design.id);
  control.hwnd = hwnd;
  byWindow_[hwnd] = design.id;
  // Find cannot be null here: ParentWindow gives a page a window only when its parent is a
  // TabControl.
  if (design.kind == ControlKind::TabPage) Find(design.parent)->pages.push_back(design.id);
  // A later default or cancel button replaces an earlier one.
  if (design.kind == ControlKind::Button && design.isDefault) defaultButton_ = design.id;
  if (design.kind == ControlKind::Button && design.isCancel) cancelButton_ = design.id;
  // Stored only after MakeControl succeeds, so its lookups (InTabPage, the page's look at its tab
  // control) see only controls built before it.
  controls_.emplace(design.id, std::move(control));
}

// Only labels get a font of their own, and only when bold, sized or a link; every other control
// shares font_. All come from the factory's cache.
HFONT Win32DialogView::FontFor(const ControlDesign& design) const {
  if (design.kind != ControlKind::Label || (!design.bold && design.fontHeight <= 0 && !design.link))
    return font_;
  return static_cast<HFONT>(views_.Font(design.bold, design.fontHeight, design.link, dpi_));
}

bool Win32DialogView::InTabPage(ControlId id) const {
  // Walks design parents upward from `id`, itself included; true when any of them is a TabPage.
  // The walk ends at the form or at an unknown id.
  for (const Control* c = Find(id); c != nullptr; c = Find(c->design.parent)) {
    if (c->design.kind == ControlKind::TabPage) return true;
    if (c->design.parent == kFormId) break;
  }
  return false;
}

HWND Win32DialogView::MakeContainer(HWND parent, const RECT& r, bool themed) {
  // A child dialog, so the dialog manager handles focus and colours inside it; WS_EX_CONTROLPARENT
  // lets Tab move into its controls.
  HWND container =
      CreateDialogWindow(parent, WS_CHILD | WS_VISIBLE | DS_CONTROL | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                         WS_EX_CONTROLPARENT, this);
  if (container == nullptr) return nullptr;
  SendMessageW(container, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  // Placed without repainting, in its parent's client coordinates.
  MoveWindow(container, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  if (themed) UseTabTexture(container);
  return container;
}

// Creates the native window for one design kind, in device pixels relative to `parent`, with
// native id kControlIdBase + design.id so WM_COMMAND can name it. Per-kind state (brush, frame,
// track-bar position) is written into `control`; a kind with no case here yields null and Build
// skips it.
HWND Win32DialogView::MakeControl(const ControlDesign& design, HWND parent, Control& control) {
  const RECT r = ToNative(design.bounds);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  const std::wstring caption = Wide(design.caption);
  // True when some container above the control is a TabPage, whose body shows the tab texture.
  const bool themed = InTabPage(design.parent);
  const DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  // Every input control is a tab stop and starts a group of its own.
  const DWORD input = child | WS_TABSTOP | WS_GROUP;
  HMENU nativeId = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlIdBase + design.id));
  auto make = [&](DWORD exStyle, const wchar_t* cls, const std::wstring& text, DWORD style, int height) {
    HWND hwnd = CreateWindowExW(exStyle, cls, text.c_str(), style, r.left, r.top, w, height, parent, nativeId,
                                GetModuleHandleW(nullptr), nullptr);
    if (hwnd) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(design)), FALSE);
    return hwnd;
  };

  HWND hwnd = nullptr;
  switch (design.kind) {
    case ControlKind::Panel:
      // A colour other than 0xFFFFFFFF gives the panel a brush, the top byte dropped to make a
      // COLORREF; such a panel skips the tab texture so its own colour shows.
      if (design.color != 0xFFFFFFFFu) control.brush = CreateSolidBrush(design.color & 0x00FFFFFFu);
      hwnd = MakeContainer(parent, r, themed && control.brush == nullptr);
      break;
    case ControlKind::GroupBox:
      hwnd = MakeContainer(parent, r, themed);
      if (hwnd == nullptr) break;
      // The native group box is a child of the container, filling it from (0, 0); it is not in
      // byWindow_, so it is never taken for a control.
      control.frame = CreateWindowExW(0, L"BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0,
                                      0, w, h, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xFFFF)),
                                      GetModuleHandleW(nullptr), nullptr);
      SendMessageW(control.frame, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      break;
    case ControlKind::TabPage:
      // Hidden until chosen; placed over the tab control's display area, just above it, so the
      // tab control (clipping its siblings) never paints over it.
      hwnd = MakeContainer(parent, RECT{0, 0, 0, 0}, true);
      if (hwnd == nullptr) break;
      ShowWindow(hwnd, SW_HIDE);
      // GW_HWNDPREV is the sibling just above the tab control in z-order; inserting after it puts
      // the page directly above the tab control. With none, the tab control is topmost and the
      // page goes to the top.
      if (HWND above = GetWindow(Find(design.parent)->hwnd, GW_HWNDPREV)) {
        SetWindowPos(hwnd, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      } else {
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
      break;
    case ControlKind::TabControl:
      // The display area inside it is found later by PageRect.
      hwnd = make(0, WC_TABCONTROLW, L"", input, h);
      break;
    case ControlKind::Label: {
      // A non-wrapping label is centred vertically in its box; SS_NOPREFIX shows an ampersand as
      // itself.
      DWORD style = child | SS_NOPREFIX | (design.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP | SS_CENTERIMAGE);
      // SS_NOTIFY makes a click send STN_CLICKED, which OnCommand turns into Click.
      if (design.link) style |= SS_NOTIFY;
      hwnd = make(0, L"STATIC", caption, style, h);
      break;
    }
    case ControlKind::Image:
      hwnd = make(0, L"STATIC", L"", child | SS_BITMAP | SS_CENTERIMAGE, h);
      break;
    case ControlKind::Bevel:
      // Wider than tall (or square) gives a horizontal line, else a vertical one.
      hwnd = make(0, L"STATIC", L"", child | (w >= h ? SS_ETCHEDHORZ : SS_ETCHEDVERT), h);
      // An etched line sizes itself to its edge on creation; it keeps the designed size.
      if (hwnd) MoveWindow(hwnd, r.left, r.top, w, h, FALSE);
      break;
    case ControlKind::CheckBox:
      hwnd = make(0, L"BUTTON", caption, input | BS_AUTOCHECKBOX, h);
      break;
    case ControlKind::Button:
      hwnd = make(0, L"BUTTON", caption, input | (design.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), h);
      break;
    case ControlKind::Edit:
      hwnd = make(WS_EX_CLIENTEDGE, L"EDIT", caption,
                  input | ES_AUTOHSCROLL | (design.readOnly ? ES_READONLY : 0), h);
      if (hwnd && design.maxLength > 0)
        SendMessageW(hwnd, EM_SETLIMITTEXT, static_cast<WPARAM>(design.maxLength), 0);
      break;
    case ControlKind::Memo:
      hwnd =
          make(WS_EX_CLIENTEDGE, L"EDIT", ToCrLf(design.caption),
               input | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | (design.readOnly ? ES_READONLY : 0), h);
      break;
    case ControlKind::ComboBox:
      // The window height includes the open list: a 21-pixel field at 96 dpi is created 221 high
      // and its field's item height set to 15.
      hwnd = make(0, L"COMBOBOX", L"", input | CBS_DROPDOWNLIST | WS_VSCROLL, h + Scale(kDropDownPixels));
      // The closed field takes the designed height.
      if (hwnd) SendMessageW(hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), std::max(1, h - 6));
      break;
    case ControlKind::TrackBar:
      hwnd = make(0, TRACKBAR_CLASSW, L"", input | TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS, h);
      if (hwnd == nullptr) break;
      // The range runs from minimum to max(minimum, maximum), so an inverted range collapses to
      // one value.
      SendMessageW(hwnd, TBM_SETRANGEMIN, FALSE, design.minimum);
      SendMessageW(hwnd, TBM_SETRANGEMAX, FALSE, std::max(design.minimum, design.maximum));
      SendMessageW(hwnd, TBM_SETPAGESIZE, 0, std::max(1, design.pageSize));
      SendMessageW(hwnd, TBM_SETLINESIZE, 0, 1);
      // A tick every tenth of the span, at least 1: 0..100 ticks every 10, 0..5 every 1.
      SendMessageW(hwnd, TBM_SETTICFREQ,
                   static_cast<WPARAM>(std::max(1, (design.maximum - design.minimum) / 10)), 0);
      SendMessageW(hwnd, TBM_SETPOS, TRUE, design.minimum);
      // The start position is read back, so OnScroll raises nothing until the user really moves
      // the thumb.
      control.position = static_cast<int>(SendMessageW(hwnd, TBM_GETPOS, 0, 0));
      break;
    case ControlKind::CheckList: {
      // A report list view with one headerless column and check boxes serves as the check list;
      // the column is as wide as the client less a vertical scroll bar.
      hwnd =
          make(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
               input | WS_VSCROLL | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS, h);
      if (hwnd == nullptr) break;
      SendMessageW(hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                   LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
      RECT client{};
      GetClientRect(hwnd, &client);
      LVCOLUMNW column{};
      column.mask = LVCF_WIDTH;
      column.cx = client.right - GetSystemMetrics(SM_CXVSCROLL);
      SendMessageW(hwnd, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
      break;
    }
  }
  return hwnd;
}

// ---- tab pages -------------------------------------------------------------------------------

// The display area of a tab control, in its parent's client coordinates.
RECT Win32DialogView::PageRect(const Control& tabs) const {
  // TCM_ADJUSTRECT with FALSE turns the tab control's client rect into its display area;
  // offsetting by the control's place in its parent gives page coordinates, since pages are its
  // siblings.
  RECT area{};
  GetClientRect(tabs.hwnd, &area);
  SendMessageW(tabs.hwnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  const RECT place = RectInParent(tabs.hwnd);
  OffsetRect(&area, place.left, place.top);
  return area;
}

void Win32DialogView::PlacePages(Control& tabs) {
  // Every page gets the same area, hidden ones too, so a page shown later needs no placing.
  const RECT area = PageRect(tabs);
  for (ControlId id : tabs.pages) {
    if (Control* page = Find(id))
      SetWindowPos(page->hwnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// The tab row holds the pages that are not hidden, in design order; the chosen page stays
// chosen while it has a tab, else the first one is.
void Win32DialogView::RebuildTabs(Control& tabs) {
  // The active page is read before the items go, since the selection is lost with them. Items
  // carry the page id in lParam and hidden pages are skipped: with pages A, B, C, B hidden and C
  // active, the row is A(0), C(1) and index 1 is chosen. If the active page lost its tab, chosen
  // stays 0; with no tab at all nothing is selected and every page hides.
  Quiet quiet(quiet_);
  const ControlId active = ActivePage(tabs.design.id);
  SendMessageW(tabs.hwnd, TCM_DELETEALLITEMS, 0, 0);
  int index = 0;
  int chosen = 0;
  for (ControlId id : tabs.pages) {
    const Control* page = Find(id);
    if (page == nullptr || !page->tabShown) continue;
    std::wstring text = Wide(page->design.caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text.data();
    item.lParam = id;
    SendMessageW(tabs.hwnd, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    if (id == active) chosen = index;
    ++index;
  }
  if (index > 0) SendMessageW(tabs.hwnd, TCM_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  PlacePages(tabs);
  ShowActivePage(tabs);
}

void Win32DialogView::ShowActivePage(Control& tabs) {
  const ControlId active = ActivePage(tabs.design.id);
  for (ControlId id : tabs.pages) {
    if (Control* page = Find(id)) ShowWindow(page->hwnd, id == active ? SW_SHOWNA : SW_HIDE);
  }
}

void Win32DialogView::SetActivePage(ControlId tabControl, ControlId pageId) {
  // Ignored unless the page belongs to this tab control and has a tab.
  Control* tabs = Find(tabControl, ControlKind::TabControl);
  const Control* page = Find(pageId, ControlKind::TabPage);
  if (tabs == nullptr || page == nullptr || page->design.parent != tabControl || !page->tabShown) return;
  Quiet quiet(quiet_);
  const int count = static_cast<int>(SendMessageW(tabs->hwnd, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    SendMessageW(tabs->hwnd, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    // The tab is found by the page id in its lParam, not by position, since hidden pages leave
    // gaps.
    if (item.lParam == pageId) SendMessageW(tabs->hwnd, TCM_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
  // TCM_SETCURSEL sends no selection notification, so the page is shown here directly.
  ShowActivePage(*tabs);
}

// 0 when there is no such tab control, no selection or the item cannot be read; else the page id
// kept in the selected tab's lParam.
ControlId Win32DialogView::ActivePage(ControlId tabControl) const {
  const Control* tabs = Find(tabControl, ControlKind::TabControl);
  if (tabs == nullptr) return 0;
  const int current = static_cast<int>(SendMessageW(tabs->hwnd, TCM_GETCURSEL, 0, 0));
  if (current < 0) return 0;
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  if (!SendMessageW(tabs->hwnd, TCM_GETITEMW, static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(&item)))
    return 0;
  return static_cast<ControlId>(item.lParam);
}

// ---- texts, states and geometry ---------------------------------------------------------------

void Win32DialogView::SetText(ControlId id, const std::string& text) {
  // Texts set by the core raise no Change, though an edit control answers a new text with
  // EN_CHANGE.
  Quiet quiet(quiet_);
  if (id == kFormId) {
    SetWindowTextW(hwnd_, Wide(text).c_str());
    return;
  }
  Control* control = Find(id);
  if (control == nullptr) return;
  switch (control->design.kind) {
    case ControlKind::Label:
    case ControlKind::CheckBox:
    case ControlKind::Button:
    case ControlKind::Edit:
      SetWindowTextW(control->hwnd, Wide(text).c_str());
      break;
    case ControlKind::GroupBox:
      SetWindowTextW(control->frame, Wide(text).c_str());
      break;
    case ControlKind::Memo:
      SetWindowTextW(control->hwnd, ToCrLf(text).c_str());
      break;
    case ControlKind::TabPage:
      // A page's caption lives only in its design and in the tab row, so the row is rebuilt to
      // show it.
      control->design.caption = text;
      if (Control* tabs = Find(control->design.parent, ControlKind::TabControl)) RebuildTabs(*tabs);
      break;
    // Other kinds keep their text unchanged here.
    default:
      break;
  }
}

// A ComboBox reports its window text, the current choice of a drop-down list; a Memo's CRLFs come
// back as LF.
std::string Win32DialogView::Text(ControlId id) const {
  if (id == kFormId) return Utf8(WindowText(hwnd_));
  const Control* control = Find(id);
  if (control == nullptr) return {};
  switch (control->design.kind) {
    case ControlKind::Label:
    case ControlKind::CheckBox:
    case ControlKind::Button:
    case ControlKind::Edit:
    case ControlKind::ComboBox:
      return Utf8(WindowText(control->hwnd));
    case ControlKind::GroupBox:
      return Utf8(WindowText(control->frame));
    case ControlKind::Memo:
      return FromCrLf(WindowText(control->hwnd));
    case ControlKind::TabPage:
      return control->design.caption;
    default:
      return {};
  }
}

void Win32DialogView::SetVisible(ControlId id, bool visible) {
  // The form is never in controls_, so kFormId is ignored here.
  Control* control = Find(id);
  if (control == nullptr) return;
  Quiet quiet(quiet_);
  if (control->design.kind == ControlKind::TabPage) {
    // For a page, visibility means its tab: hiding the active page's tab moves the selection to
    // the first remaining tab.
    control->tabShown = visible;
    if (Control* tabs = Find(control->design.parent, ControlKind::TabControl)) RebuildTabs(*tabs);
    return;
  }
  // SW_SHOWNA shows without activating, so focus stays where it was.
  ShowWindow(control->hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

bool Win32DialogView::IsVisible(ControlId id) const {
  if (id == kFormId) return IsWindowVisible(hwnd_) != FALSE;
  const Control* control = Find(id);
  if (control == nullptr) return false;
  if (control->design.kind == ControlKind::TabPage) return control->tabShown;
  // Only the control's own WS_VISIBLE bit: a control in a hidden container or an inactive page
  // still reports true.
  return (GetWindowLongW(control->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool Win32DialogView::ContainersEnabled(ControlId parent) const {
  // False when any container up the chain has its own state disabled; an unknown parent or the
  // form counts as enabled.
  for (const Control* c = Find(parent); c != nullptr; c = Find(c->design.parent)) {
    if (!c->enabled) return false;
    if (c->design.parent == kFormId) break;
  }
  return true;
}

// A disabled container greys what it holds, without changing their own states.
void Win32DialogView::ApplyEnabled(Control& control) {
  // Effective state = own state and every container's. Recursing through controls_ pushes it down:
  // disabling a Panel greys a button in it, and enabling the Panel again enables the button only
  // if its own flag is still true. Each level scans every control.
  const BOOL enabled = control.enabled && ContainersEnabled(control.design.parent);
  EnableWindow(control.hwnd, enabled);
  if (control.frame) EnableWindow(control.frame, enabled);
  for (auto& [id, other] : controls_)
    if (other.design.parent == control.design.id && id != control.design.id) ApplyEnabled(other);
}

void Win32DialogView::SetEnabled(ControlId id, bool enabled) {
  Control* control = Find(id);
  if (control == nullptr) return;
  Quiet quiet(quiet_);
  control->enabled = enabled;
  ApplyEnabled(*control);
}

bool Win32DialogView::IsEnabled(ControlId id) const {
  if (id == kFormId) return IsWindowEnabled(hwnd_) != FALSE;
  const Control* control = Find(id);
  // The control's own state, not the effective one that its containers may override.
  return control != nullptr && control->enabled;
}

void Win32DialogView::Place(Control& control, const gfx::Rect& bounds) {
  const RECT r = ToNative(bounds);
  int height = r.bottom - r.top;
  // A combo's window height keeps the open list below its field, as at creation.
  if (control.design.kind == ControlKind::ComboBox) height += Scale(kDropDownPixels);
  MoveWindow(control.hwnd, r.left, r.top, r.right - r.left, height, TRUE);
  // The group's frame keeps filling its container from (0, 0).
  if (control.frame) MoveWindow(control.frame, 0, 0, r.right - r.left, r.bottom - r.top, TRUE);
}

void Win32DialogView::SetBounds(ControlId id, const gfx::Rect& bounds) {
  Control* control = Find(id);
  // A page always fills its tab control's display area.
  if (control == nullptr || control->design.kind == ControlKind::TabPage) return;
  Quiet quiet(quiet_);
  // The stored design follows, so Place and later reads agree with what the core set.
  control->design.bounds = bounds;
  Place(*control, bounds);
  if (control->design.kind == ControlKind::TabControl) PlacePages(*control);
  // An image is rendered again for its new size, which matters when it stretches.
  if (control->design.kind == ControlKind::Image) RenderImage(*control);
}

// In design pixels: at 120 dpi a left edge designed at 10 lies at 13 natively (12.5 rounds up) and
// reads back as 10.
gfx::Rect Win32DialogView::Bounds(ControlId id) const {
  if (id == kFormId) return ClientRect();
  const Control* control = Find(id);
  if (control == nullptr) return {};
  if (control->design.kind == ControlKind::TabPage) {
    // In the tab control's client coordinates, as its pages lie in it.
    const Control* tabs = Find(control->design.parent);
    // A page always has a tab control here: Build places pages only under one.
    RECT area = PageRect(*tabs);
    const RECT place = RectInParent(tabs->hwnd);
    OffsetRect(&area, -place.left, -place.top);
    return FromNative(area);
  }
  return FromNative(RectInParent(control->hwnd));
}

// Negative sizes clamp to 0. AdjustWindowRectEx sizes the frame for a one-line menu; if the client
// area comes out short, the shortfall is added and the window resized again, e.g. 400 wanted, 381
// got: the frame grows by 19.
void Win32DialogView::SetClientSize(std::int32_t width, std::int32_t height) {
  const RECT wanted{0, 0, Scale(std::max(0, width)), Scale(std::max(0, height))};
  RECT frame = wanted;
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)), GetMenu(hwnd_) != nullptr,
                     static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_EXSTYLE)));
  // A menu bar that wraps takes more than one line: the second pass makes up for it.
  for (int pass = 0; pass < 2; ++pass) {
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(hwnd_, &client);
    if (client.right == wanted.right && client.bottom == wanted.bottom) break;
    frame.right += wanted.right - client.right;
    frame.bottom += wanted.bottom - client.bottom;
  }
}

gfx::Rect Win32DialogView::ClientRect() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  return FromNative(client);
}

void Win32DialogView::SetChecked(ControlId id, bool checked) {
  // CheckBox only; any other id is ignored.
  if (Control* box = Find(id, ControlKind::CheckBox)) {
    Quiet quiet(quiet_);
    SendMessageW(box->hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

bool Win32DialogView::IsChecked(ControlId id) const {
  const Control* box = Find(id, ControlKind::CheckBox);
  return box != nullptr && SendMessageW(box->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// ---- lists -----------------------------------------------------------------------------------

void Win32DialogView::SetItems(ControlId id, const std::vector<std::string>& items) {
  // A new item list clears the choice; index -1 is recorded so the user's next choice raises
  // Change.
  Quiet quiet(quiet_);
  if (Control* combo = Find(id, ControlKind::ComboBox)) {
    SendMessageW(combo->hwnd, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items)
      SendMessageW(combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    SendMessageW(combo->hwnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    combo->index = -1;
  } else if (Control* list = Find(id, ControlKind::CheckList)) {
    // Redraw is off while filling, and LVM_SETITEMCOUNT reserves room for the whole list first.
    SendMessageW(list->hwnd, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list->hwnd, LVM_DELETEALLITEMS, 0, 0);
    SendMessageW(list->hwnd, LVM_SETITEMCOUNT, items.size(), 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
      std::wstring text = Wide(items[i]);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(i);
      item.pszText = text.data();
      const LRESULT at = SendMessageW(list->hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      LVITEMW state{};
      state.stateMask = LVIS_STATEIMAGEMASK;
      // Each new item gets state image 1, the empty box; OnNotify ignores it since no image was
      // there before.
      state.state = INDEXTOSTATEIMAGEMASK(1);
      SendMessageW(list->hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&state));
    }
    SendMessageW(list->hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list->hwnd, nullptr, TRUE);
  }
}

std::vector<std::string> Win32DialogView::Items(ControlId id) const {
  std::vector<std::string> items;
  if (const Control* combo = Find(id, ControlKind::ComboBox)) {
    const int count = static_cast<int>(SendMessageW(combo->hwnd, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // Each combo text is read with a buffer sized from its own length plus the terminator.
      const LRESULT length = SendMessageW(combo->hwnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
      std::wstring text(static_cast<std::size_t>(std::max<LRESULT>(0, length)) + 1, L'\0');
      const LRESULT copied = SendMessageW(combo->hwnd, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                          reinterpret_cast<LPARAM>(text.data()));
      text.resize(static_cast<std::size_t>(std::max<LRESULT>(0, copied)));
      items.push_back(Utf8(text));
    }
  } else if (const Control* list = Find(id, ControlKind::CheckList)) {
    const int count = static_cast<int>(SendMessageW(list->hwnd, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // Each list text is read into a 1024-character buffer and trimmed to the count
      // LVM_GETITEMTEXTW reports.
      std::wstring text(1024, L'\0');
      LVITEMW item{};
      item.iSubItem = 0;
      item.pszText = text.data();
      item.cchTextMax = static_cast<int>(text.size());
      const LRESULT copied =
          SendMessageW(list->hwnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      text.resize(static_cast<std::size_t>(std::max<LRESULT>(0, copied)));
      items.push_back(Utf8(text));
    }
  }
  return items;
}

void Win32DialogView::SetItemIndex(ControlId id, int index) {
  Quiet quiet(quiet_);
  if (Control* combo = Find(id, ControlKind::ComboBox)) {
    const int count = static_cast<int>(SendMessageW(combo->hwnd, CB_GETCOUNT, 0, 0));
    // An index out of range clears the choice; the recorded index is read back from the control,
    // so NoteIndex raises nothing for this change.
    SendMessageW(combo->hwnd, CB_SETCURSEL, static_cast<WPARAM>(index >= 0 && index < count ? index : -1), 0);
    combo->index = static_cast<int>(SendMessageW(combo->hwnd, CB_GETCURSEL, 0, 0));
  } else if (Control* list = Find(id, ControlKind::CheckList)) {
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Index -1 applies the state to every item, so all selection and focus are cleared first and
    // an invalid index leaves none selected.
    SendMessageW(list->hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    const int count = static_cast<int>(SendMessageW(list->hwnd, LVM_GETITEMCOUNT, 0, 0));
    if (index < 0 || index >= count) return;
    LVITEMW chosen{};
    chosen.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    chosen.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list->hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&chosen));
    // The chosen item is scrolled into view; FALSE allows no partial view.
    SendMessageW(list->hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
  }
}

int Win32DialogView::ItemIndex(ControlId id) const {
  if (const Control* combo = Find(id, ControlKind::ComboBox))
    return static_cast<int>(SendMessageW(combo->hwnd, CB_GETCURSEL, 0, 0));
  if (const Control* list = Find(id, ControlKind::CheckList))
    return static_cast<int>(
        SendMessageW(list->hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  return -1;
}

void Win32DialogView::SetItemChecked(ControlId id, int index, bool checked) {
  Control* list = Find(id, ControlKind::CheckList);
  // Out-of-range indices and non-list ids are ignored.
  if (list == nullptr || index < 0 ||
      index >= static_cast<int>(SendMessageW(list->hwnd, LVM_GETITEMCOUNT, 0, 0)))
    return;
  // Quiet keeps the LVN_ITEMCHANGED this causes from reaching the core as a user's check.
  Quiet quiet(quiet_);
  LVITEMW state{};
  state.stateMask = LVIS_STATEIMAGEMASK;
  // State image 2 shows the checked box, 1 the empty one, matching what SetItems and IsItemChecked
  // use.
  state.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  SendMessageW(list->hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
}

bool Win32DialogView::IsItemChecked(ControlId id, int index) const {
  const Control* list = Find(id, ControlKind::CheckList);
  if (list == nullptr || index < 0 ||
      index >= static_cast<int>(SendMessageW(list->hwnd, LVM_GETITEMCOUNT, 0, 0)))
    return false;
  const LRESULT state =
      SendMessageW(list->hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_STATEIMAGEMASK);
  return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

void Win32DialogView::SetPosition(ControlId id, int position) {
  if (Control* bar = Find(id, ControlKind::TrackBar)) {
    Quiet quiet(quiet_);
    // The track bar clamps to its range, so the value is read back: 150 on a 0..100 bar is stored
    // as 100, and OnScroll then sees no change.
    SendMessageW(bar->hwnd, TBM_SETPOS, TRUE, position);
    bar->position = static_cast<int>(SendMessageW(bar->hwnd, TBM_GETPOS, 0, 0));
  }
}

int Win32DialogView::Position(ControlId id) const {
  const Control* bar = Find(id, ControlKind::TrackBar);
  // 0 for an id that is not a track bar.
  return bar == nullptr ? 0 : static_cast<int>(SendMessageW(bar->hwnd, TBM_GETPOS, 0, 0));
}

// ---- images ----------------------------------------------------------------------------------

void Win32DialogView::SetImage(ControlId id, const gfx::Bitmap& picture) {
  Control* image = Find(id, ControlKind::Image);
  if (image == nullptr) return;
  // The view keeps its own copy, so it can render again at a new size after the core's bitmap
  // changes.
  image->picture = picture.Clone();
  RenderImage(*image);
}

// A stretched picture is scaled here, with the halftone filter, to the control's size; the
// control then shows it pixel for pixel, centred.
void Win32DialogView::RenderImage(Control& control) {
  // Scaling happens only when stretch is set, the client area is not empty and the sizes differ;
  // else the original pixels are shown. An empty picture sets no bitmap, which clears the control.
  HBITMAP old = control.bitmap;
  control.bitmap = nullptr;
  if (!control.picture.IsEmpty()) {
    RECT client{};
    GetClientRect(control.hwnd, &client);
    const gfx::Rect source = gfx::Rect::FromSize(0, 0, control.picture.Width(), control.picture.Height());
    if (control.design.stretch && client.right > 0 && client.bottom > 0 &&
        (client.right != control.picture.Width() || client.bottom != control.picture.Height())) {
      gfx::Bitmap scaled(client.right, client.bottom);
      gfx::StretchBlt(scaled, gfx::Rect::FromSize(0, 0, client.right, client.bottom), control.picture,
                      source);
      control.bitmap = MakeDib(scaled);
    } else {
      control.bitmap = MakeDib(control.picture);
    }
  }
  // STM_SETIMAGE returns the bitmap shown before; the view's old bitmap is deleted only after the
  // control has let go of it.
  auto shownBefore = reinterpret_cast<HBITMAP>(
      SendMessageW(control.hwnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(control.bitmap)));
  if (shownBefore != nullptr && shownBefore != old) DeleteObject(shownBefore);  // a copy the control made
  if (old != nullptr) DeleteObject(old);
  // The control repaints, erasing what the old picture left.
  InvalidateRect(control.hwnd, nullptr, TRUE);
}

// ---- the user's actions ----------------------------------------------------------------------

void Win32DialogView::Raise(const DialogEvent& event) {
  // Events are dropped while quiet or with no handler set.
  if (quiet_ > 0 || !handler_) return;
  // The handler may replace itself; the one running stays alive until it returns.
  auto handler = handler_;
  handler(event);
}

// TRUE marks a message handled, as a dialog procedure must return; other results go through
// DWLP_MSGRESULT. It serves the form and every container, since all are bound to this view, so
// commands from controls inside panels and pages arrive here too.
INT_PTR Win32DialogView::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (lParam == 0 && LOWORD(wParam) == IDCANCEL) {
        Escape();  // the dialog manager's Escape
      } else {
        // The low word is the native id, the high word the notification code, the lParam the
        // sending control.
        OnCommand(reinterpret_cast<HWND>(lParam), LOWORD(wParam), HIWORD(wParam));
      }
      return TRUE;
    case WM_NOTIFY:
      OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
      // Result 0 accepts the default, e.g. lets a tab selection change go ahead.
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
      return TRUE;
    case WM_HSCROLL:
      // Only controls such as the track bar send this with a window in lParam; a window's own
      // scroll bar has none.
      if (lParam != 0) OnScroll(reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return ControlColor(hwnd, message, wParam, lParam);
    case WM_SETCURSOR: {
      // A hand cursor over link labels only; TRUE in DWLP_MSGRESULT keeps the default from setting
      // the arrow back.
      const Control* control = ByWindow(reinterpret_cast<HWND>(wParam));
      if (control == nullptr || !control->design.link) return FALSE;
      SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_PAINT: {
      // A lowered Panel draws a sunken edge round its client area; the form and other containers
      // paint by default.
      const Control* panel = ByWindow(hwnd);
      if (panel == nullptr || !panel->design.lowered) return FALSE;
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      RECT frame{};
      GetClientRect(hwnd, &frame);
      DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
      EndPaint(hwnd, &paint);
      return TRUE;
    }
    case WM_CLOSE:
      // The close button, the system menu or Alt+F4: the form ends as cancelled.
      if (hwnd == hwnd_ && modal_) EndModal(ModalResult::Cancel);
      return TRUE;
    default:
      return FALSE;
  }
}

// Coloured panels give their background and static children the panel's brush and colour. Link
// labels elsewhere get the dialog manager's brush through DefDlgProcW plus the link colour;
// inDefault_ stops the call this causes back into ControlColor. Anything else returns FALSE for
// the default colours.
INT_PTR Win32DialogView::ControlColor(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (inDefault_) return FALSE;
  const Control* owner = ByWindow(dialog);
  const Control* control = ByWindow(reinterpret_cast<HWND>(lParam));
  if (owner != nullptr && owner->brush != nullptr) {
    if (message == WM_CTLCOLORSTATIC)
      SetBkColor(reinterpret_cast<HDC>(wParam), owner->design.color & 0x00FFFFFFu);
    return reinterpret_cast<INT_PTR>(owner->brush);
  }
  if (message != WM_CTLCOLORSTATIC || control == nullptr || !control->design.link) return FALSE;
  // The dialog manager's own brush (a themed page's texture among them), with the link colour.
  inDefault_ = true;
  const LRESULT brush = DefDlgProcW(dialog, message, wParam, lParam);
  inDefault_ = false;
  SetTextColor(reinterpret_cast<HDC>(wParam), kLinkColor);
  return static_cast<INT_PTR>(brush);
}

void Win32DialogView::OnCommand(HWND from, int nativeId, int code) {
  // Removing the offset gives back the design id.
  const ControlId id = nativeId - kControlIdBase;
  if (from == nullptr) {
    // Code 0 from no window is a menu command; only ids recorded by BuildMenu raise Menu.
    if (code == 0 && menuItems_.count(id) != 0) Raise({DialogEventKind::Menu, id});
    // The dialog manager's Enter, when it could not name the default button's window.
    else if (code == BN_CLICKED && id == defaultButton_ && defaultButton_ != 0)
      PressDefault();
    return;
  }
  Control* control = ByWindow(from);
  if (control == nullptr) return;
  switch (control->design.kind) {
    case ControlKind::Button:
    case ControlKind::CheckBox:
      if (code == BN_CLICKED) Raise({DialogEventKind::Click, control->design.id});
      break;
    case ControlKind::Label:
      if (code == STN_CLICKED && control->design.link) Raise({DialogEventKind::Click, control->design.id});
      break;
    case ControlKind::Edit:
    case ControlKind::Memo:
      if (code == EN_CHANGE) Raise({DialogEventKind::Change, control->design.id});
      break;
    case ControlKind::ComboBox:
      // A list may report one choice several times; NoteIndex turns them into at most one Change,
      // raised before the CloseUp.
      if (code == CBN_SELCHANGE || code == CBN_SELENDOK || code == CBN_CLOSEUP) NoteIndex(*control);
      if (code == CBN_CLOSEUP) Raise({DialogEventKind::CloseUp, control->design.id});
      break;
    default:
      break;
  }
}

// One Change per new choice, however many notifications the list sends about it.
void Win32DialogView::NoteIndex(Control& combo) {
  const int index = static_cast<int>(SendMessageW(combo.hwnd, CB_GETCURSEL, 0, 0));
  if (index == combo.index) return;
  combo.index = index;
  Raise({DialogEventKind::Change, combo.design.id});
}

void Win32DialogView::OnNotify(const NMHDR& header) {
  Control* control = ByWindow(header.hwndFrom);
  if (control == nullptr) return;
  if (control->design.kind == ControlKind::TabControl && header.code == static_cast<UINT>(TCN_SELCHANGE)) {
    // The user's tab change shows the chosen page; no event reaches the core.
    ShowActivePage(*control);
  } else if (control->design.kind == ControlKind::CheckList &&
             header.code == static_cast<UINT>(LVN_ITEMCHANGED)) {
    // NMLISTVIEW starts with this NMHDR, so the header is the start of the full notification.
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    const UINT before = change.uOldState & LVIS_STATEIMAGEMASK;
    const UINT after = change.uNewState & LVIS_STATEIMAGEMASK;
    // A state image appearing on a new item is no check of the user's.
    if (change.iItem >= 0 && (change.uChanged & LVIF_STATE) && before != 0 && before != after)
      Raise({DialogEventKind::Change, control->design.id, change.iItem});
  }
}

void Win32DialogView::OnScroll(HWND from) {
  Control* bar = ByWindow(from);
  if (bar == nullptr || bar->design.kind != ControlKind::TrackBar) return;
  // As NoteIndex does for combos: only a position other than the last one known raises Change,
  // once.
  const int position = static_cast<int>(SendMessageW(bar->hwnd, TBM_GETPOS, 0, 0));
  if (position == bar->position) return;
  bar->position = position;
  Raise({DialogEventKind::Change, bar->design.id});
}

// Escape presses the cancel button; without one that can be pressed, it closes the form.
void Win32DialogView::Escape() {
  const Control* cancel = Find(cancelButton_, ControlKind::Button);
  // A hidden or greyed cancel button counts as none.
  if (cancel != nullptr && IsWindowVisible(cancel->hwnd) && IsWindowEnabled(cancel->hwnd)) {
    Raise({DialogEventKind::Click, cancelButton_});
  } else if (modal_) {
    EndModal(ModalResult::Cancel);
  }
}

void Win32DialogView::PressDefault() {
  const Control* button = Find(defaultButton_, ControlKind::Button);
  // A hidden or greyed default button ignores Enter.
  if (button != nullptr && IsWindowVisible(button->hwnd) && IsWindowEnabled(button->hwnd))
    Raise({DialogEventKind::Click, defaultButton_});
}

// A multi-line edit keeps Enter and Escape from the dialog manager (and would close its page);
// in a read-only one they do what they do everywhere else in the form.
bool Win32DialogView::PreTranslate(const MSG& msg) {
  // Runs before IsDialogMessageW in the modal loop; true consumes the key. Escape in any memo acts
  // as the form's Escape; Enter stays in an editable memo as a new line and presses the default
  // button in a read-only one.
  if (msg.message != WM_KEYDOWN || (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE)) return false;
  const Control* memo = ByWindow(msg.hwnd);
  if (memo == nullptr || memo->design.kind != ControlKind::Memo) return false;
  if (msg.wParam == VK_ESCAPE) {
    Escape();
    return true;
  }
  if (!memo->design.readOnly) return false;
  PressDefault();
  return true;
}

// ---- modal show ------------------------------------------------------------------------------

// Centred on the primary monitor, or on the owner when it shows; kept on the work area of
// the monitor it lands on, so its title bar can be reached.
void Win32DialogView::PlaceForm() {
  RECT form{};
  GetWindowRect(hwnd_, &form);
  const int width = form.right - form.left;
  const int height = form.bottom - form.top;
  // The primary screen is the area unless the owner is used.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  if (placement_ == FormPlacement::OwnerCenter && owner != nullptr && IsWindowVisible(owner))
    GetWindowRect(owner, &area);
  int x = area.left + (area.right - area.left - width) / 2;
  // E.g. a 400 by 300 form on a 1920 by 1080 screen lands at (760, 390).
  int y = area.top + (area.bottom - area.top - height) / 2;
  const RECT wanted{x, y, x + width, y + height};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    // Pushed back onto the work area; a form larger than the area keeps its left or top edge on
    // it.
    x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - width));
    y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - height));
  }
  SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

ModalResult Win32DialogView::ShowModal() {
  // A nested call while the loop already runs returns Cancel at once.
  if (modal_) return ModalResult::Cancel;
  modal_ = true;
  ended_ = false;
  result_ = ModalResult::None;
  PlaceForm();
  // As a modal dialog does: the owner takes no input until the form ends.
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  // Only an owner that was enabled is disabled and later enabled again, so one already disabled by
  // an outer modal form stays disabled.
  const bool disabledOwner = owner != nullptr && IsWindowEnabled(owner);
  if (disabledOwner) EnableWindow(owner, FALSE);
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  if (!IsChild(hwnd_, GetFocus())) {
    // Focus goes to the first tab stop unless a control of the form already holds it; TRUE in
    // lParam makes WM_NEXTDLGCTL take the window given and update the default button.
    if (HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE))
      SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
  }

  MSG msg;
  // Runs until EndModal sets ended_ or the form is destroyed; a GetMessageW error leaves with
  // whatever result was recorded.
  while (!ended_ && IsWindow(hwnd_)) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      // The application is quitting: end the form and leave the request for the outer loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      result_ = ModalResult::Cancel;
      break;
    }
    // The dialog manager handles Tab, Enter, Escape and mnemonics; everything else is dispatched
    // as usual.
    if (PreTranslate(msg) || IsDialogMessageW(hwnd_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  // The owner is enabled before the form hides, so the activation goes back to it.
  if (disabledOwner) EnableWindow(owner, TRUE);
  ShowWindow(hwnd_, SW_HIDE);
  modal_ = false;
  // Anything but Ok, including None when the form was destroyed, reports Cancel.
  return result_ == ModalResult::Ok ? ModalResult::Ok : ModalResult::Cancel;
}

void Win32DialogView::EndModal(ModalResult result) {
  // Recorded as Ok or Cancel only; a call outside the loop just records it, and the next ShowModal
  // resets both.
  result_ = result == ModalResult::Ok ? ModalResult::Ok : ModalResult::Cancel;
  ended_ = true;
  PostMessageW(hwnd_, WM_NULL, 0, 0);  // wakes the modal loop when called outside a message
}

void Win32DialogView::ShowMessage(const std::string& caption, const std::string& text, MessageKind kind) {
  const UINT icon = kind == MessageKind::Error     ? MB_ICONERROR
                    : kind == MessageKind::Warning ? MB_ICONWARNING
                                                   : MB_ICONINFORMATION;
  // Above the form when it shows, else above what the form would have been above.
  HWND owner = IsWindowVisible(hwnd_) ? hwnd_ : GetWindow(hwnd_, GW_OWNER);
  // With no owner the box is task-modal, blocking the thread's other windows until it closes.
  MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | icon | (owner ? 0 : MB_TASKMODAL));
}

}  // namespace

// ---- the factory -----------------------------------------------------------------------------

Win32DialogViews::Win32DialogViews(std::uintptr_t applicationOwner) : applicationOwner_(applicationOwner) {
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof classes;
  // The tab, track-bar and list-view classes MakeControl creates; registered before any view is
  // made.
  classes.dwICC = ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES;
  InitCommonControlsEx(&classes);
}

Win32DialogViews::~Win32DialogViews() {
  // Fonts are shared by every view and freed only here, so no view may outlive its factory.
  for (auto& [key, font] : fonts_) DeleteObject(static_cast<HFONT>(font));
}

std::unique_ptr<DialogView> Win32DialogViews::CreateView(const DialogDesign& design, DialogView* owner) {
  // The given view's form, else the application owner from the command line.
  HWND ownerWindow = owner ? ToHwnd(FormOf(*owner)) : ToHwnd(applicationOwner_);
  // A stale handle is dropped, so the form stands alone and gets a taskbar button.
  if (ownerWindow != nullptr && !IsWindow(ownerWindow)) ownerWindow = nullptr;
  return std::make_unique<Win32DialogView>(*this, design, ownerWindow);
}

std::uintptr_t Win32DialogViews::FormOf(const DialogView& view) {
  const auto* ours = dynamic_cast<const Win32DialogView*>(&view);
  // 0 for a view that is not one of this backend's.
  return ours ? FromHwnd(ours->Form()) : 0;
}

std::uintptr_t Win32DialogViews::WindowOf(const DialogView& view, ControlId id) {
  const auto* ours = dynamic_cast<const Win32DialogView*>(&view);
  return ours ? FromHwnd(ours->WindowOf(id)) : 0;
}

// The face of the system's message font, at the design's size: the forms are laid out in
// pixels for an 8-point font, and the message font of newer systems is larger.
void* Win32DialogViews::Font(bool bold, int pixelHeight, bool underline, int dpi) {
  // Key: bit 1 bold, bit 2 underline, plus the scaled height; a plain default font at 120 dpi is
  // {0, 14}, a bold link at 96 dpi is {3, 11}.
  const int height = MulDiv(pixelHeight > 0 ? pixelHeight : kFontPixels, dpi, kDesignDpi);
  const std::pair<int, int> key{(bold ? 1 : 0) | (underline ? 2 : 0), height};
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  LOGFONTW font{};
  // Face and charset come from the system's message font, its size and styles replaced below; if
  // the metrics cannot be read, the shell dialog face is used.
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    font = metrics.lfMessageFont;
  } else {
    lstrcpynW(font.lfFaceName, L"MS Shell Dlg 2", LF_FACESIZE);
    font.lfCharSet = DEFAULT_CHARSET;
  }
  // A negative height asks GDI for that character height in pixels.
  font.lfHeight = -height;
  font.lfWidth = 0;
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = FALSE;
  font.lfUnderline = underline ? TRUE : FALSE;
  HFONT made = CreateFontIndirectW(&font);
  fonts_[key] = made;
  return made;
}

std::uintptr_t Win32DialogViews::CommandLineOwner() { return OwnerFromCommandLine(GetCommandLineW()); }

// Skips the program name, quoted or not, and the spaces after it, then needs -c or /c in either
// case, with optional spaces or colons before the number: `app.exe /c:0x1A2B` gives 0x1A2B and
// `"app.exe" -C 6699` gives 6699. Only the first argument is looked at; anything else gives 0.
std::uintptr_t OwnerFromCommandLine(const std::wstring& commandLine) {
  const wchar_t* p = commandLine.c_str();
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
  } else {
    while (*p && *p != L' ') ++p;
  }
  if (*p) ++p;
  while (*p == L' ') ++p;
  if (*p == L'-' || *p == L'/') ++p;
  if (*p != L'c' && *p != L'C') return 0;
  ++p;
  while (*p == L' ' || *p == L':') ++p;
  // Handles are 32-bit values, written in decimal (or hexadecimal with 0x).
  const bool hex = p[0] == L'0' && (p[1] == L'x' || p[1] == L'X');
  // wcstoul stops at the first character that is not a digit; no digits at all give 0.
  const unsigned long value = std::wcstoul(hex ? p + 2 : p, nullptr, hex ? 16 : 10);
  // Read as a signed 32-bit value and sign-extended to pointer width, so 0x80000000 becomes
  // 0xFFFFFFFF80000000 on a 64-bit build.
  return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(static_cast<std::int32_t>(value)));
}

}  // namespace platform::win32
