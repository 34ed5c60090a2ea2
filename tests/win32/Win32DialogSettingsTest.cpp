// The settings dialog and the about box with native Win32 controls, under Wine: the real forms
// with their captions and sizes, every caption readable in its control, the user's clicks and
// keys going through the dialog manager, storing the settings only on OK.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/AboutDialog.h"
#include "dialogs/ConfigureDialog.h"
#include "platform/fake/Fake.h"
#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32DialogView.h"
#include "platform/win32/Win32Text.h"
#include "support/TestSupport.h"
#include "transitions/EffectCatalogue.h"

namespace {

using platform::ControlId;
using platform::win32::kControlIdBase;
using platform::win32::Win32DialogViews;
using T = Tfconfigure;

// User settings and Stored both use this key, so Stored reads back what the dialog saved.
const char* const kId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

// Maps thread timer ids to the work queued under them; Later, RunPending and CancelPending share
// it.
std::map<UINT_PTR, std::function<void()>>& Pending() {
  static std::map<UINT_PTR, std::function<void()>> pending;
  return pending;
}

// The timer is killed first so the work runs once. The work is moved out and erased before it
// runs, so it can call Later, as Watchdog does, without touching a removed entry.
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
  // With no window, SetTimer returns a new id, and the callback runs only when a message loop on
  // this thread dispatches the WM_TIMER, such as a form's modal loop.
  const UINT_PTR id = SetTimer(nullptr, 0, milliseconds, RunPending);
  Pending()[id] = std::move(work);
}

// Called after each dialog and in the fixture destructor so no queued work, watchdog included,
// runs in a later dialog or test.
void CancelPending() {
  for (auto& [id, work] : Pending()) KillTimer(nullptr, id);
  Pending().clear();
}

// Posts WM_CLOSE to each visible top-level window of the thread and returns TRUE to keep
// enumerating.
BOOL CALLBACK CloseAny(HWND hwnd, LPARAM) {
  if (IsWindowVisible(hwnd)) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  return TRUE;
}

// After 15 s it marks the run as timed out and closes every visible form so the modal loop
// returns. It then re-arms every second until cancelled, so forms that appear later are closed
// too. timedOut is captured by reference, so it must outlive the pending work.
void Watchdog(bool& timedOut, UINT milliseconds = 15000) {
  Later(
      [&timedOut] {
        timedOut = true;
        EnumThreadWindows(GetCurrentThreadId(), CloseAny, 0);
        Watchdog(timedOut, 1000);
      },
      milliseconds);
}

// Posted rather than sent, so the keys pass through the dialog's own message loop as a user's
// would.
void PressKey(HWND target, UINT key) {
  SetFocus(target);
  PostMessageW(target, WM_KEYDOWN, key, 1);
  // A key-up lParam with a repeat count of 1 and the previous-state and transition bits set.
  PostMessageW(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

// Fixed buffers, so longer class names and texts are cut off.
std::wstring ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

std::string TextOf(HWND hwnd) {
  wchar_t text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  return platform::win32::Utf8(text);
}

// The form of this thread that shows now above `owner` (null: a form of its own).
HWND VisibleForm(HWND owner) {
  struct Search {
    HWND owner;
    HWND found;
  } search{owner, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (!IsWindowVisible(hwnd) || GetWindow(hwnd, GW_OWNER) != s->owner ||
            (GetMenu(hwnd) == nullptr && s->owner == nullptr))
          return TRUE;
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The window of control `id` inside `form`, wherever it lies.
HWND Control(HWND form, ControlId id) {
  struct Search {
    int nativeId;
    HWND found;
  } search{kControlIdBase + id, nullptr};
  EnumChildWindows(
      form,
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (GetDlgCtrlID(hwnd) != s->nativeId) return TRUE;
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Reads each tab's caption into a 128-character buffer.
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

// Picks a visible window of the standard dialog class that has a child with id 0xFFFF, writes it
// through the LPARAM and stops the enumeration.
BOOL CALLBACK FindMessageBox(HWND hwnd, LPARAM found) {
  if (!IsWindowVisible(hwnd) || ClassOf(hwnd) != L"#32770" || GetDlgItem(hwnd, 0xFFFF) == nullptr)
    return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

// The text of the message box up now; it is closed with its OK button.
std::string AnswerMessageBox() {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindMessageBox, reinterpret_cast<LPARAM>(&box));
  if (box == nullptr) return {};
  const std::string text = TextOf(GetDlgItem(box, 0xFFFF));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return text;
}

// Every caption is shown whole: its text (with a check box's box) fits its control.
void ExpectReadable(HWND hwnd, const std::string& what) {
  const std::wstring cls = ClassOf(hwnd);
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  int extra = 0;
  if (lstrcmpiW(cls.c_str(), L"Button") == 0) {
    const LONG type = style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) return;
    extra = type == BS_AUTOCHECKBOX ? GetSystemMetrics(SM_CXMENUCHECK) + 4 : 8;
  } else if (lstrcmpiW(cls.c_str(), L"Static") == 0) {
    if ((style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP) return;
  } else {
    return;
  }
  std::wstring text = platform::win32::Wide(TextOf(hwnd));
  while (!text.empty() && text.back() == L' ') text.pop_back();
  if (text.empty()) return;
  HDC dc = GetDC(hwnd);
  // The text is measured with the control's own font, then the old object is put back before the
  // device context is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_LE(size.cx + extra, client.right) << what << ": " << TextOf(hwnd);
  EXPECT_LE(size.cy, client.bottom) << what << ": " << TextOf(hwnd);
}

class Win32DialogSettingsTest : public ::testing::Test {
 protected:
  Win32DialogSettingsTest() {
    // The fake backend's services are kept but the dialogs come from Win32DialogViews, so the
    // forms are real windows while settings, display and system come from fakes. The project fills
    // every field the dialog and the about box show, and the banner file is written for the dialog
    // to load.
    platform::Services services = backend.services();
    services.dialogs = &views;
    platform::Install(services);
    user.SetKey(kId);
    project.projectname = "Harbour";
    project.hasimagemedia = true;
    project.needauthorinfo = true;
    project.needpicture = true;
    project.dialogpicture = dir.File("banner.png");
    project.authorname = "Lumbrek <b>Studio</b> & Sons";
    project.authorwebsite = "https://example.com/harbour";
    project.authoremail = "info@example.com";
    project.projectdesc = "Harbour at dawn.\nSeven pictures of boats.";
    project.version = "1.2.3";
    project.copyright = "Copyright (c) 2026 Lumbrek Studio.";
    project.ProgramPath = dir.File("Harbour.scr");
    zt::WriteText(project.dialogpicture, "FAKEPIC 151 313 143C8C");
  }

  ~Win32DialogSettingsTest() override {
    // Queued timers go before services are uninstalled, so none runs against a backend that is
    // gone.
    CancelPending();
    platform::Install({});
  }

  static HWND Form(Tfconfigure& dialog) {
    return reinterpret_cast<HWND>(Win32DialogViews::FormOf(dialog.View()));
  }

  // A fresh CSaverSettings is read under kId from the fake store. It returns nullopt when the key
  // was never written, which is how a test tells that nothing was stored.
  std::optional<CSaverSettings> Stored() {
    CSaverSettings stored;
    stored.SetKey(kId);
    if (!backend.settings.ReadKey(stored.RegistryKey).has_value()) return std::nullopt;
    stored.Load();
    return stored;
  }

  // Runs the settings dialog as the configure mode does; `userActions` plays the user.
  void RunDialog(std::function<void(HWND)> userActions) {
    // userActions is queued first so it runs inside the modal loop that ShowSettingsDialog starts,
    // and it receives the form with the menu.
    Later([userActions] { userActions(VisibleForm(nullptr)); });
    Watchdog(timedOut);
    ShowSettingsDialog(&user, &project, nullptr);
    // ShowSettingsDialog returns only when the form closes; cancelling afterwards keeps the
    // watchdog out of the next run.
    CancelPending();
  }

  zt::TempDir dir;
  platform::fake::FakeBackend backend;
  Win32DialogViews views;
  CSaverSettings user;
  CZemraGlobeSettings project;
  bool timedOut = false;
};

TEST_F(Win32DialogSettingsTest, TheFormHasItsDesignedSizeCaptionsAndPagesAndEveryCaptionFits) {
  Tfconfigure dialog(&user, &project, nullptr);
  HWND form = Form(dialog);
  EXPECT_EQ(TextOf(form), "Harbour - Screensaver Settings");
  EXPECT_FALSE(GetWindowLongW(form, GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  RECT client{};
  GetClientRect(form, &client);
  // The designed client size is 512 x 354, with the banner bitmap at 151 x 313.
  EXPECT_EQ(client.right, 512);
  EXPECT_EQ(client.bottom, 354);

  HWND banner = Control(form, T::imgbanner);
  ASSERT_NE(banner, nullptr);
  auto bitmap = reinterpret_cast<HBITMAP>(SendMessageW(banner, STM_GETIMAGE, IMAGE_BITMAP, 0));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 151);
  EXPECT_EQ(info.bmHeight, 313);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  EXPECT_EQ(GetPixel(memory, 10, 10), RGB(20, 60, 140));
  SelectObject(memory, old);
  DeleteDC(memory);

  HWND pages = Control(form, T::pcmain);
  EXPECT_EQ(TabTexts(pages), (std::vector<std::string>{"General", "Transition Effects", "Publisher"}));
  // The General page, TabSheet2, is the first one shown.
  EXPECT_EQ(dialog.View().ActivePage(T::pcmain), T::TabSheet2);

  HMENU bar = GetMenu(form);
  std::vector<std::string> menus;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    wchar_t text[64] = {};
    GetMenuStringW(bar, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    menus.push_back(platform::win32::Utf8(text));
    HMENU drop = GetSubMenu(bar, i);
    for (int j = 0; j < GetMenuItemCount(drop); ++j) {
      GetMenuStringW(drop, static_cast<UINT>(j), text, 64, MF_BYPOSITION);
      menus.push_back(platform::win32::Utf8(text));
    }
  }
  EXPECT_EQ(menus, (std::vector<std::string>{"File", "Save", "Exit", "Action", "Visit website", "Help",
                                             "About ..."}));

  const std::pair<ControlId, const char*> captions[] = {
      {T::lbscreen, "Run screensaver on "},
      {T::lbscreenmode, "For slide show only"},
      {T::ckbany, "Any following events"},
      {T::ckbmousemove, "Mouse move"},
      {T::ckbmouseleftclick, "Mouse left click"},
      {T::ckbmouserightclick, "Mouse right click"},
      {T::ckbmousedblclick, "Mouse double clicks"},
      {T::ckbesc, "ESC key"},
      {T::ckbenter, "Enter key"},
      {T::ckbspecifiedkey, "A specified key"},
      {T::lbthreshold, "Mouse threshold"},
      {T::ckbmute, "Mute background sound"},
      {T::ckbmaxtime, "Screensaver maximum runtime "},
      {T::lbminutes, "minutes."},
      {T::ckbeffect, "Only use following selected transition effects"},
      {T::btnselectall, "Select all"},
      {T::btntoggle, "Toggle selection"},
      {T::ckbrandom, "Run randomly"},
      {T::lbpublisher, "Publisher : "},
      {T::lbhomecaption, "Home :"},
      {T::lbemailcaption, "Email : "},
      {T::btnok, "OK"},
      {T::btncancel, "Cancel"},
      {T::lbauthor, "Lumbrek <b>Studio</b> & Sons"},
  };
  for (const auto& [id, caption] : captions) EXPECT_EQ(TextOf(Control(form, id)), caption) << id;
  EXPECT_EQ(dialog.View().Text(T::GroupBox1), "Close Event");
  EXPECT_EQ(dialog.View().Text(T::memprojectdesc), "Harbour at dawn.\nSeven pictures of boats.");
  // The key edit takes a single character, and the maximum runtime starts at 60.
  EXPECT_EQ(SendMessageW(Control(form, T::edtkey), EM_GETLIMITTEXT, 0, 0), 1);
  EXPECT_EQ(TextOf(Control(form, T::edtmaxtime)), "60");

  // Builds the screen list the dialog is expected to show from the fake monitors, numbered from 1,
  // in the same text format.
  std::vector<std::string> screens = {"Entire virtual screen"};
  int number = 0;
  for (const gfx::Rect& m : backend.display.Monitors()) {
    screens.push_back("Monitor " + std::to_string(++number) + " : (" + std::to_string(m.left) + "," +
                      std::to_string(m.top) + "," + std::to_string(m.Width()) + "*" +
                      std::to_string(m.Height()) + ")");
  }
  EXPECT_EQ(dialog.View().Items(T::cmbscreen), screens);
  EXPECT_EQ(dialog.View().Items(T::cmbscreenmode),
            (std::vector<std::string>{"Different images on dual monitors",
                                      "Display same image on dual monitors", "Clone mode", "Cross screens"}));

  // Each page in turn: every caption readable, every control inside its page.
  ShowWindow(form, SW_SHOW);
  for (ControlId page : {T::TabSheet2, T::tstransition, T::tsauthor}) {
    dialog.View().SetActivePage(T::pcmain, page);
    // Walks the whole id range and skips controls that are missing or hidden, such as those on the
    // other pages.
    for (int id = T::pnlbanner; id <= T::memprojectdesc; ++id) {
      HWND hwnd = Control(form, id);
      if (hwnd == nullptr || !IsWindowVisible(hwnd)) continue;
      ExpectReadable(hwnd, "control " + std::to_string(id));
      RECT inner{}, outer{};
      GetWindowRect(hwnd, &inner);
      // The parent's client rectangle is mapped to screen coordinates so it can be compared with
      // the control's window rectangle. Combo boxes are left out of this check.
      GetClientRect(GetParent(hwnd), &outer);
      MapWindowPoints(GetParent(hwnd), nullptr, reinterpret_cast<POINT*>(&outer), 2);
      RECT both{};
      IntersectRect(&both, &inner, &outer);
      if (lstrcmpiW(ClassOf(hwnd).c_str(), L"ComboBox") != 0) {
        EXPECT_TRUE(EqualRect(&both, &inner)) << "control " << id << " leaves its parent";
      }
    }
  }
}

TEST_F(Win32DialogSettingsTest, WithoutABannerThePagesTakeItsPlaceAndTheFormNarrows) {
  project.needpicture = false;
  project.hasimagemedia = false;
  project.needauthorinfo = false;
  Tfconfigure dialog(&user, &project, nullptr);
  HWND form = Form(dialog);
  RECT client{};
  GetClientRect(form, &client);
  // Without the banner the form loses its 151-pixel width, the pages move to x = 0, and OK and
  // Cancel must still lie inside the narrower form.
  EXPECT_EQ(client.right, 512 - 151);
  EXPECT_EQ(client.bottom, 354);
  EXPECT_FALSE(GetWindowLongW(GetParent(Control(form, T::imgbanner)), GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(dialog.View().Bounds(T::pcmain).left, 0);
  EXPECT_EQ(TabTexts(Control(form, T::pcmain)), (std::vector<std::string>{"General"}));
  for (ControlId button : {T::btnok, T::btncancel}) {
    RECT r{};
    GetWindowRect(Control(form, button), &r);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_LE(r.right, client.right) << button;
    EXPECT_GE(r.left, 0) << button;
  }
}

TEST_F(Win32DialogSettingsTest, TheEffectListHoldsAll161EffectsAndStoresTheUsersChecks) {
  // Saved before the dialog opens, so effects 0, 5 and 160 start checked.
  user.TransitionEffects = "0;5;160;";
  user.Save();
  RunDialog([this](HWND form) {
    HWND list = Control(form, T::ckbeffects);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), kEffectCount);
    std::vector<int> checked;
    for (int i = 0; i < kEffectCount; ++i) {
      wchar_t text[128] = {};
      LVITEMW item{};
      item.pszText = text;
      item.cchTextMax = 128;
      SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      EXPECT_EQ(platform::win32::Utf8(text), EffectName(i)) << i;
      // The state image index sits in bits 12 and up; index 2 is checked and index 1, set below,
      // is unchecked.
      if ((SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK) >> 12) == 2)
        checked.push_back(i);
    }
    EXPECT_EQ(checked, (std::vector<int>{0, 5, 160}));
    // The user picks the page, toggles, clicks item 7 off again, then OK with Enter in the list.
    HWND tabs = Control(form, T::pcmain);
    SetFocus(tabs);
    // Right arrow on the tabs moves from General to the effects page, which makes the list
    // visible.
    SendMessageW(tabs, WM_KEYDOWN, VK_RIGHT, 1);
    EXPECT_TRUE(IsWindowVisible(list));
    // Toggle inverts every check, so 0, 5 and 160 go off and all others go on; item 7 is then
    // cleared, leaving all but 0, 5, 7 and 160.
    SendMessageW(Control(form, T::btntoggle), BM_CLICK, 0, 0);
    LVITEMW off{};
    off.stateMask = LVIS_STATEIMAGEMASK;
    off.state = INDEXTOSTATEIMAGEMASK(1);
    SendMessageW(list, LVM_SETITEMSTATE, 7, reinterpret_cast<LPARAM>(&off));
    PressKey(list, VK_RETURN);
  });
  EXPECT_FALSE(timedOut);
  const auto stored = Stored();
  ASSERT_TRUE(stored.has_value());
  std::string expected;
  for (int i = 0; i < kEffectCount; ++i)
    if (i != 0 && i != 5 && i != 7 && i != 160) expected += std::to_string(i) + ";";
  EXPECT_EQ(stored->TransitionEffects, expected);
}

TEST_F(Win32DialogSettingsTest, EnterStoresTheDialogEscapeStoresNothingAndABadEntryKeepsItOpen) {
  // Escape after a change: nothing reaches the store.
  RunDialog([](HWND form) {
    SendMessageW(Control(form, T::ckbmute), BM_CLICK, 0, 0);
    // Escape closes without saving: the store stays empty, and the in-memory MusicOn keeps 1 too.
    PressKey(Control(form, T::edtmaxtime), VK_ESCAPE);
  });
  EXPECT_FALSE(timedOut);
  EXPECT_FALSE(Stored().has_value());
  EXPECT_EQ(user.MusicOn, 1);

  // A specified key without a key: the message, the dialog stays; then a key and Enter.
  std::string message;
  bool stayed = false;
  RunDialog([&message, &stayed](HWND form) {
    SendMessageW(Control(form, T::ckbmute), BM_CLICK, 0, 0);
    SendMessageW(Control(form, T::ckbspecifiedkey), BM_CLICK, 0, 0);
    SetWindowTextW(Control(form, T::edtkey), L"");
    // Queued before Enter, so it runs from the message box's own modal loop 50 ms later and closes
    // the box.
    Later([&message] { message = AnswerMessageBox(); }, 50);
    PressKey(Control(form, T::ckbany), VK_RETURN);
    Later(
        [form, &stayed] {
          stayed = IsWindowVisible(form) != FALSE;
          HWND key = Control(form, T::edtkey);
          SetFocus(key);
          SendMessageW(key, WM_CHAR, 'Q', 1);
          PressKey(Control(form, T::edtmaxtime), VK_RETURN);
        },
        300);
  });
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(message, "Please specified a key to close screensaver.");
  EXPECT_TRUE(stayed);
  const auto stored = Stored();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->MusicOn, 0);
  EXPECT_EQ(stored->CloseOnKey, 1);
  EXPECT_EQ(stored->CloseKey, 'Q');
  EXPECT_EQ(stored->EffectSpeed, 0);
}

TEST_F(Win32DialogSettingsTest, TheScreenListTurnsTheScreenModeOnAndOffAsTheUserChooses) {
  RunDialog([](HWND form) {
    HWND screens = Control(form, T::cmbscreen);
    HWND modes = Control(form, T::cmbscreenmode);
    EXPECT_TRUE(IsWindowEnabled(modes));
    // The first choice is made with the drop-down opened and closed, the second with an explicit
    // CBN_SELCHANGE, since CB_SETCURSEL sends no notification.
    SendMessageW(screens, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageW(screens, CB_SETCURSEL, 1, 0);
    SendMessageW(screens, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_FALSE(IsWindowEnabled(modes));
    EXPECT_FALSE(IsWindowEnabled(Control(form, T::lbscreenmode)));
    SendMessageW(screens, CB_SETCURSEL, 0, 0);
    SendMessageW(GetParent(screens), WM_COMMAND, MAKEWPARAM(kControlIdBase + T::cmbscreen, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(screens));
    EXPECT_TRUE(IsWindowEnabled(modes));
    // Closing through WM_CLOSE stores nothing.
    PostMessageW(form, WM_CLOSE, 0, 0);
  });
  EXPECT_FALSE(timedOut);
  EXPECT_FALSE(Stored().has_value());
}

TEST_F(Win32DialogSettingsTest, TheAboutBoxSitsOverTheDialogWithItsTextsAndEndsWithEnterOrEscape) {
  // The fake reports 3584 MiB of physical memory, shown as "3584 M".
  backend.system.physicalMemory = 3584ull << 20;
  // Each key runs a full dialog: the menu command opens the modal about box, the nested work
  // inspects it and presses the key, and the settings form is closed 100 ms later.
  for (UINT key : {VK_RETURN, VK_ESCAPE}) {
    HWND settingsForm = nullptr;
    HWND about = nullptr;
    bool settingsDisabled = false;
    RunDialog([&](HWND form) {
      settingsForm = form;
      Later([&] {
        about = VisibleForm(settingsForm);
        // Read while the about box is up: the modal box disables its owner.
        settingsDisabled = !IsWindowEnabled(settingsForm);
        EXPECT_EQ(TextOf(about), "About Harbour");
        EXPECT_EQ(GetWindow(about, GW_OWNER), settingsForm);
        RECT client{};
        GetClientRect(about, &client);
        EXPECT_EQ(client.right, 377);
        EXPECT_EQ(client.bottom, 167);
        EXPECT_EQ(TextOf(Control(about, Tfabout::lbproduct)), "Harbour");
        EXPECT_EQ(TextOf(Control(about, Tfabout::lbversion)), "Version : 1.2.3");
        EXPECT_EQ(TextOf(Control(about, Tfabout::lbcopyright)), "Copyright (c) 2026 Lumbrek Studio.");
        EXPECT_EQ(TextOf(Control(about, Tfabout::Label4)), "Memory available to Windows : ");
        EXPECT_EQ(TextOf(Control(about, Tfabout::lbmeory)), "3584 M");
        EXPECT_NE(SendMessageW(Control(about, Tfabout::img), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
        for (int id = Tfabout::Panel1; id <= Tfabout::Button1; ++id)
          if (HWND hwnd = Control(about, id)) ExpectReadable(hwnd, "about control " + std::to_string(id));
        PressKey(Control(about, Tfabout::Button1), key);
        // Closing the settings form after the about box ends lets RunDialog return.
        Later([&] { PostMessageW(settingsForm, WM_CLOSE, 0, 0); }, 100);
      });
      // The menu item, as the menu sends it.
      SendMessageW(form, WM_COMMAND, MAKEWPARAM(kControlIdBase + T::About1, 0), 0);
      // Ended and gone; the settings dialog is still up and takes input again.
      EXPECT_FALSE(IsWindowVisible(about));
      // Only reached after the about box has ended, because SendMessage of the menu command
      // returns only then.
      EXPECT_TRUE(IsWindowVisible(form));
      EXPECT_TRUE(IsWindowEnabled(form));
    });
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(settingsDisabled);
    EXPECT_NE(about, settingsForm);
  }
}

}  // namespace
