/*
 * Plays one video medium in a child form that covers its parent's client area. FormCreate arms the
 * timer for a single start tick, which opens the file, places the panel with VideoPlacement and
 * rearms the same timer as a periodic end check. At the end the medium replays when it loops (a
 * media set of one item); otherwise MSG_MEDIUM_DONE goes to the parent. Videos that are not full
 * width show on the Background bitmap, and input goes to the parent as the panel's does.
 */
#include "video/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/FileLog.h"
#include "picture/Background.h"
#include "platform/Services.h"
#include "project/MediaSetting.h"
#include "project/ZemraGlobeSettings.h"
#include "show/CloseEvents.h"

using platform::Message;

namespace {

// Just above the square root of one half; sizes made with it are kept as they always were.
constexpr double kHalfArea = 0.7071135624381276;

std::int32_t Truncated(double value) {
  // NaN and values at or below the int32 minimum give the minimum, values at or above the maximum
  // give the maximum, and the rest truncate toward zero.
  if (!(value > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (value >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

std::int32_t HeightFor(float aspect, std::int32_t width) {
  return Truncated(static_cast<double>(aspect * static_cast<float>(width)));
}

// Where a video of `size` starts along a side of `side` pixels. A floating video larger than
// the form moves the other way, so that some part of it shows and the form stays covered.
std::int32_t Offset(std::int32_t side, std::int32_t size, bool floating, std::uint32_t tick) {
  const std::int64_t room = std::int64_t{side} - size;
  // A fixed video is centred; one larger than the side gets a negative offset, so a room of -200
  // gives -100.
  if (!floating) return static_cast<std::int32_t>(room / 2);
  if (room == 0) return 0;
  // Example: side 800, size 600, tick 1234 gives 1234 % 200 = 34; with size 1000 the room is -200
  // and the offset is -34.
  if (room > 0) return static_cast<std::int32_t>(tick % static_cast<std::uint64_t>(room));
  return -static_cast<std::int32_t>(tick % static_cast<std::uint64_t>(-room));
}

}  // namespace

gfx::Rect VideoPlacement(const gfx::Rect& natural, std::int32_t cw, std::int32_t ch, int mpegshowsize,
                         bool floating, std::uint32_t tick) {
  // Negative sizes count as 0; the aspect is taken before the clamp to the client, so a clipped
  // video keeps its shape in modes 2 to 4 and at full width.
  std::int32_t w = std::max(natural.Width(), 0);
  std::int32_t h = std::max(natural.Height(), 0);
  // A device that reports no width gives no shape to keep.
  const float aspect = h > 0 && w > 0 ? static_cast<float>(h) / static_cast<float>(w) : 1.0f;
  w = std::min(w, cw);
  h = std::min(h, ch);

  std::int32_t width = w, height = h;
  switch (mpegshowsize) {
    case 1:
      // Mode 1 doubles the clamped size and may exceed the client: 1280x720 in a 1024x768 client
      // clamps to 1024x720 and doubles to 2048x1440.
      width = 2 * w;
      height = 2 * h;
      break;
    case 2:
      width = cw / 4;
      height = HeightFor(aspect, width);
      break;
    case 3:
      width = cw / 2;
      height = HeightFor(aspect, width);
      break;
    case 4:
      width = Truncated(cw * kHalfArea);
      height = HeightFor(aspect, width);
      break;
    case Tfvideoplayer::kFullWidth:
      width = cw;
      height = HeightFor(aspect, cw);
      break;
    default:
      break;
  }
  // Example: 640x480 natural size, 1024x768 client, mode 3, not floating: width 512, height 384,
  // placed at (256, 192); both axes use the same tick.
  return gfx::Rect::FromSize(Offset(cw, width, floating, tick), Offset(ch, height, floating, tick), width,
                             height);
}

Tfvideoplayer::Tfvideoplayer(TForm* parent, CZemraGlobeSettings* projectSettings,
                             CSaverSettings* userSettings, TStartMode startMode)
    : TForm(platform::WindowOptions{&parent->Window(), 0}),
      StartMode(startMode),
      UserSettings(userSettings),
      ProjectSettings(projectSettings),
      parent_(parent) {
  timer_ = platform::Current().windows->CreateTimer([this] { timerTimer(); });
  FormCreate();
}

Tfvideoplayer::~Tfvideoplayer() {
  FormDestroy();
  // The window outlives the background by a moment (the base class owns it).
  Window().SetSurface(nullptr);
}

void Tfvideoplayer::FormCreate() {
  Panel = std::make_unique<CVideoPanel>(Window(), StartMode, ProjectSettings, UserSettings);
  const gfx::Rect client = parent_->Window().Bounds();
  // The form takes the parent's client size at its own origin, and Background is a black bitmap of
  // that size.
  Window().SetBounds(gfx::Rect::FromSize(0, 0, client.Width(), client.Height()));
  Background.Create(client.Width(), client.Height(), gfx::kBlack);
  RestartTimer(kStartDelayMs, kStartTick);
  Starting = true;
}

void Tfvideoplayer::FormDestroy() {
  Starting = false;
  HaltVideo(SendStop);
  StopVideo(SendStop);
  Panel.reset();
}

void Tfvideoplayer::FormPaint() {
  // The background is presented only when a setting exists, its size mode is not full width and
  // the bitmap was created.
  const bool painted =
      MediaSetting != nullptr && MediaSetting->mpegshowsize != kFullWidth && Background.Bitmap;
  if (!painted) {
    // A video across the whole width shows on black.
    Window().SetSurface(nullptr);
    return;
  }
  Window().SetSurface(&Background.Bitmap->Pixels);
  Window().Present(Background.GetRect());
}

void Tfvideoplayer::DrawBackground() {
  if (MediaSetting != nullptr && ProjectSettings != nullptr) {
    CBackground background;
    background.Target = &Background;
    background.Media = Media;
    background.Attach(MediaSetting, ProjectSettings);
    background.PaintBackground();
  }
  FormPaint();
}

void Tfvideoplayer::RestartTimer(std::uint32_t ms, int tag) {
  // The tag tells timerTimer whether the next tick starts playback or checks for the end; the
  // timer is disabled while its interval changes.
  timerTag_ = tag;
  timer_->SetEnabled(false);
  timer_->SetInterval(ms);
  timer_->SetEnabled(true);
}

void Tfvideoplayer::timerTimer() {
  // Any tag other than kEndCheck counts as the start tick, which runs once because the timer is
  // disabled before playback starts.
  if (timerTag_ == kEndCheck) {
    EndCheck();
    return;
  }
  timer_->SetEnabled(false);
  Starting = false;
  StartPlayback(MediaSetting != nullptr && MediaSetting->GetCount() == 1);
}

void Tfvideoplayer::StartPlayback(bool loop) {
  Loop = loop;
  if (FileName.empty()) return;
  // Opening with window 0 skips Open's display window, which the panel receives once placed. A
  // device that reports no destination gives GetDestination's fallback, a 100 x 100 natural size.
  Player.Open(FileName, 0);

  const gfx::Rect client = Window().Bounds();
  const int showSize = MediaSetting != nullptr ? MediaSetting->mpegshowsize : 0;
  const bool floating = ProjectSettings != nullptr && ProjectSettings->bfloataroundscreen;
  const gfx::Rect place = VideoPlacement(Player.GetDestination(), client.Width(), client.Height(), showSize,
                                         floating, platform::Current().system->TickCount());

  Panel->StartMode = StartMode;
  Panel->ProjectSettings = ProjectSettings;
  Panel->UserSettings = UserSettings;
  Panel->Window().SetBounds(place);

  Player.SetDisplayWindow(Panel->Handle());
  Player.SetDestination(0, 0, place.Width(), place.Height());
  Player.PlayMedia();
  Player.SetDestination(0, 0, place.Width(), place.Height());
  Playing = true;
  RestartTimer(kEndCheckMs, kEndCheck);
}

void Tfvideoplayer::EndCheck() {
  // A closed device reads 0xFFFFFFFF for both, which ends it here.
  const std::uint32_t position = Player.GetPosition();
  const std::uint32_t length = Player.GetLength();
  // The length >= kEndSlack test keeps the unsigned subtraction from wrapping; a shorter medium
  // ends only when position >= length.
  const bool ended = (length >= kEndSlack && position >= length - kEndSlack) || position >= length;
  if (!ended) return;

  if (Loop) {
    ZLOG("Movie stops , Loop Media!");
    // PlayMedia below rewinds when RewindBeforePlay is set or the position equals the length.
    // Unless the video is full width, the panel is hidden and shown again over the repainted
    // background.
    DrawBackground();
    if (MediaSetting == nullptr || MediaSetting->mpegshowsize != kFullWidth) {
      Panel->Window().SetVisible(false);
      Panel->Window().SetVisible(true);
    }
    Player.PlayMedia();
    return;
  }
  // The timer stops before the parent is told, so the end check posts MSG_MEDIUM_DONE only once.
  timer_->SetEnabled(false);
  ZLOG("Movie stops , Show Next Media!");
  platform::Current().windows->PostMessage(parent_->Handle(), {platform::MSG_MEDIUM_DONE, 0, 0});
}

void Tfvideoplayer::StopVideo(bool send) {
  SendStop = send;
  Player.Stop(send);
  Player.Close(send);
  timer_->SetEnabled(false);
}

void Tfvideoplayer::HaltVideo(bool send) {
  SendStop = send;
  // Unlike StopVideo, this leaves the device open.
  Playing = false;
  Player.Stop(send);
  timer_->SetEnabled(false);
}

void Tfvideoplayer::Forward(const Message& message) { ForwardToParent(Window(), parent_->Handle(), message); }

std::optional<std::intptr_t> Tfvideoplayer::FormProcedure(const Message& message) {
  switch (message.id) {
    case platform::WM_SETCURSOR:
      SetCursorShown(!WatchesInput(StartMode, *UserSettings));
      return std::nullopt;
    case platform::WM_HELP:
      platform::Current().windows->PostMessage(parent_->Handle(), message);
      return 0;
    case platform::WM_KEYDOWN:
      platform::Current().windows->PostMessage(parent_->Handle(), message);
      // Key presses go to the parent unchanged; Return and Escape are marked handled, and other
      // keys go on to the default handling.
      if (message.wParam == platform::VK_RETURN || message.wParam == platform::VK_ESCAPE) return 1;
      return std::nullopt;
    case platform::WM_CHAR:
    case platform::WM_MOUSEMOVE:
      ZLOG("video palayer mouse move");
      Forward(message);
      return std::nullopt;
    default:
      if (message.id >= platform::WM_LBUTTONDOWN && message.id <= platform::WM_MBUTTONUP) Forward(message);
      return std::nullopt;
  }
}
