#include "picture/ImageSlideShowPlayer.h"

#include <utility>

#include "app/FileLog.h"
#include "picture/Background.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "project/Media.h"
#include "project/MediaSetting.h"
#include "project/SaverSettings.h"
#include "project/ZemraGlobeSettings.h"
#include "show/CloseEvents.h"
#include "show/MonitorLayout.h"

using platform::Message;

namespace {

constexpr const char* kCaption = "fImageSlideShowPlayer";

// The values of the project's `imageshowsize`.
constexpr int kKeepSize = 0;
constexpr int kFitFrame = 1;
constexpr int kCropToFrame = 2;
constexpr int kStretchToFrame = 3;

// The values of the project's `transitionmode`.
constexpr int kPictureOverNewBackground = 0;
constexpr int kWholeFrame = 1;

platform::WindowSystem& Windows() { return *platform::Current().windows; }

// A random offset along one side: anywhere the picture still lies inside the frame. A picture
// larger than the frame floats the other way, so a random part of it shows and no strip is
// left empty.
std::int32_t FloatOffset(std::int32_t room) {
  if (room >= 0) return RandomBelow(room);
  return -RandomBelow(-room);
}

void Recreate(CComPicture& picture, std::int32_t width, std::int32_t height) {
  // A failed Create keeps the old bitmap, which a run would then reveal as if it were new.
  picture.Clear();
  picture.Create(width, height, gfx::kBlack);
}

}  // namespace

TfImageSlideShowPlayer::TfImageSlideShowPlayer(TForm* parent, TStartMode startMode, CMedia* media,
                                               CZemraGlobeSettings* projectSettings,
                                               CSaverSettings* userSettings)
    : TForm(platform::WindowOptions{&parent->Window(), 0}),
      parent_(parent),
      startMode_(startMode),
      media_(media),
      projectSettings_(projectSettings),
      userSettings_(userSettings) {
  Window().SetCaption(kCaption);
  FormCreate();
}

TfImageSlideShowPlayer::~TfImageSlideShowPlayer() {
  FormDestroy();
  // The window outlives the pictures by a moment (the base class owns it).
  Window().SetSurface(nullptr);
}

void TfImageSlideShowPlayer::FormCreate() {
  const gfx::Rect client = parent_->Window().Bounds();
  Window().SetBounds({0, 0, client.Width(), client.Height()});
  StartPicture.Create(client.Width(), client.Height(), gfx::kBlack);
  ScreenCopy.Create(client.Width(), client.Height(), gfx::kBlack);
  if (startMode_ != smPreview && startMode_ != smHosted && userSettings_->ShowOnScreen == 0 &&
      MonitorCount() > 1) {
    const gfx::Rect monitor1 = MonitorInForm(1), monitor2 = MonitorInForm(2);
    Monitor1Picture.Create(monitor1.Width(), monitor1.Height(), gfx::kBlack);
    Monitor2Picture.Create(monitor2.Width(), monitor2.Height(), gfx::kBlack);
  }
  // ScreenCopy is never re-created, so the window may show its pixels for good.
  Window().SetSurface(ScreenCopy.Bitmap ? &ScreenCopy.Bitmap->Pixels : nullptr);
}

void TfImageSlideShowPlayer::FormDestroy() {
  StopTransition();
  // Runs still queued go ahead without us: they find no window and no pictures, draw
  // nothing, post nothing and report to nobody.
  for (const std::shared_ptr<TRun>& run : runs_) {
    run->Thread->Terminate();
    run->Owner = nullptr;
    run->Request = TransitionRequest{};
    run->Request.UseEffect = false;
  }
  runs_.clear();
}

// ---- Showing a medium ----

void TfImageSlideShowPlayer::ShowPicture(CMediaSetting* settings) {
  settings_ = settings;
  if (ComposesPerMonitor(startMode_, userSettings_->ShowOnScreen, userSettings_->ScreenMode)) {
    ComposeDual();
  } else {
    ComposeSingle();
  }
  Window().SetVisible(true);
  Window().BringToFront();
}

void TfImageSlideShowPlayer::Decode(CComPicture& picture, bool checked, std::int32_t frameWidth,
                                    std::int32_t frameHeight) {
  const std::string& name = settings_->filename;
  // A picture fitted into the frame needs no more pixels than its fit; one cut, stretched
  // or shown at its own size keeps all it has.
  const int showSize = projectSettings_->imageshowsize;
  const platform::DrawSize drawSize = showSize == kKeepSize || showSize == kFitFrame
                                          ? platform::DrawSize{frameWidth, frameHeight}
                                          : platform::DrawSize{};
  if (projectSettings_->bincludepicturefile) {
    TBlobStream stream = media_->OpenByName(name);
    picture.LoadFromStream(stream, name, drawSize);
    return;
  }
  std::string path = media_->FindName(name);
  if (projectSettings_->lookcurrentpath) path = BesideProgram(projectSettings_->ProgramPath, path);
  if (checked) {
    if (path.empty()) throw Exception("Information for " + name + " cannot be found in catalog.");
    platform::FileSystem* files = platform::Current().files;
    if (files == nullptr || !files->FileExists(path)) throw Exception("File " + path + " is missing.");
  }
  picture.LoadFromFile(path, drawSize);
}

TfImageSlideShowPlayer::TPlacement TfImageSlideShowPlayer::Fit(const CComPicture& picture,
                                                               std::int32_t frameWidth,
                                                               std::int32_t frameHeight, bool logFit) const {
  const std::int32_t iw = picture.Width(), ih = picture.Height();
  const std::int32_t fw = frameWidth, fh = frameHeight;
  TPlacement p{iw, ih, iw, ih, 0, 0};
  switch (projectSettings_->imageshowsize) {
    case kKeepSize:
      ShrinkToFit(p.dw, p.dh, iw, ih, fw, fh);
      break;
    case kFitFrame:
      FitInside(p.dw, p.dh, iw, ih, fw, fh);
      if (logFit)
        ZLOG("neww=%d , newh=%d , imgw=%d , imgh=%d , framew=%d , frameh=%d", p.dw, p.dh, iw, ih, fw, fh);
      break;
    case kCropToFrame:
      // The largest frame-shaped part of the picture, from its top-left corner, fills the
      // frame, so the picture keeps its proportions whatever its size. A frame wider (or
      // taller) than the picture's shape would take the crop past the picture's edge and
      // leave a strip of background; the part then spans the picture's whole width (height).
      CropToAspect(p.sw, p.sh, iw, ih, fw, fh);
      if (p.sw > iw || p.sh > ih) FitInside(p.sw, p.sh, fw, fh, iw, ih);
      p.dw = fw;
      p.dh = fh;
      break;
    case kStretchToFrame:
      p.dw = fw;
      p.dh = fh;
      break;
    default:
      break;
  }
  if (projectSettings_->bfloataroundscreen) {
    p.x = FloatOffset(fw - p.dw);
    p.y = FloatOffset(fh - p.dh);
  } else {
    p.x = (fw - p.dw) / 2;
    p.y = (fh - p.dh) / 2;
  }
  return p;
}

void TfImageSlideShowPlayer::DrawPicture(const CComPicture& picture, CComPicture& target, const TPlacement& p,
                                         std::int32_t x, std::int32_t y) const {
  if (!picture.DC || !target.DC) return;
  if (settings_->Transparent) {
    picture.DrawTransparent(*target.DC, x, y, p.dw, p.dh);
    return;
  }
  StretchHalftone(*target.DC, x, y, p.dw, p.dh, *picture.DC, p.sw, p.sh);
}

void TfImageSlideShowPlayer::ComposeFrame(CComPicture& target, const CComPicture& picture,
                                          const TPlacement& p) {
  CBackground background;
  background.Target = &target;
  background.Media = media_;
  background.Attach(settings_, projectSettings_);
  background.PaintBackground();
  DrawPicture(picture, target, p, p.x, p.y);
  if (startMode_ != smPreview) {
    background.PaintTitle();
    background.PaintDescription();
  }
}

void TfImageSlideShowPlayer::ComposeSingle() {
  const gfx::Rect bounds = Window().Bounds();
  const std::int32_t frameWidth = bounds.Width(), frameHeight = bounds.Height();
  const int mode = projectSettings_->transitionmode;

  if (mode == kPictureOverNewBackground) {
    CBackground background;
    background.Target = &StartPicture;
    background.Media = media_;
    background.Attach(settings_, projectSettings_);
    background.Paint(startMode_);
    StartPicture.DrawToPicture(ScreenCopy, 0, 0, gfx::Rop::SrcCopy);
  }

  CComPicture picture;
  Decode(picture, true, frameWidth, frameHeight);
  const bool decoded = picture.Bitmap != nullptr;
  TPlacement p;
  if (decoded) {
    p = Fit(picture, frameWidth, frameHeight, true);
  } else {
    // The show goes on with the medium's background and captions alone, revealed as a
    // whole frame whatever the transition mode, since there is no picture to place.
    ZLOG("picture %s cannot be decoded", settings_->filename.c_str());
  }

  std::int32_t x = p.x, y = p.y;
  if (mode == kWholeFrame || !decoded) {
    ScreenCopy.DrawToPicture(StartPicture, 0, 0, gfx::Rop::SrcCopy);
    Recreate(NewPicture, StartPicture.Width(), StartPicture.Height());
    if (mode == kPictureOverNewBackground) {
      // The new background and captions are on screen already; painting them again would
      // make new random choices and the screen would jump to another background.
      StartPicture.DrawToPicture(NewPicture, 0, 0, gfx::Rop::SrcCopy);
    } else {
      ComposeFrame(NewPicture, picture, p);
    }
    x = 0;
    y = 0;
  } else {
    Recreate(NewPicture, p.dw, p.dh);
    if (NewPicture.DC) {
      if (settings_->Transparent && StartPicture.DC)
        NewPicture.DC->BitBlt(0, 0, p.dw, p.dh, *StartPicture.DC, x, y, gfx::Rop::SrcCopy);
      DrawPicture(picture, NewPicture, p, 0, 0);
    }
  }
  StartTransition(x, y);
}

void TfImageSlideShowPlayer::ComposeDual() {
  switch (userSettings_->ScreenMode) {
    case kSameImage:
      ComposeMonitor(1);
      ComposeMonitor(2);
      break;
    case kCloneMode:
      ComposeMonitor(1);
      CloneToMonitor2();
      break;
    default:
      ComposeMonitor(1);
      settings_->Advance(projectSettings_->brandomshow);
      ComposeMonitor(2);
      break;
  }
  StartTransition(0, 0);
}

gfx::Rect TfImageSlideShowPlayer::MonitorInForm(int n) const {
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  GetScreenRect(n, left, top, width, height);
  const gfx::Rect form = parent_->Window().Bounds();
  return gfx::Rect::FromSize(left - form.left, top - form.top, width, height);
}

void TfImageSlideShowPlayer::ComposeMonitor(int n) {
  const gfx::Rect area = MonitorInForm(n);
  CComPicture picture;
  Decode(picture, false, area.Width(), area.Height());
  const TPlacement p = picture.Bitmap ? Fit(picture, area.Width(), area.Height(), false) : TPlacement{};

  CComPicture& monitor = n == 1 ? Monitor1Picture : Monitor2Picture;
  Recreate(monitor, area.Width(), area.Height());
  ComposeFrame(monitor, picture, p);
  if (n == 1) Recreate(NewPicture, StartPicture.Width(), StartPicture.Height());
  monitor.DrawToPicture(NewPicture, area.left, area.top, gfx::Rop::SrcCopy);
}

void TfImageSlideShowPlayer::CloneToMonitor2() {
  if (!NewPicture.DC || !Monitor1Picture.DC) return;
  const gfx::Rect monitor1 = MonitorInForm(1), monitor2 = MonitorInForm(2);
  // Monitor 1's frame centred on monitor 2, only its middle part when monitor 2 is smaller;
  // nothing of it lands outside monitor 2, where it could cover monitor 1's own frame.
  const std::int32_t x = monitor2.left + (monitor2.Width() - monitor1.Width()) / 2;
  const std::int32_t y = monitor2.top + (monitor2.Height() - monitor1.Height()) / 2;
  const gfx::Rect target =
      gfx::Rect::FromSize(x, y, monitor1.Width(), monitor1.Height()).Intersected(monitor2);
  if (target.IsEmpty()) return;
  NewPicture.DC->BitBlt(target.left, target.top, target.Width(), target.Height(), *Monitor1Picture.DC,
                        target.left - x, target.top - y, gfx::Rop::SrcCopy);
}

// ---- Transition runs ----

void TfImageSlideShowPlayer::StartTransition(std::int32_t x, std::int32_t y) {
  Request.Window = &Window();
  Request.Left = x;
  Request.Top = y;
  Request.EffectIndex = settings_->NextEffect();
  Request.UseEffect = settings_->UseInEffect;
  Request.StartPicture = &StartPicture;
  Request.NewPicture = &NewPicture;
  Request.ScreenCopy = &ScreenCopy;
  Request.Speed = settings_->InEffectSpeed;
  Request.Thread = nullptr;

  auto run = std::make_shared<TRun>();
  run->Request = Request;
  run->Owner = this;
  auto* thread = new TSlideShowThread(true, &run->Request);
  run->Thread = thread;
  thread->FreeOnTerminate = true;
  thread->OnTerminate = [run] {
    if (run->Owner != nullptr) run->Owner->RunEnded(*run);
  };
  runs_.push_back(run);
  TransitionThread = thread;
  thread->Resume();
}

void TfImageSlideShowPlayer::RunEnded(const TRun& run) {
  // A finished run may report after the next one started; the newer one stays ours to stop.
  if (TransitionThread == run.Thread) TransitionThread = nullptr;
  for (auto it = runs_.begin(); it != runs_.end(); ++it) {
    if (it->get() == &run) {
      runs_.erase(it);
      break;
    }
  }
}

void TfImageSlideShowPlayer::StopTransition() {
  if (TransitionThread == nullptr) return;
  TransitionThread->Terminate();
  TransitionThread = nullptr;
}

// ---- Messages ----

void TfImageSlideShowPlayer::Forward(const Message& message) {
  Windows().PostMessage(parent_->Handle(), message);
}

std::optional<std::intptr_t> TfImageSlideShowPlayer::FormProcedure(const Message& message) {
  switch (message.id) {
    case platform::WM_ACTIVATE:
    case platform::WM_ACTIVATEAPP:
    case platform::WM_NCACTIVATE:
    case platform::WM_KEYDOWN:
    case platform::WM_CHAR:
      Forward(message);
      return std::nullopt;
    case platform::WM_ERASEBKGND:
      return 1;
    case platform::WM_SETCURSOR:
      SetCursorShown(!HidesCursor(startMode_, *userSettings_));
      return std::nullopt;
    case platform::WM_HELP:
      Forward(message);
      return 0;
    case platform::MSG_TRANSITION_DONE:
      Windows().PostMessage(parent_->Handle(), {platform::MSG_MEDIUM_DONE, 0, 0});
      return std::nullopt;
    default:
      // Mouse messages from WM_MOUSEMOVE up to WM_MBUTTONUP go to the main form.
      if (message.id >= platform::WM_MOUSEMOVE && message.id <= platform::WM_MBUTTONUP) Forward(message);
      return std::nullopt;
  }
}
