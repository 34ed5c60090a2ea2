#pragma once
// The form a video medium is shown on: a child of the main form covering its client area,
// painted with the medium's background, holding the panel the video is drawn into. It starts
// the video shortly after it is made, checks once a second whether the video has ended, and
// then plays it again (a project of one medium) or tells the main form (MSG_MEDIUM_DONE).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/ScreensaverApp.h"
#include "gfx/Rect.h"
#include "picture/ComPicture.h"
#include "show/Form.h"
#include "video/MMPlayer.h"
#include "video/VideoPanel.h"

class CMedia;
class CMediaSetting;
class CSaverSettings;
class CZemraGlobeSettings;

// Where the panel goes in a form of `cw` x `ch` for a video whose natural size is the
// device's default destination `natural`, by the medium's `mpegshowsize`; `tick` places a
// floating video.
gfx::Rect VideoPlacement(const gfx::Rect& natural, std::int32_t cw, std::int32_t ch, int mpegshowsize,
                         bool floating, std::uint32_t tick);

class Tfvideoplayer : public TForm {
 public:
  // The phases of `timer`, by its tag.
  static constexpr int kStartTick = 0;
  static constexpr int kEndCheck = 1;
  static constexpr std::uint32_t kStartDelayMs = 10;
  static constexpr std::uint32_t kEndCheckMs = 1000;
  // A video this close to its length has ended: devices often stop a frame short of it.
  static constexpr std::uint32_t kEndSlack = 20;
  // The value of `mpegshowsize` that fills the form's width.
  static constexpr int kFullWidth = 5;

  Tfvideoplayer(TForm* parent, CZemraGlobeSettings* projectSettings, CSaverSettings* userSettings,
                TStartMode startMode);
  ~Tfvideoplayer() override;

  void SetFileName(const std::string& name) { FileName = name; }
  void SetMediaSetting(CMediaSetting* setting) { MediaSetting = setting; }
  void SetMedia(CMedia* media) { Media = media; }

  void DrawBackground();
  void StartPlayback(bool loop);
  void StopVideo(bool send);
  void HaltVideo(bool send);

  CComPicture Background;
  std::string FileName;
  std::unique_ptr<CVideoPanel> Panel;
  TStartMode StartMode;
  CSaverSettings* UserSettings;
  CMediaSetting* MediaSetting = nullptr;
  CZemraGlobeSettings* ProjectSettings;
  CMedia* Media = nullptr;
  bool Starting = false;
  bool Playing = false;
  bool SendStop = true;
  bool Loop = false;
  CMMPlayer Player;

  int TimerTag() const { return timerTag_; }
  bool TimerEnabled() const { return timer_->Enabled(); }

 protected:
  std::optional<std::intptr_t> FormProcedure(const platform::Message& message) override;

 private:
  void FormCreate();
  void FormDestroy();
  void FormPaint();
  void timerTimer();
  void EndCheck();
  void RestartTimer(std::uint32_t ms, int tag);
  void Forward(const platform::Message& message);

  TForm* parent_;
  std::unique_ptr<platform::Timer> timer_;
  int timerTag_ = kStartTick;
};
