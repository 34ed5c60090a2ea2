#pragma once
// The about box: the project's name, version and copyright, the installed memory and the
// publisher's picture when one lies beside the program.

#include <cstdint>
#include <memory>
#include <string>

#include "picture/ComPicture.h"
#include "platform/DialogView.h"
#include "project/SaverSettings.h"
#include "project/ZemraGlobeSettings.h"

class Tfabout {
 public:
  enum Control : platform::ControlId {
    Panel1 = 1,
    img,
    lbproduct,
    lbversion,
    lbcopyright,
    Bevel1,
    Label4,
    lbmeory,
    Button1,
  };

  static constexpr std::int32_t kClientWidth = 377;
  static constexpr std::int32_t kClientHeight = 167;

  // The settings are not owned and must outlive the box; only the project's are read. The
  // form is made and filled (FormCreate) here.
  Tfabout(CSaverSettings* userSettings, CZemraGlobeSettings* projectSettings, platform::DialogView* owner);
  Tfabout(const Tfabout&) = delete;
  Tfabout& operator=(const Tfabout&) = delete;

  platform::ModalResult ShowModal();
  platform::DialogView& View() { return *view; }

  void Button1Click();

 private:
  void FormCreate();
  void LoadPicture();

  CSaverSettings* UserSettings;
  CZemraGlobeSettings* ProjectSettings;
  CComPicture Picture;
  std::unique_ptr<platform::DialogView> view;
};

// The form of the about box, as the backend builds it.
platform::DialogDesign AboutDesign();

// The picture the box shows when the publisher left none beside the program.
gfx::Bitmap BuiltInAboutPicture();

// Whole megabytes of `bytes` followed by " M", rounded down.
std::string MemoryText(std::uint64_t bytes);

// Shows the about box modally above `owner` (null: the application).
void ShowAbout(CSaverSettings* userSettings, CZemraGlobeSettings* projectSettings,
               platform::DialogView* owner);
