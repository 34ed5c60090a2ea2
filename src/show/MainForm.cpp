#include "show/MainForm.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>

#include "app/FileLog.h"
#include "picture/ImageSlideShowPlayer.h"
#include "platform/Services.h"
#include "show/CloseEvents.h"
#include "show/MonitorLayout.h"

namespace {

constexpr std::uint32_t kArmingDelayMs = 2000;

class CImageSlideShowPlayer : public CPicturePlayer {
 public:
  CImageSlideShowPlayer(Tfmain& owner, TStartMode startMode, CMedia* media,
                        CZemraGlobeSettings* projectSettings, CSaverSettings* userSettings)
      : player_(&owner, startMode, media, projectSettings, userSettings) {}
  void ShowPicture(CMediaSetting* settings) override { player_.ShowPicture(settings); }
  void StopTransition() override { player_.StopTransition(); }
  platform::Window& Window() override { return player_.Window(); }

 private:
  TfImageSlideShowPlayer player_;
};

std::unique_ptr<CPicturePlayer> CreateImageSlideShowPlayer(Tfmain& owner, TStartMode startMode, CMedia* media,
                                                           CZemraGlobeSettings* projectSettings,
                                                           CSaverSettings* userSettings) {
  return std::make_unique<CImageSlideShowPlayer>(owner, startMode, media, projectSettings, userSettings);
}

platform::WindowSystem& Windows() { return *platform::Current().windows; }

// Each byte as a signed decimal number, all run together: "ab" is "9798", 0xE9 is "-23".
std::string EncodeName(const std::string& name) {
  std::string encoded;
  for (const char c : name) encoded += std::to_string(static_cast<int>(static_cast<signed char>(c)));
  return encoded;
}

// A stored count of seconds or minutes too large for the timer waits as long as the timer can.
std::uint32_t ClampedInterval(std::uint32_t count, std::uint32_t msPerUnit) {
  const std::uint64_t ms = std::uint64_t{count} * msPerUnit;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

platform::WindowOptions Tfmain::OptionsFor(const CScreensaverApp& app) {
  platform::WindowOptions options;
  if (app.StartMode == smPreview || app.StartMode == smHosted) {
    options.foreignParent = static_cast<std::uint32_t>(app.ParentWindow);
  }
  return options;
}

Tfmain::Tfmain(CScreensaverApp& app, PicturePlayerFactory createPlayer)
    : TForm(OptionsFor(app)),
      StartMode(app.StartMode),
      ParentWindow(static_cast<std::uint32_t>(app.ParentWindow)),
      Title(app.Title),
      Database(&app.Database),
      Container(&app.Container),
      UserSettings(&app.UserSettings),
      ProjectSettings(&app.ProjectSettings),
      CreatePlayer(createPlayer ? std::move(createPlayer) : CreateImageSlideShowPlayer) {
  IsMainForm = true;
  UserSettings->MainWindow = Handle();
  timer1 = Windows().CreateTimer([this] { timer1Timer(); });
  timer2 = Windows().CreateTimer([this] { timer2Timer(); });
  timer3 = Windows().CreateTimer([this] { timer3Timer(); });
  watch_close_event_timer = Windows().CreateTimer([this] { watch_close_event_timerTimer(); });
  watch_close_event_timer->SetInterval(kArmingDelayMs);
  watch_close_event_timer->SetEnabled(true);
  FormCreate();
}

Tfmain::~Tfmain() {
  FormDestroy();
  if (UserSettings->MainWindow == Handle()) UserSettings->MainWindow = 0;
}

void Tfmain::Show() {
  Window().SetVisible(true);
  Window().BringToFront();
}

// A project of pictures alone never starts the media engine, which costs tens of megabytes.
bool Tfmain::PlaysSoundOrVideo() {
  if (platform::Current().media == nullptr) return false;
  if (!MusicTable.Playlist.empty()) return true;
  for (const char* sql : {"SELECT 1 FROM setting WHERE mediatype = 2 LIMIT 1",
                          "SELECT 1 FROM setting WHERE bindsound <> '' LIMIT 1"}) {
    const std::unique_ptr<TSQLiteQuery> query = Database->Query("%s", sql);
    if (query && !query->Eof) return true;
  }
  return false;
}

void Tfmain::FormCreate() {
  platform::Current().system->SetScreenSaverRunning(true);
  Media.Attach(Database, Container);
  CurrentMedium.SetUserSettings(UserSettings);
  CurrentMedium.Open(Database, Container);
  try {
    MusicTable.LoadMusic(Database, Container);
  } catch (const std::exception& error) {
    ZLOG("%s", error.what());
  }
  if (PlaysSoundOrVideo()) platform::Current().media->Prepare();
  MusicPlayer = std::make_unique<CSoundPlayer>();
  MusicPlayer->SetNotify(platform::MSG_MUSIC_DONE, Handle());
  StartBackgroundMusic(false);
  SoundPlayer = std::make_unique<CSoundPlayer>();
  SoundPlayer->SetNotify(platform::MSG_SOUND_DONE, Handle());

  PlaceWindow(StartMode);
  // The system's cursor message comes only once the mouse moves; a full-screen run and a run in
  // the desktop's screen-saver window hide the cursor from the first frame instead, and every
  // other mode shows it.
  SetCursorShown(!HidesCursor(StartMode, *UserSettings));
  ShowMedia();

  if (StartMode != smPreview) {
    // Under X11 the full-screen window lies above any panel, so there is no taskbar to hide.
    if (UserSettings->MaxRunTimeOn != 0 && UserSettings->MaxRunTimeMinutes > 0) {
      ZLOG("Time Limitation %u minute(s)", static_cast<unsigned>(UserSettings->MaxRunTimeMinutes));
      timer3->SetInterval(
          ClampedInterval(static_cast<std::uint32_t>(UserSettings->MaxRunTimeMinutes), 60000u));
      timer3->SetEnabled(true);
    }
  }
  if (StartMode == smPreview || StartMode == smHosted) {
    previewWatch = Windows().CreateTimer([this] {
      if (!Windows().ForeignWindowRect(ParentWindow).IsEmpty()) return;
      ZLOG("preview window %u is gone", static_cast<unsigned>(ParentWindow));
      previewWatch->SetEnabled(false);
      Close();
    });
    previewWatch->SetInterval(1000);
    previewWatch->SetEnabled(true);
  }
  if (StartMode == smRunAsExe) {
    Window().SetPopupMenu({{"Settings", [this] { Settings1Click(); }}, {"Exit", [this] { Exit1Click(); }}});
  }

  // The password grace period counts from the start of the show.
  UserSettings->StartTick = platform::Current().system->TickCount();
  HookId = Window().InstallFilter(CloseEventFilter(StartMode, UserSettings));

  if (StartMode == smRun) Windows().SetCursorPos({0, 0});
  const gfx::Point cursor = Windows().CursorPos();
  UserSettings->StartCursorPos = {cursor.x, cursor.y};
  ZLOG("Main form Init Pos %d ,%d", cursor.x, cursor.y);
  Window().SetCaption(Title);
}

void Tfmain::FormDestroy() {
  if (HookId != 0) Window().RemoveFilter(HookId);
  HookId = 0;
}

void Tfmain::PlaceWindow(TStartMode mode) {
  std::int32_t left = 0, top = 0, width = 800, height = 600;
  switch (mode) {
    case smPreview:
    case smHosted: {
      // The form was made a child of the given window when it was created.
      const gfx::Rect preview = Windows().ForeignWindowRect(ParentWindow);
      if (!preview.IsEmpty()) {
        width = preview.Width();
        height = preview.Height();
      }
      Window().SetBounds(gfx::Rect::FromSize(0, 0, width, height));
      Window().SetVisible(true);
      break;
    }
    case smRun:
    case smRunAsExe:
      ZLOG("show on screen %d", UserSettings->ShowOnScreen);
      GetScreenRect(UserSettings->ShowOnScreen, left, top, width, height);
      Window().SetBounds(gfx::Rect::FromSize(left, top, width, height));
      if (mode == smRun) Window().SetFullScreen(true);
      break;
    default:
      break;
  }
}

void Tfmain::ShowMedia() {
  if (PrevMediaType == kPicture && ImagePlayer) ImagePlayer->StopTransition();
  if (PrevMediaType == kVideo && VideoPlayers[VideoSlot]) VideoPlayers[VideoSlot]->StopVideo(true);

  Showing = false;
  ZLOG("Media Count = %d", CurrentMedium.GetCount());
  ZLOG("Media name = %s", CurrentMedium.filename.c_str());
  const int type = CurrentMedium.mediatype;
  bool shown = false;
  bool missing = false;
  switch (type) {
    case kPicture:
      shown = ShowPicture();
      break;
    case kFlash:
      break;
    case kVideo:
      ZLOG("Play a video movie");
      shown = PlayVideo(missing);
      break;
    default:
      ZLOG("Unknow Media type %d", type);
      break;
  }

  Showing = true;

  const bool changed = PrevMediaType != type;
  if (PrevMediaType == kPicture && ImagePlayer) ImagePlayer->Window().SetVisible(!changed);
  // Another kind of medium took over: the last video's form stays, hidden, until the next video.
  if (PrevMediaType == kVideo && changed && VideoPlayers[VideoSlot]) {
    platform::Window& last = VideoPlayers[VideoSlot]->Window();
    const gfx::Rect client = Window().Bounds();
    last.SendToBack();
    last.SetBounds(gfx::Rect::FromSize(0, 0, client.Width(), client.Height()));
    last.SetVisible(false);
  }
  PrevMediaType = type;
  CurrentName = CurrentMedium.filename;
  if (MusicPlayer) {
    if (CurrentMedium.EnabledMusic) {
      MusicPlayer->ResumeSound();
    } else {
      MusicPlayer->PauseSound();
    }
  }
  PlayBoundSound();

  if (shown) {
    SkippedInARow = 0;
  } else {
    SkipMedium(missing);
  }
}

bool Tfmain::ShowPicture() {
  try {
    if (!ImagePlayer) ImagePlayer = CreatePlayer(*this, StartMode, &Media, ProjectSettings, UserSettings);
    ImagePlayer->ShowPicture(&CurrentMedium);
    return true;
  } catch (const std::exception& error) {
    // A message box could hide under the full-screen show and hold it; the log keeps it.
    ZLOG("%s", error.what());
    return false;
  }
}

// A video that cannot be found is passed over at once, instead of holding the previous
// medium or an empty background on screen.
bool Tfmain::PlayVideo(bool& missing) {
  const std::string file = VideoFile();
  missing = file.empty();
  if (missing) return false;

  int slot = 1;
  if (VideoSlot == 1) {
    ZLOG("Video Player0 working");
    slot = 0;
  } else {
    ZLOG("Video Player1 working");
  }
  if (!VideoPlayers[slot]) {
    VideoPlayers[slot] = std::make_unique<Tfvideoplayer>(this, ProjectSettings, UserSettings, StartMode);
  }
  Tfvideoplayer& player = *VideoPlayers[slot];
  player.SetFileName(file);
  player.SetMediaSetting(&CurrentMedium);
  player.SetMedia(&Media);
  player.DrawBackground();
  player.Window().SetVisible(true);
  player.Window().BringToFront();
  VideoPlayers[1 - slot].reset();
  VideoSlot = slot;
  ZLOG("Exit from PlayVideo()");
  return true;
}

std::string Tfmain::VideoFile() {
  const std::string& name = CurrentMedium.filename;
  if (ProjectSettings->bincludepicturefile) return CopyVideo();
  const std::string file = ProjectSettings->lookcurrentpath
                               ? BesideProgram(ProjectSettings->ProgramPath, name)
                               : Media.FindName(name);
  platform::FileSystem* files = platform::Current().files;
  if (file.empty() || files == nullptr || !files->FileExists(file)) {
    // A message box could hide under the full-screen show and hold it; the log keeps it.
    ZLOG("File not found : %s", file.empty() ? name.c_str() : file.c_str());
    return {};
  }
  return file;
}

// Devices play files, so a video kept in the container is copied into the project folder
// first, under its encoded base name and its extension; nothing in the stored name can lead
// the copy out of that folder. A copy is made once and played again while it holds the
// same medium.
std::string Tfmain::CopyVideo() {
  const std::string& name = CurrentMedium.filename;
  const std::string folder = Container->ProjectFolder();
  const std::string part = FileNamePart(name);
  const std::size_t dot = part.rfind('.');
  const std::string base = dot == std::string::npos ? part : part.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : part.substr(dot);
  const std::string copy = EncodeName(base) + extension;
  if (folder.empty() || copy.empty() || copy == ".") {
    ZLOG("File not found : %s", name.c_str());
    return {};
  }
  const std::string path = folder + copy;
  const auto written = VideoCopies.find(path);
  if (written != VideoCopies.end() && written->second == name) return TempVideo = path;
  const int blob = Media.FindBlob(name);
  if (blob < 0) {
    ZLOG("File not found : %s", name.c_str());
    return {};
  }
  TempVideo = path;
  VideoCopies.erase(TempVideo);
  try {
    platform::System* system = platform::Current().system;
    // A short or empty copy does not open, which ends the medium at the player's first check.
    if (Container->SaveBlob(blob, TempVideo, [system] { return !system->TerminationRequested(); })) {
      VideoCopies[TempVideo] = name;
    }
  } catch (const std::exception& error) {
    ZLOG("%s", error.what());
  }
  Windows().Sleep(1000);
  return TempVideo;
}

// Nothing will report the end of this medium: it is passed like a shown one, after the show
// interval, or at once when its file is missing (nothing of it ever reached the screen).
// Once two whole passes have shown nothing the show stays where it is, rather than spinning
// through a project that has nothing to show.
void Tfmain::SkipMedium(bool atOnce) {
  ++SkippedInARow;
  if (SkippedInARow >= 2 * std::max(CurrentMedium.GetCount(), 1)) return;
  Windows().PostMessage(Handle(), {platform::MSG_MEDIUM_DONE, atOnce ? 1u : 0u, 0});
}

std::optional<std::intptr_t> Tfmain::FormProcedure(const platform::Message& message) {
  switch (message.id) {
    case platform::MSG_MEDIUM_DONE:
      OnMediumDone(message.wParam != 0);
      return 0;
    case platform::MSG_MUSIC_DONE:
      OnMusicDone();
      return 0;
    case platform::MSG_MUSIC_PAUSE:
      if (MusicPlayer) MusicPlayer->PauseSound();
      return 0;
    case platform::MSG_MUSIC_RESUME:
      if (MusicPlayer) MusicPlayer->ResumeSound();
      return 0;
    case platform::MSG_SOUND_DONE:
      OnSoundDone();
      return 0;
    default:
      return std::nullopt;
  }
}

// The sound bound to the medium holds it on screen until the sound has ended too.
void Tfmain::PlayBoundSound() {
  SoundPlaying = false;
  if (CurrentMedium.bindsound.empty() || !SoundPlayer) return;
  try {
    const std::string file =
        MusicTable.FindSoundFile(ProjectSettings->ProgramPath, CurrentMedium.bindsound,
                                 ProjectSettings->bincludepicturefile, ProjectSettings->lookcurrentpath);
    if (!file.empty()) SoundPlaying = SoundPlayer->PlayFile(file);
  } catch (const std::exception& error) {
    // A message box could hide under the full-screen show and hold it; the log keeps it.
    ZLOG("%s", error.what());
  }
}

void Tfmain::OnMediumDone(bool atOnce) {
  Showing = false;
  if (SoundPlaying) return;
  ZLOG("Show Next media file");
  if (atOnce) {
    MoveOnNow();
  } else {
    ScheduleNext();
  }
}

void Tfmain::MoveOnNow() {
  if (Busy) {
    NextPending = true;
    return;
  }
  if (NextArmed) {
    timer1->SetEnabled(false);
    NextArmed = false;
  }
  CurrentMedium.Advance(ProjectSettings->brandomshow);
  ShowMedia();
}

void Tfmain::OnSoundDone() {
  SoundPlaying = false;
  if (!Showing) ScheduleNext();
}

void Tfmain::StartBackgroundMusic(bool playNow) {
  if (UserSettings->MusicOn == 0 || !MusicPlayer) return;
  try {
    const std::string file = MusicTable.NextMusicFile(
        ProjectSettings->ProgramPath, ProjectSettings->brandomplay, ProjectSettings->brepeat,
        ProjectSettings->bincludemusicfile, ProjectSettings->lookcurrentpath);
    if (file.empty()) return;
    if (MusicPlayer->PlayFile(file) && !playNow) MusicPlayer->PauseSound();
  } catch (const std::exception& error) {
    ZLOG("%s", error.what());
  }
}

void Tfmain::OnMusicDone() {
  if (!MusicPlayer) return;
  MusicPlayer->StopSound();
  const int seconds = ProjectSettings->playinterval;
  if (seconds <= 0) {
    StartBackgroundMusic(true);
    return;
  }
  if (MusicArmed) return;
  timer2->SetInterval(ClampedInterval(static_cast<std::uint32_t>(seconds), 1000u));
  timer2->SetEnabled(true);
  MusicArmed = true;
}

void Tfmain::timer2Timer() {
  if (Busy) return;
  timer2->SetEnabled(false);
  MusicArmed = false;
  StartBackgroundMusic(true);
}

void Tfmain::ScheduleNext() {
  const int seconds = ProjectSettings->showinterval;
  if (seconds <= 0) {
    timer1Timer();
    return;
  }
  if (NextArmed) return;
  timer1->SetInterval(ClampedInterval(static_cast<std::uint32_t>(seconds), 1000u));
  timer1->SetEnabled(true);
  NextArmed = true;
}

void Tfmain::timer1Timer() {
  if (Busy) {
    // Without an interval no timer comes back for this step; it is taken when Busy ends.
    if (ProjectSettings->showinterval <= 0) NextPending = true;
    return;
  }
  if (ProjectSettings->showinterval > 0) {
    timer1->SetEnabled(false);
    NextArmed = false;
  }
  CurrentMedium.Advance(ProjectSettings->brandomshow);
  ShowMedia();
}

void Tfmain::timer3Timer() {
  timer3->SetEnabled(false);
  ZLOG("Maximum run time reached");
  Close();
}

void Tfmain::watch_close_event_timerTimer() {
  watch_close_event_timer->SetEnabled(false);
  UserSettings->CloseEventsArmed = true;
}

void Tfmain::Settings1Click() {
  Window().SendToBack();
  const gfx::Rect bounds = Window().Bounds();
  Window().SetBounds(gfx::Rect::FromSize(0, 0, bounds.Width(), bounds.Height()));
  Busy = true;
  Windows().ProcessMessages();
  if (ShowSettingsDialog) ShowSettingsDialog();
  // A close accepted while the dialog was open keeps the show stopped.
  if (IsClosed()) return;
  // The show goes back to the screen it covered, in front again.
  Window().SetBounds(bounds);
  Window().BringToFront();
  Busy = false;
  if (NextPending) {
    NextPending = false;
    timer1Timer();
  }
}

void Tfmain::Exit1Click() { Close(); }

bool Tfmain::FormCloseQuery() {
  ZLOG("Close Query");
  const bool canClose = CloseAllowed(StartMode, *UserSettings, Handle());
  if (canClose) Busy = true;
  ZLOG("CanClose : %s", canClose ? "yes" : "no");
  return canClose;
}

void Tfmain::FormClose() {
  if (PrevMediaType == kPicture && ImagePlayer) ImagePlayer->StopTransition();
  // The devices are let go without a command: the run is ending and a device that hangs
  // must not hold it. The copies of videos go with the project folder at the end of the run.
  if (PrevMediaType == kVideo && VideoPlayers[VideoSlot]) VideoPlayers[VideoSlot]->StopVideo(false);
  VideoPlayers[0].reset();
  VideoPlayers[1].reset();
  SoundPlayer.reset();
  MusicPlayer.reset();
  timer2->SetEnabled(false);
  MusicArmed = false;
  platform::Current().system->SetScreenSaverRunning(false);
  if (StartMode != smPreview) timer3->SetEnabled(false);
}
