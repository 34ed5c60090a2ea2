// Dialog forms as native Win32 controls, under Wine: a design becomes the standard control
// classes at their designed places, the user's actions on the native controls (and only those)
// reach the core as events, Enter and Escape work through the dialog manager.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32DialogView.h"
#include "platform/win32/Win32Text.h"

namespace {

using namespace platform;
using platform::win32::kControlIdBase;
using platform::win32::Win32DialogViews;

// Control ids as the tests use them. The form's own controls run from kTabs = 1 to kCancel = 17.
// The menu commands start at 100, so `Save=100` and `About ...=101` can be told apart from the
// controls when the menu is read back.
enum : ControlId {
  kTabs = 1,
  kPageA,
  kPageB,
  kGroup,
  kCaption,
  kLink,
  kBox,
  kCombo,
  kEdit,
  kSlider,
  kList,
  kMemo,
  kImage,
  kBevel,
  kPanel,
  kOk,
  kCancel,
  kSave = 100,
  kAbout,
};

// Builds a `ControlDesign` from the fields every control in these tests needs. Any option a kind
// needs beyond these is set on the result afterwards.
ControlDesign Control(ControlId id, ControlKind kind, ControlId parent, gfx::Rect bounds,
                      std::string caption = {}) {
  ControlDesign design;
  design.id = id;
  design.kind = kind;
  design.parent = parent;
  design.bounds = bounds;
  design.caption = std::move(caption);
  return design;
}

// A small settings form: two pages, one of them with a group, and OK/Cancel below.
DialogDesign Design(bool withCancel = true) {
  // The name and caption are arbitrary. The 400 x 300 client size is what the first test reads
  // back from the native client rectangle and from `ClientRect()`.
  DialogDesign d;
  d.name = "Tftest";
  d.caption = "Test Settings";
  d.clientWidth = 400;
  d.clientHeight = 300;
  d.border = FormBorder::Single;
  d.menu = {{"File", {{kSave, "Save"}}}, {"Help", {{kAbout, "About ..."}}}};
  using K = ControlKind;
  // The order of this list matters. The option lines below address entries by index: 8 is `kEdit`,
  // 9 is `kSlider`, 12 is `kLink`, 13 is `kMemo` and 15 is `kOk`. Inserting a control above them
  // moves those options onto other controls.
  d.controls = {
      Control(kPanel, K::Panel, kFormId, {0, 0, 100, 300}),
      Control(kImage, K::Image, kPanel, {0, 0, 100, 300}),
      Control(kTabs, K::TabControl, kFormId, {104, 4, 396, 260}),
      Control(kPageA, K::TabPage, kTabs, {}, "General"),
      Control(kCaption, K::Label, kPageA, {8, 8, 120, 24}, "Run screensaver on "),
      Control(kCombo, K::ComboBox, kPageA, {124, 8, 280, 29}),
      Control(kGroup, K::GroupBox, kPageA, {8, 40, 280, 120}, "Close Event"),
      Control(kBox, K::CheckBox, kGroup, {8, 20, 200, 37}, "Mouse move"),
      Control(kEdit, K::Edit, kGroup, {8, 44, 40, 65}, "A"),
      Control(kSlider, K::TrackBar, kPageA, {8, 170, 200, 198}),
      Control(kPageB, K::TabPage, kTabs, {}, "Transition Effects"),
      Control(kList, K::CheckList, kPageB, {8, 8, 280, 150}),
      Control(kLink, K::Label, kPageB, {8, 160, 200, 176}, "http://example.com"),
      Control(kMemo, K::Memo, kPageB, {8, 180, 280, 220}),
      Control(kBevel, K::Bevel, kFormId, {104, 264, 396, 266}),
      Control(kOk, K::Button, kFormId, {230, 270, 305, 295}, "OK"),
  };
  // A one-character edit. `EM_GETLIMITTEXT` must read back 1, and the UTF-8 test relies on a
  // multi-byte character still fitting.
  d.controls[8].maxLength = 1;
  d.controls[9].minimum = 1;
  d.controls[9].maximum = 100;
  d.controls[12].link = true;
  d.controls[13].readOnly = true;
  d.controls[15].isDefault = true;
  // Without Cancel the form has no cancel button. Escape and the close button then have to end the
  // modal loop by themselves.
  if (withCancel) {
    ControlDesign cancel = Control(kCancel, K::Button, kFormId, {315, 270, 390, 295}, "Cancel");
    cancel.isCancel = true;
    d.controls.push_back(cancel);
  }
  return d;
}

// ---- running code inside a modal loop --------------------------------------------------------

std::map<UINT_PTR, std::function<void()>>& Pending() {
  // Work waiting for its timer, keyed by the id `SetTimer` returned. It is a function-local
  // static, so it outlives each test, which is why `CancelPending` clears it.
  static std::map<UINT_PTR, std::function<void()>> pending;
  return pending;
}

// Timers made by `SetTimer` repeat, so the timer is killed first to run the work once. The entry
// is moved out and erased before the call. The work may then call `Later` again, or run a nested
// modal loop that dispatches other timers, without touching the entry being run or running it
// twice.
void CALLBACK RunPending(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto it = Pending().find(id);
  if (it == Pending().end()) return;
  std::function<void()> work = std::move(it->second);
  Pending().erase(it);
  work();
}

// Runs `work` from the message loop that runs next (a form's modal loop).
void Later(std::function<void()> work, UINT milliseconds = 0) {
  // With no window, `SetTimer` picks a fresh id and calls `RunPending` from whichever loop on this
  // thread dispatches `WM_TIMER`. The map entry can be stored after the call, because the timer
  // cannot fire until messages are dispatched.
  const UINT_PTR id = SetTimer(nullptr, 0, milliseconds, RunPending);
  Pending()[id] = std::move(work);
}

// Kills every outstanding timer, the watchdog included, so nothing scheduled for one modal run
// fires in a later run or after the view is destroyed.
void CancelPending() {
  for (auto& [id, work] : Pending()) KillTimer(nullptr, id);
  Pending().clear();
}

// Enumeration callback. It posts `WM_CLOSE` to each visible top-level window of the thread and
// returns TRUE to keep enumerating.
BOOL CALLBACK CloseAny(HWND hwnd, LPARAM) {
  if (IsWindowVisible(hwnd)) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  return TRUE;
}

// A form that the test's actions did not close is closed, and the test fails rather than hangs.
void Watchdog(bool& timedOut, UINT milliseconds = 10000) {
  // After 10 s by default the flag is set and every visible window is asked to close. The watchdog
  // then re-arms itself every 1 s, because closing one window may only uncover another modal loop,
  // such as a nested form or a message box. `timedOut` is captured by reference, so it must
  // outlive the pending timers; the fixture member does.
  Later(
      [&timedOut] {
        timedOut = true;
        EnumThreadWindows(GetCurrentThreadId(), CloseAny, 0);
        Watchdog(timedOut, 1000);
      },
      milliseconds);
}

// A key press as the keyboard delivers it: posted to the window that has the focus.
void PressKey(UINT key) {
  // Posting rather than sending puts the keys in the thread's queue. The modal loop that runs then
  // sees them the way it sees real keystrokes. Posting needs a focused window, and the ASSERT
  // returns from this function when there is none.
  HWND focus = GetFocus();
  ASSERT_NE(focus, nullptr);
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  // The key-up `lParam` carries a repeat count of 1 and the previous-state and transition bits
  // that a real key release has.
  PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

// Reads at most 63 characters into the buffer, enough for the standard class names compared here.
std::wstring ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

// Native text is wide. It is read into a 512-character buffer and converted to UTF-8, so it can be
// compared with the strings the core uses.
std::string TextOf(HWND hwnd) {
  wchar_t text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  return platform::win32::Utf8(text);
}

// Maps the window's screen rectangle into its parent's client coordinates. Designs give bounds in
// those coordinates. Two points are mapped, turning the rectangle's two corners into
// left/top/right/bottom.
gfx::Rect Geometry(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right, r.bottom};
}

LONG Style(HWND hwnd) { return GetWindowLongW(hwnd, GWL_STYLE); }

// Lists the tab captions as the native tab control shows them. Hidden pages drop out of this list
// while their windows remain.
std::vector<std::string> TabTexts(HWND tabs) {
  std::vector<std::string> texts;
  const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[128] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    texts.push_back(platform::win32::Utf8(text));
  }
  return texts;
}

// What `AnswerMessageBox` saw: the box's text and its owner window. Both stay empty when no box
// was up.
struct MessageBoxSeen {
  std::string text;
  HWND owner = nullptr;
};

// Matches a visible dialog-class window that has a child with id 0xFFFF; `AnswerMessageBox` reads
// that child's text as the message. Returning FALSE stops the enumeration at the first match and
// leaves the handle in `found`.
BOOL CALLBACK FindMessageBox(HWND hwnd, LPARAM found) {
  if (!IsWindowVisible(hwnd) || ClassOf(hwnd) != L"#32770" || GetDlgItem(hwnd, 0xFFFF) == nullptr)
    return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

// The message box up now: its text and owner; it is closed with its OK button.
MessageBoxSeen AnswerMessageBox() {
  // Only top-level windows of this thread are searched. The box must therefore be shown by the
  // thread running the test.
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindMessageBox, reinterpret_cast<LPARAM>(&box));
  MessageBoxSeen seen;
  if (box == nullptr) return seen;
  seen.text = TextOf(GetDlgItem(box, 0xFFFF));
  seen.owner = GetWindow(box, GW_OWNER);
  // Posting IDOK lets the message box's own loop end it after this callback returns.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return seen;
}

// Fixture: builds one view, records every event it raises, and can drive it modally with scripted
// user actions.
class Win32DialogViewTest : public ::testing::Test {
 protected:
  // Pending timers are cancelled before the view is destroyed, so no leftover work calls into a
  // freed view.
  void TearDown() override {
    CancelPending();
    view.reset();
  }

  // `CreateView` with no owner view, then the native form handle taken from it. Events are
  // appended in the order raised and then passed to `onEvent`, so a test can react, for example by
  // ending the modal loop.
  void Make(const DialogDesign& design) {
    view = views.CreateView(design, nullptr);
    form = reinterpret_cast<HWND>(Win32DialogViews::FormOf(*view));
    ASSERT_NE(form, nullptr);
    view->SetEventHandler([this](const DialogEvent& e) {
      events.push_back(e);
      if (onEvent) onEvent(e);
    });
  }

  // The native window of a control, by its design id.
  HWND Window(ControlId id) const { return reinterpret_cast<HWND>(Win32DialogViews::WindowOf(*view, id)); }

  // Runs the form modally; `user` plays the user once the form shows.
  ModalResult RunModal(std::function<void()> user) {
    // The user's actions are scheduled before `ShowModal` starts its loop; that loop is what runs
    // them. The watchdog guards the run. Cancelling afterwards stops the watchdog from firing in a
    // later run, while `timedOut` keeps its value for the test to check.
    Later(std::move(user));
    Watchdog(timedOut);
    const ModalResult result = view->ShowModal();
    CancelPending();
    return result;
  }

  // Kinds of the events raised so far for one id, in order. Counts are cumulative over the whole
  // test.
  std::vector<DialogEventKind> Kinds(ControlId id) const {
    std::vector<DialogEventKind> kinds;
    for (const DialogEvent& e : events)
      if (e.id == id) kinds.push_back(e.kind);
    return kinds;
  }

  Win32DialogViews views;
  std::unique_ptr<DialogView> view;
  HWND form = nullptr;
  std::vector<DialogEvent> events;
  std::function<void(const DialogEvent&)> onEvent;
  bool timedOut = false;
};

// ---- the form and its controls ----------------------------------------------------------------

TEST_F(Win32DialogViewTest, EveryControlIsANativeControlAtItsDesignedPlaceWithItsCaption) {
  // The design is kept so each control's native geometry can be compared with its designed bounds.
  const DialogDesign design = Design();
  Make(design);
  EXPECT_EQ(TextOf(form), "Test Settings");
  EXPECT_FALSE(IsWindowVisible(form));
  EXPECT_EQ(GetWindow(form, GW_OWNER), nullptr);
  // A single border gives a fixed-size form: no minimize box, no maximize box, no sizing frame.
  EXPECT_FALSE(Style(form) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  RECT client{};
  GetClientRect(form, &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  EXPECT_EQ(view->ClientRect(), (gfx::Rect{0, 0, 400, 300}));

  struct Expected {
    ControlId id;
    const wchar_t* className;
    ControlId parent;
  };
  // Expected standard class and parent for each control. Panels and group boxes are dialog-class
  // windows, and controls placed on them are their children.
  const Expected expected[] = {
      {kPanel, L"#32770", kFormId},
      {kImage, L"Static", kPanel},
      {kTabs, L"SysTabControl32", kFormId},
      {kCaption, L"Static", kPageA},
      {kCombo, L"ComboBox", kPageA},
      {kGroup, L"#32770", kPageA},
      {kBox, L"Button", kGroup},
      {kEdit, L"Edit", kGroup},
      {kSlider, L"msctls_trackbar32", kPageA},
      {kList, L"SysListView32", kPageB},
      {kLink, L"Static", kPageB},
      {kMemo, L"Edit", kPageB},
      {kBevel, L"Static", kFormId},
      {kOk, L"Button", kFormId},
      {kCancel, L"Button", kFormId},
  };
  for (const Expected& e : expected) {
    HWND hwnd = Window(e.id);
    ASSERT_NE(hwnd, nullptr) << e.id;
    // Case-insensitive, since the same standard class can be reported as, say, `Static` or
    // `STATIC`.
    EXPECT_EQ(lstrcmpiW(ClassOf(hwnd).c_str(), e.className), 0)
        << e.id << " is a " << platform::win32::Utf8(ClassOf(hwnd));
    const ControlDesign* designed = nullptr;
    // The last design entry with the id is taken. Every id in the table is in the design, so
    // `designed` is set.
    for (const ControlDesign& c : design.controls)
      if (c.id == e.id) designed = &c;
    EXPECT_EQ(Geometry(hwnd), designed->bounds) << e.id;
    EXPECT_EQ(view->Bounds(e.id), designed->bounds) << e.id;
    EXPECT_EQ(GetParent(hwnd), Window(e.parent)) << e.id;
    // Native control ids are the design ids offset by `kControlIdBase`, for example `kOk = 16`
    // becomes `kControlIdBase + 16`.
    EXPECT_EQ(GetDlgCtrlID(hwnd), kControlIdBase + e.id) << e.id;
  }
  // Pages fill the tab control's display area, below the tabs, and lie over it.
  const gfx::Rect page = view->Bounds(kPageA);
  // Page bounds are relative to the tab control: below the tab row, and within its height of 260 -
  // 4 = 256. The page window itself sits in the form's coordinates, shifted by the tab control's
  // origin (104, 4). `WS_CLIPSIBLINGS` keeps the tab control from painting over the pages that lie
  // on it.
  EXPECT_GT(page.top, 0);
  EXPECT_LE(page.bottom, 256);
  EXPECT_EQ(Geometry(Window(kPageA)), page.Translated(104, 4));
  EXPECT_TRUE(Style(Window(kTabs)) & WS_CLIPSIBLINGS);

  // Captions byte for byte, trailing blanks included; project texts show '&' as it is.
  EXPECT_EQ(view->Text(kCaption), "Run screensaver on ");
  EXPECT_EQ(TextOf(Window(kBox)), "Mouse move");
  EXPECT_EQ(view->Text(kGroup), "Close Event");
  EXPECT_EQ(view->Text(kPageB), "Transition Effects");
  EXPECT_EQ(view->Text(kOk), "OK");
  EXPECT_EQ(view->Text(kEdit), "A");
  // `SS_NOPREFIX` keeps an '&' from being read as an accelerator prefix.
  EXPECT_TRUE(Style(Window(kCaption)) & SS_NOPREFIX);
  EXPECT_EQ(TabTexts(Window(kTabs)), (std::vector<std::string>{"General", "Transition Effects"}));
  EXPECT_EQ(view->ActivePage(kTabs), kPageA);
  // Only the active page's window is visible.
  EXPECT_TRUE(Style(Window(kPageA)) & WS_VISIBLE);
  EXPECT_FALSE(Style(Window(kPageB)) & WS_VISIBLE);

  // The menu bar: the items carry their ids as commands.
  HMENU bar = GetMenu(form);
  ASSERT_NE(bar, nullptr);
  std::vector<std::string> menus;
  // Flattens the menu bar into "title" entries, each followed by its items as "text=id", where the
  // id has the `kControlIdBase` offset removed again.
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    wchar_t text[64] = {};
    GetMenuStringW(bar, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    menus.push_back(platform::win32::Utf8(text));
    HMENU drop = GetSubMenu(bar, i);
    for (int j = 0; j < GetMenuItemCount(drop); ++j) {
      GetMenuStringW(drop, static_cast<UINT>(j), text, 64, MF_BYPOSITION);
      menus.push_back(platform::win32::Utf8(text) + "=" +
                      std::to_string(GetMenuItemID(drop, j) - static_cast<UINT>(kControlIdBase)));
    }
  }
  EXPECT_EQ(menus, (std::vector<std::string>{"File", "Save=100", "Help", "About ...=101"}));

  // Each kind's native options.
  EXPECT_EQ(SendMessageW(Window(kEdit), EM_GETLIMITTEXT, 0, 0), 1);
  EXPECT_EQ(SendMessageW(Window(kSlider), TBM_GETRANGEMIN, 0, 0), 1);
  EXPECT_EQ(SendMessageW(Window(kSlider), TBM_GETRANGEMAX, 0, 0), 100);
  // A page size of 1 makes Page Down move the slider by one step; the actions test relies on that.
  EXPECT_EQ(SendMessageW(Window(kSlider), TBM_GETPAGESIZE, 0, 0), 1);
  EXPECT_TRUE(Style(Window(kMemo)) & ES_MULTILINE);
  EXPECT_TRUE(Style(Window(kMemo)) & ES_READONLY);
  EXPECT_FALSE(Style(Window(kEdit)) & ES_READONLY);
  // The low two style bits choose the combo box type, and a drop-down list lets the user pick but
  // not type.
  EXPECT_EQ(Style(Window(kCombo)) & 3, CBS_DROPDOWNLIST);
  EXPECT_EQ(Style(Window(kBox)) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_EQ(Style(Window(kOk)) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(Style(Window(kCancel)) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_TRUE(SendMessageW(Window(kList), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES);
  // The dialog manager's default button id is the OK button's native id, taken from the low word.
  EXPECT_EQ(LOWORD(SendMessageW(form, DM_GETDEFID, 0, 0)), kControlIdBase + kOk);
}

TEST_F(Win32DialogViewTest, TextsAndValuesReadBackWhatWasSetAndTheCoresCallsRaiseNoEvent) {
  Make(Design());
  // Markup is stored as plain text and read back unchanged, '&' and tags included.
  const std::string markup = "<b>Bold & Co</b>";
  view->SetText(kCaption, markup);
  view->SetText(kLink, markup);
  view->SetText(kMemo, "line one\nline two");
  view->SetText(kFormId, "Harbour - Screensaver Settings");
  view->SetText(kPageB, "Effects");
  view->SetText(kGroup, "Close");
  view->SetText(kEdit, "Q");
  EXPECT_EQ(view->Text(kCaption), markup);
  EXPECT_EQ(view->Text(kLink), markup);
  EXPECT_EQ(view->Text(kMemo), "line one\nline two");
  // The core's "\n" becomes "\r\n" in the native multi-line edit and is converted back by `Text`.
  EXPECT_EQ(TextOf(Window(kMemo)), "line one\r\nline two");
  EXPECT_EQ(TextOf(form), "Harbour - Screensaver Settings");
  EXPECT_EQ(view->Text(kPageB), "Effects");
  EXPECT_EQ(TabTexts(Window(kTabs)), (std::vector<std::string>{"General", "Effects"}));
  EXPECT_EQ(view->Text(kGroup), "Close");
  EXPECT_EQ(view->Text(kEdit), "Q");
  // UTF-8 in and out: one character, whatever its bytes; the limit counts characters.
  view->SetText(kEdit, "\xC3\xA9");
  EXPECT_EQ(view->Text(kEdit), "\xC3\xA9");

  view->SetChecked(kBox, true);
  EXPECT_TRUE(view->IsChecked(kBox));
  EXPECT_EQ(SendMessageW(Window(kBox), BM_GETCHECK, 0, 0), BST_CHECKED);
  view->SetChecked(kBox, false);
  EXPECT_FALSE(view->IsChecked(kBox));

  view->SetItems(kCombo, {"Entire virtual screen", "Monitor 1 : (0,0,640*480)"});
  // New items leave nothing selected. An index past the end, such as 2 of 2 items, clears the
  // selection rather than keeping 1.
  EXPECT_EQ(view->ItemIndex(kCombo), -1);
  view->SetItemIndex(kCombo, 1);
  EXPECT_EQ(view->ItemIndex(kCombo), 1);
  EXPECT_EQ(view->Text(kCombo), "Monitor 1 : (0,0,640*480)");
  view->SetItemIndex(kCombo, 2);
  EXPECT_EQ(view->ItemIndex(kCombo), -1);
  EXPECT_EQ(view->Items(kCombo),
            (std::vector<std::string>{"Entire virtual screen", "Monitor 1 : (0,0,640*480)"}));

  // Positions are clamped to the designed range 1..100: 250 reads back 100 and -5 reads back 1.
  view->SetPosition(kSlider, 250);
  EXPECT_EQ(view->Position(kSlider), 100);
  view->SetPosition(kSlider, -5);
  EXPECT_EQ(view->Position(kSlider), 1);
  view->SetPosition(kSlider, 20);
  EXPECT_EQ(view->Position(kSlider), 20);

  std::vector<std::string> names;
  // 161 items, indices 0..160. Index 161 is out of range and checks nothing. Item 7 is unchecked
  // and checked again, so the result is exactly {0, 7, 100, 160}.
  for (int i = 0; i < 161; ++i) names.push_back("Effect " + std::to_string(i));
  view->SetItems(kList, names);
  EXPECT_EQ(view->Items(kList), names);
  for (int i : {0, 7, 100, 160}) view->SetItemChecked(kList, i, true);
  view->SetItemChecked(kList, 161, true);
  view->SetItemChecked(kList, 7, false);
  view->SetItemChecked(kList, 7, true);
  std::vector<int> checked;
  for (int i = 0; i < 161; ++i)
    if (view->IsItemChecked(kList, i)) checked.push_back(i);
  EXPECT_EQ(checked, (std::vector<int>{0, 7, 100, 160}));
  // Replacing the items drops all checks.
  view->SetItems(kList, {"a", "b"});
  EXPECT_EQ(view->Items(kList).size(), 2u);
  EXPECT_FALSE(view->IsItemChecked(kList, 0));

  // A kind mismatch or an unknown id does nothing and reads as empty.
  view->SetChecked(kEdit, true);
  view->SetText(999, "x");
  EXPECT_FALSE(view->IsChecked(kEdit));
  EXPECT_EQ(view->Text(999), "");
  EXPECT_EQ(view->ItemIndex(kBox), -1);
  EXPECT_EQ(view->Position(kBox), 0);
  EXPECT_EQ(view->Bounds(999), gfx::Rect{});

  // Shown, the same calls raise nothing either.
  ShowWindow(form, SW_SHOW);
  view->SetItemIndex(kCombo, 0);
  view->SetText(kEdit, "Z");
  view->SetPosition(kSlider, 30);
  view->SetItemChecked(kList, 1, true);
  view->SetActivePage(kTabs, kPageB);
  view->SetVisible(kPageA, false);
  view->SetEnabled(kBox, false);
  EXPECT_TRUE(events.empty());
}

TEST_F(Win32DialogViewTest, PagesHideFromTheTabRowAndContainersGreyWhatTheyHold) {
  Make(Design());
  view->SetVisible(kPageB, false);
  EXPECT_FALSE(view->IsVisible(kPageB));
  EXPECT_TRUE(view->IsVisible(kPageA));
  // A hidden page loses its tab. Selecting it is then ignored, and so is selecting an id that is
  // not a page of this tab control (`kBox`).
  EXPECT_EQ(TabTexts(Window(kTabs)), (std::vector<std::string>{"General"}));
  view->SetActivePage(kTabs, kPageB);  // no tab: stays
  EXPECT_EQ(view->ActivePage(kTabs), kPageA);
  view->SetVisible(kPageB, true);
  EXPECT_EQ(TabTexts(Window(kTabs)).size(), 2u);

  view->SetActivePage(kTabs, kPageB);
  EXPECT_EQ(view->ActivePage(kTabs), kPageB);
  EXPECT_TRUE(Style(Window(kPageB)) & WS_VISIBLE);
  EXPECT_FALSE(Style(Window(kPageA)) & WS_VISIBLE);
  view->SetActivePage(kTabs, kBox);
  EXPECT_EQ(view->ActivePage(kTabs), kPageB);
  // Hiding the chosen page chooses the first one left.
  view->SetVisible(kPageB, false);
  EXPECT_EQ(view->ActivePage(kTabs), kPageA);
  EXPECT_TRUE(Style(Window(kPageA)) & WS_VISIBLE);
  EXPECT_FALSE(Style(Window(kPageB)) & WS_VISIBLE);

  // A disabled container disables its children natively, while each child's own enabled state is
  // kept. `kBox` reports enabled yet is greyed. After `kBox` is disabled itself, re-enabling the
  // group leaves `kBox` greyed and brings back only `kEdit`.
  view->SetEnabled(kGroup, false);
  EXPECT_FALSE(view->IsEnabled(kGroup));
  EXPECT_TRUE(view->IsEnabled(kBox));
  EXPECT_FALSE(IsWindowEnabled(Window(kBox)));
  view->SetEnabled(kBox, false);
  view->SetEnabled(kGroup, true);
  EXPECT_FALSE(IsWindowEnabled(Window(kBox)));
  EXPECT_TRUE(IsWindowEnabled(Window(kEdit)));
  view->SetEnabled(kCombo, false);
  EXPECT_FALSE(view->IsEnabled(kCombo));
  EXPECT_FALSE(IsWindowEnabled(Window(kCombo)));

  // Visibility is per control: `kImage` keeps its own state, true here, while its panel is hidden.
  view->SetVisible(kPanel, false);
  EXPECT_FALSE(view->IsVisible(kPanel));
  EXPECT_TRUE(view->IsVisible(kImage));  // its own state; it hides with its panel
  // The tab control moves with its pages.
  const gfx::Rect page = view->Bounds(kPageA);
  // Moving the tab control moves its pages too. The page's left edge becomes the new tab left (4)
  // plus the page's tab-relative left.
  view->SetBounds(kTabs, {4, 4, 296, 260});
  EXPECT_EQ(view->Bounds(kTabs), (gfx::Rect{4, 4, 296, 260}));
  EXPECT_EQ(Geometry(Window(kPageA)).left, 4 + page.left);
  view->SetBounds(kGroup, {10, 50, 250, 130});
  EXPECT_EQ(Geometry(Window(kGroup)), (gfx::Rect{10, 50, 250, 130}));
  view->SetClientSize(300, 280);
  EXPECT_EQ(view->ClientRect(), (gfx::Rect{0, 0, 300, 280}));
  RECT client{};
  GetClientRect(form, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 280);
}

// The pixels a picture control shows, as they are in its bitmap.
std::vector<std::uint32_t> ShownPixels(HWND image, int* width, int* height) {
  // The handle the static control shows. A null handle means no picture, and width and height stay
  // 0.
  auto bitmap = reinterpret_cast<HBITMAP>(SendMessageW(image, STM_GETIMAGE, IMAGE_BITMAP, 0));
  *width = *height = 0;
  if (bitmap == nullptr) return {};
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  *width = info.bmWidth;
  *height = info.bmHeight;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  format.bmiHeader.biWidth = info.bmWidth;
  // A negative height asks for a top-down DIB, so pixel (x, y) is at index y * width + x.
  format.bmiHeader.biHeight = -info.bmHeight;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(info.bmWidth) *
                                    static_cast<std::size_t>(info.bmHeight));
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  // The top byte is cleared, leaving each pixel as 0x00RRGGBB for comparison.
  for (std::uint32_t& p : pixels) p &= 0x00FFFFFFu;
  return pixels;
}

TEST_F(Win32DialogViewTest, ImagesShowTheGivenPixelsAndStretchedOnesFillTheirControl) {
  DialogDesign design = Design();
  // A stretched image control of 40 x 20, with id 50, which the `enum` leaves free.
  ControlDesign stretched = Control(50, ControlKind::Image, kFormId, {0, 0, 40, 20});
  stretched.stretch = true;
  design.controls.push_back(stretched);
  Make(design);
  gfx::Bitmap picture(4, 2, gfx::MakePixel(0x30, 0x20, 0x10));
  picture.SetPixel(3, 1, gfx::MakePixel(0, 0, 0xFF));
  view->SetImage(kImage, picture);
  int width = 0, height = 0;
  std::vector<std::uint32_t> shown = ShownPixels(Window(kImage), &width, &height);
  ASSERT_EQ(width, 4);
  ASSERT_EQ(height, 2);
  // Pixel (3, 1) of the 4-wide picture is at index 1 * 4 + 3 = 7.
  EXPECT_EQ(shown[0], 0x302010u);
  EXPECT_EQ(shown[7], 0x0000FFu);
  // The control keeps its designed size rather than taking the picture's.
  EXPECT_EQ(Geometry(Window(kImage)), (gfx::Rect{0, 0, 100, 300}));

  // A 10 x 5 picture in a stretched control becomes a 40 x 20 bitmap, the control's size. The flat
  // colour (20, 60, 140) reads as 0x143C8C at both ends.
  gfx::Bitmap flat(10, 5, gfx::MakePixel(20, 60, 140));
  view->SetImage(50, flat);
  shown = ShownPixels(Window(50), &width, &height);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 20);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], 0x143C8Cu);
  EXPECT_EQ(shown.back(), 0x143C8Cu);

  // An empty bitmap takes the picture off the control.
  view->SetImage(kImage, gfx::Bitmap());
  EXPECT_EQ(SendMessageW(Window(kImage), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
}

// ---- the user's actions ---------------------------------------------------------------------

TEST_F(Win32DialogViewTest, ActionsOnTheNativeControlsRaiseExactlyTheSeamsEvents) {
  Make(Design());
  view->SetItems(kCombo, {"one", "two", "three"});
  view->SetItemIndex(kCombo, 0);
  view->SetItems(kList, {"a", "b", "c", "d", "e", "f", "g", "h"});
  // Shown so the controls send their notifications, as they do for a user.
  ShowWindow(form, SW_SHOW);

  // `BM_CLICK` toggles the auto check box as a mouse click would, and raises one Click.
  SendMessageW(Window(kBox), BM_CLICK, 0, 0);
  EXPECT_TRUE(view->IsChecked(kBox));
  EXPECT_EQ(Kinds(kBox), (std::vector{DialogEventKind::Click}));

  // The selected "A" is replaced by the typed 'z', and the edit raises one Change.
  SetFocus(Window(kEdit));
  SendMessageW(Window(kEdit), EM_SETSEL, 0, -1);
  SendMessageW(Window(kEdit), WM_CHAR, 'z', 1);
  EXPECT_EQ(view->Text(kEdit), "z");
  EXPECT_EQ(Kinds(kEdit), (std::vector{DialogEventKind::Change}));

  // A choice made with the list closed: one Change, however often the list tells of it.
  HWND combo = Window(kCombo);
  // `CB_SETCURSEL` does not notify, so the change the user made is reported by sending
  // `CBN_SELCHANGE` to the parent by hand. It is sent twice, and only the first raises Change,
  // since the index did not change again.
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  const WPARAM selChange = MAKEWPARAM(kControlIdBase + kCombo, CBN_SELCHANGE);
  SendMessageW(GetParent(combo), WM_COMMAND, selChange, reinterpret_cast<LPARAM>(combo));
  SendMessageW(GetParent(combo), WM_COMMAND, selChange, reinterpret_cast<LPARAM>(combo));
  EXPECT_EQ(Kinds(kCombo), (std::vector{DialogEventKind::Change}));
  // A choice in the open list: the change, then the close-up.
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageW(combo, CB_SETCURSEL, 2, 0);
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_EQ(Kinds(kCombo),
            (std::vector{DialogEventKind::Change, DialogEventKind::Change, DialogEventKind::CloseUp}));
  EXPECT_EQ(view->ItemIndex(kCombo), 2);

  SetFocus(Window(kSlider));
  // With page size 1, one Page Down is expected to land on 2, one step above the range minimum of
  // 1.
  SendMessageW(Window(kSlider), WM_KEYDOWN, VK_NEXT, 1);
  SendMessageW(Window(kSlider), WM_KEYUP, VK_NEXT, static_cast<LPARAM>(0xC0000001u));
  EXPECT_EQ(view->Position(kSlider), 2);
  EXPECT_EQ(Kinds(kSlider), (std::vector{DialogEventKind::Change}));

  // The user switches pages with the keyboard on the tab row: no event, the page shows.
  SetFocus(Window(kTabs));
  SendMessageW(Window(kTabs), WM_KEYDOWN, VK_RIGHT, 1);
  EXPECT_EQ(view->ActivePage(kTabs), kPageB);
  EXPECT_TRUE(Style(Window(kPageB)) & WS_VISIBLE);
  EXPECT_FALSE(Style(Window(kPageA)) & WS_VISIBLE);
  EXPECT_TRUE(Kinds(kTabs).empty());

  // State image 2 is the checked box of a list view with `LVS_EX_CHECKBOXES`. The Change event
  // carries the item index, 5.
  LVITEMW check{};
  check.stateMask = LVIS_STATEIMAGEMASK;
  check.state = INDEXTOSTATEIMAGEMASK(2);
  SendMessageW(Window(kList), LVM_SETITEMSTATE, 5, reinterpret_cast<LPARAM>(&check));
  EXPECT_TRUE(view->IsItemChecked(kList, 5));
  ASSERT_EQ(Kinds(kList), (std::vector{DialogEventKind::Change}));
  EXPECT_EQ(events.back().item, 5);
  // Selecting an item is no check.
  view->SetItemIndex(kList, 3);
  LVITEMW select{};
  select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  select.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(Window(kList), LVM_SETITEMSTATE, 4, reinterpret_cast<LPARAM>(&select));
  EXPECT_EQ(Kinds(kList).size(), 1u);

  // A press and release on the link label raise one Click.
  SendMessageW(Window(kLink), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  SendMessageW(Window(kLink), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(Kinds(kLink), (std::vector{DialogEventKind::Click}));

  SendMessageW(Window(kOk), BM_CLICK, 0, 0);
  EXPECT_EQ(Kinds(kOk), (std::vector{DialogEventKind::Click}));

  // A menu command arrives as `WM_COMMAND` with notification code 0 and no control handle, and is
  // reported as a Menu event for `kAbout`.
  SendMessageW(form, WM_COMMAND, MAKEWPARAM(kControlIdBase + kAbout, 0), 0);
  EXPECT_EQ(Kinds(kAbout), (std::vector{DialogEventKind::Menu}));
  // 10 events: box 1, edit 1, combo 3, slider 1, list 1, link 1, OK 1, menu 1. The tab switch and
  // the selection added none.
  EXPECT_EQ(events.size(), 10u);
}

TEST_F(Win32DialogViewTest, EnterPressesTheDefaultButtonAndEscapeTheCancelButton) {
  Make(Design());
  // The core's part: a Click on OK or Cancel ends the modal loop with the matching result.
  onEvent = [this](const DialogEvent& e) {
    if (e.kind != DialogEventKind::Click) return;
    if (e.id == kOk) view->EndModal(ModalResult::Ok);
    if (e.id == kCancel) view->EndModal(ModalResult::Cancel);
  };
  // Enter in an edit, on a check box, in the check list and in the read-only memo.
  struct Case {
    ControlId focus;
    UINT key;
    ModalResult result;
  };
  // Each case puts focus on one control and presses one key. Enter must reach the default button
  // even from the check list and the read-only memo.
  const Case cases[] = {
      {kEdit, VK_RETURN, ModalResult::Ok},     {kBox, VK_RETURN, ModalResult::Ok},
      {kList, VK_RETURN, ModalResult::Ok},     {kMemo, VK_RETURN, ModalResult::Ok},
      {kEdit, VK_ESCAPE, ModalResult::Cancel}, {kMemo, VK_ESCAPE, ModalResult::Cancel},
      {kList, VK_ESCAPE, ModalResult::Cancel},
  };
  int oks = 0, cancels = 0;
  for (const Case& c : cases) {
    const ModalResult result = RunModal([this, c] {
      // `kList` and `kMemo` lie on page B and the others on page A. The page must be active before
      // its control can take focus.
      view->SetActivePage(kTabs, c.focus == kList || c.focus == kMemo ? kPageB : kPageA);
      SetFocus(Window(c.focus));
      PressKey(c.key);
    });
    EXPECT_EQ(result, c.result) << c.focus << " key " << c.key;
    (c.result == ModalResult::Ok ? oks : cancels)++;
    EXPECT_EQ(Kinds(kOk).size(), static_cast<std::size_t>(oks)) << c.focus;
    EXPECT_EQ(Kinds(kCancel).size(), static_cast<std::size_t>(cancels)) << c.focus;
    EXPECT_FALSE(IsWindowVisible(form));
  }
  EXPECT_FALSE(timedOut);

  // A core that refuses OK (validation) keeps the form open.
  onEvent = nullptr;
  bool stillOpen = false;
  EXPECT_EQ(RunModal([this, &stillOpen] {
              SetFocus(Window(kEdit));
              PressKey(VK_RETURN);
              Later([this, &stillOpen] {
                stillOpen = IsWindowVisible(form) != FALSE;
                PostMessageW(form, WM_CLOSE, 0, 0);
              });
            }),
            ModalResult::Cancel);
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(timedOut);
}

TEST_F(Win32DialogViewTest, WithoutACancelButtonEscapeAndTheCloseButtonEndWithCancel) {
  Make(Design(false));
  // Each run reuses the same hidden form; the loop can be shown again after it ended.
  EXPECT_EQ(RunModal([] { PressKey(VK_ESCAPE); }), ModalResult::Cancel);
  EXPECT_EQ(RunModal([this] { PostMessageW(form, WM_CLOSE, 0, 0); }), ModalResult::Cancel);
  EXPECT_EQ(RunModal([this] { PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0); }), ModalResult::Cancel);
  EXPECT_FALSE(timedOut);
  // None of these ways of closing is reported to the core as an event.
  EXPECT_TRUE(events.empty());
}

TEST_F(Win32DialogViewTest, ANestedFormIsOwnedByItsOwnerCentredOnItAndMessagesAreOwnedByTheirForm) {
  Make(Design());
  DialogDesign about;
  about.name = "Tfabout";
  about.caption = "About";
  about.clientWidth = 200;
  about.clientHeight = 100;
  about.placement = FormPlacement::OwnerCenter;
  about.controls = {Control(1, ControlKind::Button, kFormId, {60, 60, 140, 85}, "OK")};
  about.controls[0].isDefault = true;
  // Created with the main view as its owner view, so the native form is owned by the main form.
  std::unique_ptr<DialogView> box = views.CreateView(about, view.get());
  HWND boxForm = reinterpret_cast<HWND>(Win32DialogViews::FormOf(*box));
  EXPECT_EQ(GetWindow(boxForm, GW_OWNER), form);
  // Any event ends the box. Its only control is the OK button, so the event is the Enter press on
  // it.
  box->SetEventHandler([&box](const DialogEvent&) { box->EndModal(ModalResult::Ok); });

  RECT ownerFrame{}, boxFrame{};
  bool ownerDisabled = false;
  MessageBoxSeen message;
  // Timers scheduled here run in whichever loop is active next. The inner `Later` fires inside the
  // box's modal loop, and the 50 ms one fires inside the message box's own loop, so `ShowMessage`
  // can return before the box ends.
  const ModalResult result = RunModal([&] {
    GetWindowRect(form, &ownerFrame);
    Later([&] {
      GetWindowRect(boxForm, &boxFrame);
      ownerDisabled = !IsWindowEnabled(form);
      Later([&] { message = AnswerMessageBox(); }, 50);
      box->ShowMessage("Harbour", "Please specified a key to close screensaver.", MessageKind::Warning);
      SetFocus(reinterpret_cast<HWND>(Win32DialogViews::WindowOf(*box, 1)));
      PressKey(VK_RETURN);
    });
    // Once the box has ended, the owner form must be enabled again before the outer run is closed.
    EXPECT_EQ(box->ShowModal(), ModalResult::Ok);
    EXPECT_TRUE(IsWindowEnabled(form));
    PostMessageW(form, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(result, ModalResult::Cancel);
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(ownerDisabled);
  // Sums of opposite edges are twice the centre. A difference of at most 4 puts the two centres
  // within 2 pixels of each other on each axis.
  EXPECT_LE(std::abs((boxFrame.left + boxFrame.right) - (ownerFrame.left + ownerFrame.right)), 4);
  EXPECT_LE(std::abs((boxFrame.top + boxFrame.bottom) - (ownerFrame.top + ownerFrame.bottom)), 4);
  EXPECT_EQ(message.text, "Please specified a key to close screensaver.");
  // The message is owned by the form that showed it, the box, not by the main form.
  EXPECT_EQ(message.owner, boxForm);
}

TEST(Win32DialogOwnerTest, TheConfigureCommandLinesHandleOwnsFormsMadeWithoutAnOwner) {
  using platform::win32::OwnerFromCommandLine;
  // Only the configure switch, in the forms /c:N, /C N or -c N, yields a handle. The number may be
  // decimal or hex: 0x1F gives 31. A missing number and the /s and /p switches give 0.
  const std::pair<const wchar_t*, std::uintptr_t> lines[] = {
      {L"\"C:\\Program Files\\Harbour.scr\" /c:1234", 1234},
      {L"Harbour.scr /C 0x1F", 31},
      {L"Harbour.scr -c 65538", 65538},
      {L"Harbour.scr /c", 0},
      {L"Harbour.scr /s", 0},
      {L"Harbour.scr /p 1234", 0},
      {L"Harbour.scr", 0},
  };
  for (const auto& [line, owner] : lines)
    EXPECT_EQ(OwnerFromCommandLine(line), owner) << platform::win32::Utf8(line);

  // A real top-level window whose handle is given to `Win32DialogViews` as the owner of forms
  // created with no owner view.
  HWND host = CreateWindowExW(0, L"STATIC", L"Display Properties", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(host, nullptr);
  Win32DialogViews owned(reinterpret_cast<std::uintptr_t>(host));
  std::unique_ptr<DialogView> form = owned.CreateView(Design(), nullptr);
  EXPECT_EQ(GetWindow(reinterpret_cast<HWND>(Win32DialogViews::FormOf(*form)), GW_OWNER), host);
  form.reset();
  DestroyWindow(host);
  // A handle that names no window gives a form of its own.
  Win32DialogViews stale(reinterpret_cast<std::uintptr_t>(host));
  form = stale.CreateView(Design(), nullptr);
  EXPECT_EQ(GetWindow(reinterpret_cast<HWND>(Win32DialogViews::FormOf(*form)), GW_OWNER), nullptr);
}

}  // namespace
