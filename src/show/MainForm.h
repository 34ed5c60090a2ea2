#pragma once
// The one window of a show: it walks through the project's media, hands each picture to the
// picture player, waits the show interval after the player reports the end and moves on. It
// also plays the background music and the sound bound to a medium, places itself for the
// start mode and carries the input watcher that ends the run.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/ScreensaverApp.h"
#include "project/Media.h"
#include "project/MediaSetting.h"
#include "show/Form.h"
#include "show/SoundPlayer.h"
#include "show/SoundTable.h"
#include "video/VideoPlayer.h"

class Tfmain;

// What the main form needs of the form that shows pictures (TfImageSlideShowPlayer). It is a
// child window of the main form and reports MSG_MEDIUM_DONE to it.
class CPicturePlayer {
 public:
  virtual ~CPicturePlayer() = default;
  // Throws Exception when the picture cannot be composed.
  virtual void ShowPicture(CMediaSetting* settings) = 0;
  virtual void StopTransition() = 0;
  virtual platform::Window& Window() = 0;
};

// Makes the picture player at the first picture; empty makes the real one.
using PicturePlayerFactory = std::function<std::unique_ptr<CPicturePlayer>(
    Tfmain& owner, TStartMode startMode, CMedia* media, CZemraGlobeSettings* projectSettings,
    CSaverSettings* userSettings)>;

class Tfmain : public TForm {
 public:
  // The values of `mediatype`.
  static constexpr int kPicture = 0;
  static constexpr int kFlash = 1;
  static constexpr int kVideo = 2;

  // Takes the start mode, the parent window and the project objects of `app`, which must
  // outlive the form, and runs FormCreate: the form is placed and the first medium shown.
  explicit Tfmain(CScreensaverApp& app, PicturePlayerFactory createPlayer = {});
  ~Tfmain() override;

  // Shows the form (a preview child shows itself when it is placed).
  void Show();

  // The "Settings" item of the popup menu runs this between moving the form away and putting
  // it back where it was; empty does nothing.
  std::function<void()> ShowSettingsDialog;

  void ShowMedia();
  void ScheduleNext();
  void OnMediumDone(bool atOnce = false);
  void OnSoundDone();
  void StartBackgroundMusic(bool playNow);
  void OnMusicDone();
  void Settings1Click();
  void Exit1Click();

  bool IsBusy() const { return Busy; }
  bool IsNextArmed() const { return NextArmed; }
  int GetPrevMediaType() const { return PrevMediaType; }
  const std::string& GetCurrentName() const { return CurrentName; }
  CPicturePlayer* GetImagePlayer() const { return ImagePlayer.get(); }
  bool IsShowing() const { return Showing; }
  bool IsSoundPlaying() const { return SoundPlaying; }
  bool IsMusicArmed() const { return MusicArmed; }
  const CSoundTable& GetMusicTable() const { return MusicTable; }
  // Null once the form has closed.
  CSoundPlayer* GetMusicPlayer() const { return MusicPlayer.get(); }
  CSoundPlayer* GetSoundPlayer() const { return SoundPlayer.get(); }
  Tfvideoplayer* GetVideoPlayer(int slot) const { return VideoPlayers[slot].get(); }
  int GetVideoSlot() const { return VideoSlot; }
  const std::string& GetTempVideo() const { return TempVideo; }

 protected:
  std::optional<std::intptr_t> FormProcedure(const platform::Message& message) override;
  bool FormCloseQuery() override;
  void FormClose() override;

 private:
  static platform::WindowOptions OptionsFor(const CScreensaverApp& app);

  void FormCreate();
  void FormDestroy();
  void PlaceWindow(TStartMode mode);
  bool PlaysSoundOrVideo();
  bool ShowPicture();
  bool PlayVideo(bool& missing);
  // The file the video of the current medium plays from; empty when there is none.
  std::string VideoFile();
  std::string CopyVideo();
  void SkipMedium(bool atOnce);
  void MoveOnNow();
  void timer1Timer();
  void timer2Timer();
  void PlayBoundSound();
  void timer3Timer();
  void watch_close_event_timerTimer();

  TStartMode StartMode;
  std::uint32_t ParentWindow;
  std::string Title;
  TSQLiteDB* Database;
  TScrFile* Container;
  CSaverSettings* UserSettings;
  CZemraGlobeSettings* ProjectSettings;
  PicturePlayerFactory CreatePlayer;

  CMedia Media;
  CMediaSetting CurrentMedium;
  std::unique_ptr<CPicturePlayer> ImagePlayer;
  // Two slots, so that the next video is on screen before the last one goes.
  std::array<std::unique_ptr<Tfvideoplayer>, 2> VideoPlayers;
  int VideoSlot = 0;
  std::string TempVideo;
  // The copies of videos written into the project folder this run, with the stored name of
  // the medium each holds.
  std::map<std::string, std::string> VideoCopies;

  CSoundTable MusicTable;
  std::unique_ptr<CSoundPlayer> MusicPlayer;
  std::unique_ptr<CSoundPlayer> SoundPlayer;

  std::unique_ptr<platform::Timer> timer1;
  std::unique_ptr<platform::Timer> timer2;
  std::unique_ptr<platform::Timer> timer3;
  std::unique_ptr<platform::Timer> watch_close_event_timer;
  // A preview ends with the window it plays in, as a child window does.
  std::unique_ptr<platform::Timer> previewWatch;
  int HookId = 0;

  int PrevMediaType = -1;
  std::string CurrentName;
  bool Showing = false;
  bool SoundPlaying = false;
  bool NextArmed = false;
  bool MusicArmed = false;
  bool Busy = false;
  // A step to the next medium that came due while busy, with no show interval to wait for.
  bool NextPending = false;
  // Media in a row that showed nothing; a whole pass of them ends the skipping.
  int SkippedInARow = 0;
};
