#pragma once
// The screen saver's settings dialog: the close events, the run-time limit, muting, the
// screen choice and the user's own transition effects, with the project's banner and the
// publisher's details. It edits the live settings objects, so a running show sees a saved
// change at once.

#include <memory>
#include <string>

#include "picture/ComPicture.h"
#include "platform/DialogView.h"
#include "project/SaverSettings.h"
#include "project/ScrFile.h"
#include "project/ZemraGlobeSettings.h"

class Tfconfigure {
 public:
  // The controls and menu items by their design names.
  enum Control : platform::ControlId {
    pnlbanner = 1,
    imgbanner,
    pcmain,
    TabSheet2,
    tstransition,
    tsauthor,
    pnlbuttons,
    btnok,
    btncancel,
    // "General"
    lbscreen,
    cmbscreen,
    lbscreenmode,
    cmbscreenmode,
    GroupBox1,
    ckbany,
    ckbmousemove,
    ckbmouseleftclick,
    ckbmouserightclick,
    ckbmousedblclick,
    ckbesc,
    ckbenter,
    ckbspecifiedkey,
    edtkey,
    lbthreshold,
    tbthreshold,
    ckbmute,
    ckbmaxtime,
    edtmaxtime,
    lbminutes,
    // "Transition Effects"
    ckbeffect,
    ckbeffects,
    btnselectall,
    btntoggle,
    ckbrandom,
    // "Publisher"
    lbpublisher,
    lbauthor,
    lbhomecaption,
    lbhome,
    lbemailcaption,
    lbemail,
    memprojectdesc,
    // Menu items
    Save1,
    Exit1,
    Visitwebsite1,
    About1,
  };

  static constexpr std::int32_t kClientWidth = 512;
  static constexpr std::int32_t kClientHeight = 354;
  static constexpr std::int32_t kBannerWidth = 151;

  static const char* const kKeyMissing;
  static const char* const kBadMaxTime;

  // The objects are not owned and must outlive the dialog. The form is made and loaded
  // (FormCreate) here; `owner` is the form it is shown above (null: the application).
  Tfconfigure(CSaverSettings* userSettings, CZemraGlobeSettings* projectSettings, TScrFile* container,
              platform::DialogView* owner = nullptr);
  Tfconfigure(const Tfconfigure&) = delete;
  Tfconfigure& operator=(const Tfconfigure&) = delete;

  platform::ModalResult ShowModal();
  // Validates, then writes every control's value into the settings and saves them. False,
  // with the message shown and nothing stored, when the validation fails.
  bool StoreSettings();

  platform::DialogView& View() { return *view; }

  // The handlers of the controls and menu items.
  void btnokClick();
  void btncancelClick();
  void btnselectallClick();
  void btntoggleClick();
  void lbhomeClick();
  void cmbscreenCloseUp();
  void Save1Click();
  void Exit1Click();
  void Visitwebsite1Click();
  void About1Click();

 private:
  void FormCreate();
  void LoadSettings();
  void LoadBanner();
  void HideBanner();
  void LoadScreens();
  void LoadEffects();
  bool Validate();
  void OnEvent(const platform::DialogEvent& event);
  void Message(const std::string& text);

  CSaverSettings* UserSettings;
  CZemraGlobeSettings* ProjectSettings;
  TScrFile* Container;
  CComPicture Banner;
  std::unique_ptr<platform::DialogView> view;
};

// The form of the settings dialog, as the backend builds it.
platform::DialogDesign ConfigureDesign();

// Shows the dialog modally over the live settings; OK stores them, Cancel stores nothing.
// Without a dialog service it logs why and shows nothing.
void ShowSettingsDialog(CSaverSettings* userSettings, CZemraGlobeSettings* projectSettings,
                        TScrFile* container);
