#include "dialogs/AboutDialog.h"

#include "platform/Exception.h"
#include "platform/Services.h"
#include "project/Media.h"

namespace {

using platform::ControlDesign;
using platform::ControlId;
using platform::ControlKind;
using platform::MakeControl;
using T = Tfabout;

}  // namespace

// Positions are relative to each control's parent; the 100-pixel image sits 2 pixels inside the
// 105-pixel lowered panel, so the panel shows as a frame around it. The label texts given here are
// overwritten by FormCreate.
platform::DialogDesign AboutDesign() {
  platform::DialogDesign design;
  design.name = "Tfabout";
  design.caption = "About";
  design.clientWidth = T::kClientWidth;
  design.clientHeight = T::kClientHeight;
  design.border = platform::FormBorder::Dialog;
  design.placement = platform::FormPlacement::OwnerCenter;
  auto& c = design.controls;
  ControlDesign frame = MakeControl(T::Panel1, ControlKind::Panel, platform::kFormId, 8, 8, 105, 105);
  frame.lowered = true;
  frame.color = 0x808080;
  c.push_back(frame);
  c.push_back(MakeControl(T::img, ControlKind::Image, T::Panel1, 2, 2, 100, 100));
  ControlDesign product =
      MakeControl(T::lbproduct, ControlKind::Label, platform::kFormId, 124, 8, 245, 18, "Screensaver");
  product.bold = true;
  product.fontHeight = 15;
  c.push_back(product);
  c.push_back(MakeControl(T::lbversion, ControlKind::Label, platform::kFormId, 124, 32, 245, 15, "Version"));
  ControlDesign copyright =
      MakeControl(T::lbcopyright, ControlKind::Label, platform::kFormId, 124, 52, 245, 58);
  copyright.wordWrap = true;
  c.push_back(copyright);
  c.push_back(MakeControl(T::Bevel1, ControlKind::Bevel, platform::kFormId, 8, 120, 361, 2));
  c.push_back(MakeControl(T::Label4, ControlKind::Label, platform::kFormId, 8, 138, 170, 15,
                          "Memory available to Windows : "));
  c.push_back(MakeControl(T::lbmeory, ControlKind::Label, platform::kFormId, 180, 138, 100, 15, "1024 M"));
  // The one button is both the default and the cancel button, so Enter and Esc both reach it and
  // close the box with Ok.
  ControlDesign ok = MakeControl(T::Button1, ControlKind::Button, platform::kFormId, 294, 132, 75, 25, "OK");
  ok.isDefault = true;
  ok.isCancel = true;
  c.push_back(ok);
  return design;
}

// A small monitor on a stand, in the system's grey and blue.
gfx::Bitmap BuiltInAboutPicture() {
  // Each fill paints over the ones before it: the blue screen lies inside the dark bezel, then the
  // neck and the base are drawn below it on the grey background.
  gfx::Bitmap picture(100, 100, gfx::MakePixel(192, 192, 192));
  picture.Fill(gfx::Rect{14, 14, 86, 70}, gfx::MakePixel(64, 64, 64));
  picture.Fill(gfx::Rect{18, 18, 82, 66}, gfx::MakePixel(0, 96, 160));
  picture.Fill(gfx::Rect{44, 70, 56, 80}, gfx::MakePixel(96, 96, 96));
  picture.Fill(gfx::Rect{30, 80, 70, 86}, gfx::MakePixel(64, 64, 64));
  return picture;
}

// 1048576 is one megabyte; integer division rounds down, so 8589934592 bytes gives "8192 M" and
// anything under 1048576 gives "0 M".
std::string MemoryText(std::uint64_t bytes) { return std::to_string(bytes / 1048576u) + " M"; }

Tfabout::Tfabout(CSaverSettings* userSettings, CZemraGlobeSettings* projectSettings,
                 platform::DialogView* owner)
    : UserSettings(userSettings), ProjectSettings(projectSettings) {
  platform::DialogViews* dialogs = platform::Current().dialogs;
  // Without a dialog service nothing is built and the exception goes to the caller of the
  // constructor or of ShowAbout.
  if (dialogs == nullptr) throw Exception("No dialogs can be shown on this system.");
  view = dialogs->CreateView(AboutDesign(), owner);
  // Only clicks on Button1 are handled; every other event is ignored. The handler keeps `this`,
  // which holds because the box cannot be copied and owns the view.
  view->SetEventHandler([this](const platform::DialogEvent& event) {
    if (event.kind == platform::DialogEventKind::Click && event.id == Button1) Button1Click();
  });
  // FormCreate writes into the view, so it must run after the view exists.
  FormCreate();
}

platform::ModalResult Tfabout::ShowModal() { return view->ShowModal(); }

void Tfabout::Button1Click() { view->EndModal(platform::ModalResult::Ok); }

void Tfabout::FormCreate() {
  const CZemraGlobeSettings& project = *ProjectSettings;
  view->SetText(platform::kFormId, "About " + project.projectname);
  view->SetText(lbproduct, project.projectname);
  view->SetText(lbversion, "Version : " + project.version);
  view->SetText(lbcopyright, project.copyright);
  view->SetText(lbmeory, MemoryText(platform::Current().system->TotalPhysicalMemory()));
  // The built-in picture goes in first, so the image still shows it when no file is found or the
  // file fails to load.
  view->SetImage(img, BuiltInAboutPicture());
  LoadPicture();
}

// The publisher may put "app.bmp" or "app.ico" beside the program; the bitmap wins.
void Tfabout::LoadPicture() {
  std::string programPath = ProjectSettings->ProgramPath;
  // The project's ProgramPath wins; only when it is empty is the running program's path asked for.
  if (programPath.empty()) programPath = platform::Current().system->ProgramPath();
  platform::FileSystem& files = *platform::Current().files;
  std::string path;
  // The bitmap is looked for first and the first file that exists is taken; if that bitmap then
  // fails to load, the icon is not tried.
  for (const char* name : {"app.bmp", "app.ico"}) {
    if (files.FileExists(FolderPart(programPath) + name)) {
      path = FolderPart(programPath) + name;
      break;
    }
  }
  if (path.empty()) return;
  if (Picture.LoadFromFile(path)) {
    view->SetImage(img, Picture.Bitmap->Pixels);
  } else {
    // The error names the file and uses the project's name as the title; the built-in picture
    // stays in place.
    view->ShowMessage(ProjectSettings->projectname, "The picture " + path + " cannot be shown.",
                      platform::MessageKind::Error);
  }
}

void ShowAbout(CSaverSettings* userSettings, CZemraGlobeSettings* projectSettings,
               platform::DialogView* owner) {
  Tfabout about(userSettings, projectSettings, owner);
  about.ShowModal();
}
