/*
 * The settings dialog edits the live CSaverSettings: the constructor builds the form from
 * ConfigureDesign, sends every event to OnEvent, and LoadSettings copies the settings and the
 * project's details into the controls. OK closes the form only after Validate passes;
 * ShowSettingsDialog then calls StoreSettings, which validates again, writes each control back
 * into the settings and saves them. File > Save stores the same way without closing, so a later
 * Cancel cannot undo it. Project flags hide the banner, the effects page or the publisher page
 * while the form is loaded.
 */
#include "dialogs/ConfigureDialog.h"

#include <cstdio>

#include "app/FileLog.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/DialogText.h"
#include "platform/Exception.h"
#include "platform/Services.h"
#include "project/Media.h"
#include "transitions/EffectCatalogue.h"

using platform::DialogEventKind;
using platform::ModalResult;

const char* const Tfconfigure::kKeyMissing = "Please specified a key to close screensaver.";
const char* const Tfconfigure::kBadMaxTime = "Invalid maximum runtime number.";

namespace {

// The list's index is the stored ScreenMode, so 0 is the first text here and 3 the last.
const std::vector<std::string> kScreenModes = {
    "Different images on dual monitors",
    "Display same image on dual monitors",
    "Clone mode",
    "Cross screens",
};

// The settings keep each flag as 1 or 0; LoadSettings tests for 1, so any other stored value shows
// unchecked.
std::int32_t Flag(bool on) { return on ? 1 : 0; }

}  // namespace

Tfconfigure::Tfconfigure(CSaverSettings* userSettings, CZemraGlobeSettings* projectSettings,
                         TScrFile* container, platform::DialogView* owner)
    : UserSettings(userSettings), ProjectSettings(projectSettings), Container(container) {
  platform::DialogViews* dialogs = platform::Current().dialogs;
  if (dialogs == nullptr) throw Exception("No dialogs can be shown on this system.");
  view = dialogs->CreateView(ConfigureDesign(), owner);
  view->SetEventHandler([this](const platform::DialogEvent& event) { OnEvent(event); });
  FormCreate();
}

platform::ModalResult Tfconfigure::ShowModal() { return view->ShowModal(); }

void Tfconfigure::FormCreate() { LoadSettings(); }

void Tfconfigure::LoadSettings() {
  view->SetText(platform::kFormId, ProjectSettings->projectname + " - Screensaver Settings");
  LoadBanner();
  if (ProjectSettings->hasimagemedia) {
    ZLOG("hasimagemedia = true");
  } else {
    // Without image media the transition page is hidden; its controls are still loaded and stored.
    view->SetVisible(tstransition, false);
  }
  if (!ProjectSettings->needauthorinfo) view->SetVisible(tsauthor, false);
  view->SetActivePage(pcmain, TabSheet2);

  LoadScreens();
  // Both lists are filled before cmbscreenCloseUp runs, so the mode list opens enabled or disabled
  // to match the stored screen.
  view->SetItems(cmbscreenmode, kScreenModes);
  view->SetItemIndex(cmbscreenmode, UserSettings->ScreenMode);
  cmbscreenCloseUp();

  const CSaverSettings& s = *UserSettings;
  view->SetChecked(ckbany, s.CloseOnAnyEvent == 1);
  view->SetChecked(ckbmousemove, s.CloseOnMouseMove == 1);
  view->SetChecked(ckbmouseleftclick, s.CloseOnLeftClick == 1);
  view->SetChecked(ckbmouserightclick, s.CloseOnRightClick == 1);
  view->SetChecked(ckbmousedblclick, s.CloseOnDoubleClick == 1);
  view->SetChecked(ckbesc, s.CloseOnEsc == 1);
  view->SetChecked(ckbenter, s.CloseOnEnter == 1);
  view->SetChecked(ckbspecifiedkey, s.CloseOnKey == 1);
  view->SetText(edtkey, KeyText(s.CloseKey));
  view->SetPosition(tbthreshold, s.Threshold);
  // Inverted: the box means mute, so it is checked when MusicOn is 0.
  view->SetChecked(ckbmute, s.MusicOn == 0);
  view->SetChecked(ckbmaxtime, s.MaxRunTimeOn == 1);
  view->SetText(edtmaxtime, std::to_string(s.MaxRunTimeMinutes));

  LoadEffects();
  view->SetChecked(ckbrandom, s.RandomEffect == 1);
  view->SetChecked(ckbeffect, s.UseOwnEffects == 1);

  view->SetText(lbauthor, ProjectSettings->authorname);
  view->SetText(lbhome, ProjectSettings->authorwebsite);
  view->SetText(lbemail, ProjectSettings->authoremail);
  view->SetText(memprojectdesc, ProjectSettings->projectdesc);
}

// The banner comes from a blob in the container named by `banner`, or from the file
// `dialogpicture`, taken beside the program when `lookcurrentpath` is set. With no container, or a
// picture that fails to load, the panel stays with an empty image; only `needpicture` off removes
// it.
void Tfconfigure::LoadBanner() {
  const CZemraGlobeSettings& project = *ProjectSettings;
  if (!project.needpicture) {
    HideBanner();
    return;
  }
  int loaded = 0;
  if (project.bincludepicturefile) {
    std::vector<std::uint8_t> stream;
    if (Container && Container->GetBlob(project.banner, stream)) {
      loaded = Banner.LoadFromStream(stream, project.dialogpicture);
    }
  } else {
    std::string path = project.dialogpicture;
    if (project.lookcurrentpath) path = BesideProgram(project.ProgramPath, path);
    loaded = Banner.LoadFromFile(path);
  }
  if (loaded) view->SetImage(imgbanner, Banner.Bitmap->Pixels);
}

// Without a banner the pages take its place and the form loses its width; the buttons keep
// their place at the right of the strip.
void Tfconfigure::HideBanner() {
  // Worked for the design's numbers: the pages move from left 151 to 0 and keep their 361 width,
  // the client shrinks from 512 to 361 wide, the strip's right edge goes from 512 to 361, OK moves
  // from 344 to 193 and Cancel from 427 to 276. The bounds are read from the view, so each call
  // shrinks the form again.
  view->SetVisible(pnlbanner, false);
  gfx::Rect pages = view->Bounds(pcmain);
  pages.Offset(-pages.left, 0);
  view->SetBounds(pcmain, pages);
  const gfx::Rect client = view->ClientRect();
  view->SetClientSize(client.Width() - kBannerWidth, client.Height());
  gfx::Rect strip = view->Bounds(pnlbuttons);
  strip.right -= kBannerWidth;
  view->SetBounds(pnlbuttons, strip);
  for (platform::ControlId button : {btnok, btncancel}) {
    view->SetBounds(button, view->Bounds(button).Translated(-kBannerWidth, 0));
  }
}

void Tfconfigure::LoadScreens() {
  // Entry 0 is the whole virtual screen and monitors follow from 1, so a stored ShowOnScreen of 2
  // picks the second monitor. Without a display service only entry 0 is offered.
  std::vector<std::string> screens = {"Entire virtual screen"};
  if (platform::Display* display = platform::Current().display) {
    int number = 0;
    for (const gfx::Rect& monitor : display->Monitors()) {
      char line[96];
      // For example "Monitor 1 : (0,0,1920*1080)"; a longer line is cut to fit the 96-byte buffer.
      std::snprintf(line, sizeof line, "Monitor %d : (%d,%d,%d*%d)", ++number, monitor.left, monitor.top,
                    monitor.Width(), monitor.Height());
      screens.emplace_back(line);
    }
  }
  view->SetItems(cmbscreen, screens);
  view->SetItemIndex(cmbscreen, UserSettings->ShowOnScreen);
}

void Tfconfigure::LoadEffects() {
  std::vector<std::string> names;
  names.reserve(kEffectCount);
  for (int index = 0; index < kEffectCount; ++index) names.emplace_back(EffectName(index));
  view->SetItems(ckbeffects, names);
  // Item n is effect n, so each index CheckedEffects reads from the stored text checks the item
  // with that index.
  for (int index : CheckedEffects(UserSettings->TransitionEffects))
    view->SetItemChecked(ckbeffects, index, true);
}

bool Tfconfigure::Validate() {
  // A key is required only when the specified-key box is checked. The run time must parse as a
  // number even when its limit is off, because StoreSettings always stores it.
  if (view->IsChecked(ckbspecifiedkey) && Trim(view->Text(edtkey)).empty()) {
    Message(kKeyMissing);
    return false;
  }
  if (!ParseDecimal(Trim(view->Text(edtmaxtime)))) {
    Message(kBadMaxTime);
    return false;
  }
  return true;
}

bool Tfconfigure::StoreSettings() {
  if (!Validate()) return false;
  CSaverSettings& s = *UserSettings;
  s.CloseOnAnyEvent = Flag(view->IsChecked(ckbany));
  s.CloseOnMouseMove = Flag(view->IsChecked(ckbmousemove));
  s.CloseOnLeftClick = Flag(view->IsChecked(ckbmouseleftclick));
  s.CloseOnRightClick = Flag(view->IsChecked(ckbmouserightclick));
  s.CloseOnDoubleClick = Flag(view->IsChecked(ckbmousedblclick));
  s.CloseOnEsc = Flag(view->IsChecked(ckbesc));
  s.CloseOnEnter = Flag(view->IsChecked(ckbenter));
  s.CloseOnKey = Flag(view->IsChecked(ckbspecifiedkey));
  // With the specified key off, CloseKey is stored as 0 whatever the box holds.
  s.CloseKey = s.CloseOnKey == 1 ? KeyFromText(Trim(view->Text(edtkey))) : 0;

  s.Threshold = view->Position(tbthreshold);
  s.MusicOn = Flag(!view->IsChecked(ckbmute));
  s.MaxRunTimeOn = Flag(view->IsChecked(ckbmaxtime));
  // Validate has just passed, so this text parses and the value is present.
  s.MaxRunTimeMinutes = *ParseDecimal(Trim(view->Text(edtmaxtime)));

  // A list with nothing chosen (a stored screen that no longer exists) keeps the stored value.
  if (const int screen = view->ItemIndex(cmbscreen); screen >= 0) s.ShowOnScreen = screen;
  if (const int mode = view->ItemIndex(cmbscreenmode); mode >= 0) s.ScreenMode = mode;

  s.RandomEffect = Flag(view->IsChecked(ckbrandom));
  s.EffectSpeed = 0;
  s.UseOwnEffects = Flag(view->IsChecked(ckbeffect));
  // Rebuilt from scratch as "index;" for each checked item: items 0, 3 and 7 checked give
  // "0;3;7;".
  s.TransitionEffects.clear();
  for (int index = 0; index < kEffectCount; ++index) {
    if (view->IsItemChecked(ckbeffects, index)) s.TransitionEffects += std::to_string(index) + ";";
  }
  s.Save();  // a failed write is not reported: the settings stay in effect for this run
  return true;
}

void Tfconfigure::btnokClick() {
  // OK only closes the form; the settings are stored by ShowSettingsDialog after ShowModal returns
  // Ok. On a failed check the message is shown and the form stays open.
  if (Validate()) view->EndModal(ModalResult::Ok);
}

void Tfconfigure::btncancelClick() { view->EndModal(ModalResult::Cancel); }

void Tfconfigure::btnselectallClick() {
  for (int index = 0; index < kEffectCount; ++index) view->SetItemChecked(ckbeffects, index, true);
}

void Tfconfigure::btntoggleClick() {
  for (int index = 0; index < kEffectCount; ++index) {
    // Each item is flipped: the checked ones are cleared and the others checked.
    view->SetItemChecked(ckbeffects, index, !view->IsItemChecked(ckbeffects, index));
  }
}

void Tfconfigure::lbhomeClick() { OpenAddress(view->Text(lbhome)); }

void Tfconfigure::cmbscreenCloseUp() {
  // The mode applies only to the whole virtual screen, entry 0; with a single monitor chosen its
  // list is disabled, though its value is still stored.
  const bool wholeScreen = view->ItemIndex(cmbscreen) == 0;
  view->SetEnabled(lbscreenmode, wholeScreen);
  view->SetEnabled(cmbscreenmode, wholeScreen);
}

void Tfconfigure::Save1Click() { StoreSettings(); }

void Tfconfigure::Exit1Click() { view->EndModal(ModalResult::Cancel); }

void Tfconfigure::Visitwebsite1Click() { OpenAddress(ProjectSettings->authorwebsite); }

void Tfconfigure::About1Click() { ShowAbout(UserSettings, ProjectSettings, view.get()); }

void Tfconfigure::Message(const std::string& text) { view->ShowMessage(ProjectSettings->projectname, text); }

void Tfconfigure::OnEvent(const platform::DialogEvent& event) {
  // The ids are distinct within each kind, so at most one handler runs for an event; a menu id
  // equal to a control id is kept apart by the kind.
  switch (event.kind) {
    case DialogEventKind::Click:
      if (event.id == btnok) btnokClick();
      if (event.id == btncancel) btncancelClick();
      if (event.id == btnselectall) btnselectallClick();
      if (event.id == btntoggle) btntoggleClick();
      if (event.id == lbhome) lbhomeClick();
      break;
    case DialogEventKind::Change:
    case DialogEventKind::CloseUp:
      // A choice made with the keyboard, without opening the list, counts as well.
      if (event.id == cmbscreen) cmbscreenCloseUp();
      break;
    case DialogEventKind::Menu:
      if (event.id == Save1) Save1Click();
      if (event.id == Exit1) Exit1Click();
      if (event.id == Visitwebsite1) Visitwebsite1Click();
      if (event.id == About1) About1Click();
      break;
  }
}

void ShowSettingsDialog(CSaverSettings* userSettings, CZemraGlobeSettings* projectSettings,
                        TScrFile* container) {
  ZLOG("Show configuration dialog.");
  // Checked here so a system without dialogs logs and returns instead of meeting the constructor's
  // exception.
  if (platform::Current().dialogs == nullptr) {
    ZLOG("No dialogs can be shown on this system.");
    return;
  }
  Tfconfigure dialog(userSettings, projectSettings, container);
  // Cancel or Exit leaves the settings as they were, apart from anything File > Save already
  // wrote.
  if (dialog.ShowModal() == ModalResult::Ok) dialog.StoreSettings();
  ZLOG("Exit configuration dialog.");
}
