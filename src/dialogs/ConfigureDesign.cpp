// The settings dialog's form: a banner on the left, three tabs beside it, OK and Cancel in a
// strip along the bottom, and the menu bar.

#include "dialogs/ConfigureDialog.h"

namespace {

using platform::ControlDesign;
using platform::ControlId;
using platform::ControlKind;
using platform::MakeControl;
using T = Tfconfigure;

// The strip is 41 pixels high, so the banner and the tabs take 354 - 41 = 313 pixels and the strip
// runs from 313 to the bottom.
constexpr std::int32_t kStripHeight = 41;
constexpr std::int32_t kPagesHeight = T::kClientHeight - kStripHeight;

// The banner panel is 151 pixels wide at the left with its image stretched over it; the tab
// control fills the other 512 - 151 = 361 pixels. The pages get no size of their own, and their
// order here is the order of the tabs.
void AddFrame(std::vector<ControlDesign>& c) {
  c.push_back(
      MakeControl(T::pnlbanner, ControlKind::Panel, platform::kFormId, 0, 0, T::kBannerWidth, kPagesHeight));
  ControlDesign banner =
      MakeControl(T::imgbanner, ControlKind::Image, T::pnlbanner, 0, 0, T::kBannerWidth, kPagesHeight);
  banner.stretch = true;
  c.push_back(banner);
  c.push_back(MakeControl(T::pcmain, ControlKind::TabControl, platform::kFormId, T::kBannerWidth, 0,
                          T::kClientWidth - T::kBannerWidth, kPagesHeight));
  c.push_back(MakeControl(T::TabSheet2, ControlKind::TabPage, T::pcmain, 0, 0, 0, 0, "General"));
  c.push_back(
      MakeControl(T::tstransition, ControlKind::TabPage, T::pcmain, 0, 0, 0, 0, "Transition Effects"));
  c.push_back(MakeControl(T::tsauthor, ControlKind::TabPage, T::pcmain, 0, 0, 0, 0, "Publisher"));
}

// Controls on the page are placed relative to the page, and those inside the group box relative to
// the box.
void AddGeneral(std::vector<ControlDesign>& c) {
  const ControlId page = T::TabSheet2;
  c.push_back(MakeControl(T::lbscreen, ControlKind::Label, page, 8, 12, 100, 15, "Run screensaver on "));
  c.push_back(MakeControl(T::cmbscreen, ControlKind::ComboBox, page, 112, 8, 233, 21));
  c.push_back(MakeControl(T::lbscreenmode, ControlKind::Label, page, 8, 40, 100, 15, "For slide show only"));
  c.push_back(MakeControl(T::cmbscreenmode, ControlKind::ComboBox, page, 112, 36, 233, 21));

  const ControlId group = T::GroupBox1;
  c.push_back(MakeControl(group, ControlKind::GroupBox, page, 8, 62, 337, 122, "Close Event"));
  c.push_back(MakeControl(T::ckbany, ControlKind::CheckBox, group, 10, 18, 155, 17, "Any following events"));
  c.push_back(MakeControl(T::ckbmousemove, ControlKind::CheckBox, group, 10, 38, 155, 17, "Mouse move"));
  c.push_back(
      MakeControl(T::ckbmouseleftclick, ControlKind::CheckBox, group, 10, 58, 155, 17, "Mouse left click"));
  c.push_back(
      MakeControl(T::ckbmouserightclick, ControlKind::CheckBox, group, 10, 78, 155, 17, "Mouse right click"));
  c.push_back(
      MakeControl(T::ckbmousedblclick, ControlKind::CheckBox, group, 10, 98, 155, 17, "Mouse double clicks"));
  c.push_back(MakeControl(T::ckbesc, ControlKind::CheckBox, group, 175, 18, 150, 17, "ESC key"));
  c.push_back(MakeControl(T::ckbenter, ControlKind::CheckBox, group, 175, 38, 150, 17, "Enter key"));
  c.push_back(
      MakeControl(T::ckbspecifiedkey, ControlKind::CheckBox, group, 175, 58, 110, 17, "A specified key"));
  // One character at most: the key that closes the show is a single key, "A" until the settings
  // are loaded.
  ControlDesign key = MakeControl(T::edtkey, ControlKind::Edit, group, 290, 56, 30, 21, "A");
  key.maxLength = 1;
  c.push_back(key);

  c.push_back(MakeControl(T::lbthreshold, ControlKind::Label, page, 8, 196, 100, 15, "Mouse threshold"));
  // The threshold runs from 1 to 100 in steps of 1; LoadSettings sets the stored value.
  ControlDesign threshold = MakeControl(T::tbthreshold, ControlKind::TrackBar, page, 112, 190, 233, 28);
  threshold.minimum = 1;
  threshold.maximum = 100;
  threshold.pageSize = 1;
  c.push_back(threshold);
  c.push_back(MakeControl(T::ckbmute, ControlKind::CheckBox, page, 8, 224, 250, 17, "Mute background sound"));
  c.push_back(MakeControl(T::ckbmaxtime, ControlKind::CheckBox, page, 8, 248, 190, 17,
                          "Screensaver maximum runtime "));
  // "60" only fills the box until LoadSettings writes the stored minutes.
  c.push_back(MakeControl(T::edtmaxtime, ControlKind::Edit, page, 200, 246, 50, 21, "60"));
  c.push_back(MakeControl(T::lbminutes, ControlKind::Label, page, 256, 250, 60, 15, "minutes."));
}

void AddEffects(std::vector<ControlDesign>& c) {
  const ControlId page = T::tstransition;
  c.push_back(MakeControl(T::ckbeffect, ControlKind::CheckBox, page, 8, 8, 337, 17,
                          "Only use following selected transition effects"));
  // The check list stays empty here; Tfconfigure::LoadEffects fills it with one item per effect.
  c.push_back(MakeControl(T::ckbeffects, ControlKind::CheckList, page, 8, 30, 337, 188));
  c.push_back(MakeControl(T::btnselectall, ControlKind::Button, page, 8, 224, 100, 25, "Select all"));
  c.push_back(MakeControl(T::btntoggle, ControlKind::Button, page, 116, 224, 110, 25, "Toggle selection"));
  c.push_back(MakeControl(T::ckbrandom, ControlKind::CheckBox, page, 8, 258, 200, 17, "Run randomly"));
}

void AddPublisher(std::vector<ControlDesign>& c) {
  const ControlId page = T::tsauthor;
  c.push_back(MakeControl(T::lbpublisher, ControlKind::Label, page, 8, 12, 70, 15, "Publisher : "));
  c.push_back(MakeControl(T::lbauthor, ControlKind::Label, page, 80, 12, 265, 15));
  c.push_back(MakeControl(T::lbhomecaption, ControlKind::Label, page, 8, 36, 70, 15, "Home :"));
  ControlDesign home = MakeControl(T::lbhome, ControlKind::Label, page, 80, 36, 265, 15);
  // Shown as a link; a click on it opens its text through Tfconfigure::lbhomeClick.
  home.link = true;
  c.push_back(home);
  c.push_back(MakeControl(T::lbemailcaption, ControlKind::Label, page, 8, 60, 70, 15, "Email : "));
  c.push_back(MakeControl(T::lbemail, ControlKind::Label, page, 80, 60, 265, 15));
  // Read-only: the project's description is shown, never edited.
  ControlDesign memo = MakeControl(T::memprojectdesc, ControlKind::Memo, page, 8, 84, 337, 190);
  memo.readOnly = true;
  c.push_back(memo);
}

// The strip spans the whole width under the pages. Its buttons are placed from the right edge: OK
// at 512 - 168 = 344 and Cancel at 512 - 85 = 427, each 75 wide, leaving 8 pixels between them and
// 10 at the right. Tfconfigure::HideBanner moves both left by the banner's width.
void AddButtons(std::vector<ControlDesign>& c) {
  c.push_back(MakeControl(T::pnlbuttons, ControlKind::Panel, platform::kFormId, 0, kPagesHeight,
                          T::kClientWidth, kStripHeight));
  ControlDesign ok =
      MakeControl(T::btnok, ControlKind::Button, T::pnlbuttons, T::kClientWidth - 168, 8, 75, 25, "OK");
  ok.isDefault = true;
  c.push_back(ok);
  ControlDesign cancel = MakeControl(T::btncancel, ControlKind::Button, T::pnlbuttons, T::kClientWidth - 85,
                                     8, 75, 25, "Cancel");
  cancel.isCancel = true;
  c.push_back(cancel);
}

}  // namespace

// Every parent is pushed before its children: the frame and the pages first, then their contents,
// then the strip. The menu items take ids from the same enum as the controls; the event kind tells
// them apart in Tfconfigure::OnEvent.
platform::DialogDesign ConfigureDesign() {
  platform::DialogDesign design;
  design.name = "Tfconfigure";
  design.caption = "Screensaver Settings";
  design.clientWidth = T::kClientWidth;
  design.clientHeight = T::kClientHeight;
  design.border = platform::FormBorder::Single;
  design.placement = platform::FormPlacement::ScreenCenter;
  design.menu = {
      {"File", {{T::Save1, "Save"}, {T::Exit1, "Exit"}}},
      {"Action", {{T::Visitwebsite1, "Visit website"}}},
      {"Help", {{T::About1, "About ..."}}},
  };
  AddFrame(design.controls);
  AddGeneral(design.controls);
  AddEffects(design.controls);
  AddPublisher(design.controls);
  AddButtons(design.controls);
  return design;
}
