#pragma once
// The form pictures are shown on: it composes each medium's frame off screen and reveals it
// with a transition run, then tells its parent (the main form) that the medium is shown.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ScreensaverApp.h"
#include "picture/ComPicture.h"
#include "show/Form.h"
#include "transitions/TransitionRequest.h"

class CMedia;
class CMediaSetting;
class CSaverSettings;
class CZemraGlobeSettings;

class TfImageSlideShowPlayer : public TForm {
 public:
  TfImageSlideShowPlayer(TForm* parent, TStartMode startMode, CMedia* media,
                         CZemraGlobeSettings* projectSettings, CSaverSettings* userSettings);
  ~TfImageSlideShowPlayer() override;

  // Composes the medium `settings` holds and starts its transition. Throws Exception when a
  // picture outside the container cannot be found.
  void ShowPicture(CMediaSetting* settings);
  // Stops the running transition, if any; it posts nothing more.
  void StopTransition();

  CComPicture StartPicture;
  CComPicture ScreenCopy;
  CComPicture NewPicture;
  CComPicture Monitor1Picture;
  CComPicture Monitor2Picture;
  TransitionRequest Request;
  TSlideShowThread* TransitionThread = nullptr;

 protected:
  std::optional<std::intptr_t> FormProcedure(const platform::Message& message) override;

 private:
  // One started run: the thread works on this copy of Request, which lives until the thread
  // has ended, so a run still queued when the player goes away touches nothing of ours.
  struct TRun {
    TransitionRequest Request;
    TSlideShowThread* Thread = nullptr;
    TfImageSlideShowPlayer* Owner = nullptr;  // null once the player is gone
  };
  // Where and how large the picture lands in a frame: source (0, 0, sw, sh) onto (x, y, dw, dh).
  struct TPlacement {
    std::int32_t sw = 0, sh = 0, dw = 0, dh = 0, x = 0, y = 0;
  };

  void FormCreate();
  void FormDestroy();
  void ComposeSingle();
  void ComposeDual();
  // Monitor n's rectangle in the form's coordinates: the form may start left of or above
  // the primary monitor, and monitor 2 may lie anywhere around monitor 1.
  gfx::Rect MonitorInForm(int n) const;
  void ComposeMonitor(int n);
  void CloneToMonitor2();
  void StartTransition(std::int32_t x, std::int32_t y);
  void RunEnded(const TRun& run);

  // Decodes the current medium into `picture`; `checked` raises the two catalogue errors.
  void Decode(CComPicture& picture, bool checked, std::int32_t frameWidth, std::int32_t frameHeight);
  TPlacement Fit(const CComPicture& picture, std::int32_t frameWidth, std::int32_t frameHeight,
                 bool logFit) const;
  void DrawPicture(const CComPicture& picture, CComPicture& target, const TPlacement& placement,
                   std::int32_t x, std::int32_t y) const;
  // Background, the picture (when there is one) and, unless previewing, the captions.
  void ComposeFrame(CComPicture& target, const CComPicture& picture, const TPlacement& placement);
  void Forward(const platform::Message& message);

  TForm* parent_;
  TStartMode startMode_;
  CMedia* media_;
  CZemraGlobeSettings* projectSettings_;
  CSaverSettings* userSettings_;
  CMediaSetting* settings_ = nullptr;
  std::vector<std::shared_ptr<TRun>> runs_;  // started and not yet ended
};
