#pragma once
// The engine of one transition run: it copies the request, shows the start picture, runs the
// effect the index names and reveals the new frame step by step.
//
// Drawing goes into ScreenCopy's bitmap, which is the surface of the player's window; what a
// step changed is collected and presented to the window once, at the end of the step. The
// effect routines see only the primitives below and work in frame coordinates (0..Width,
// 0..Height); the engine moves everything by (Left, Top).

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gfx/Rect.h"
#include "gfx/Region.h"
#include "platform/CRandom.h"
#include "transitions/TransitionRequest.h"

class CComPicture;

class CTransitionEffects {
 public:
  CTransitionEffects() = default;
  ~CTransitionEffects() = default;
  CTransitionEffects(const CTransitionEffects&) = delete;
  CTransitionEffects& operator=(const CTransitionEffects&) = delete;

  // The speed a request below 1 stands for: the default speed of new user settings.
  static constexpr std::int32_t kDefaultSpeed = 25;
  // Wider than any frame: a faster speed would change nothing but the work of bands that
  // lie past the frame, and the fronts' sums stay well inside 32 bits.
  static constexpr std::int32_t kMaxSpeed = 1 << 16;

  void Prepare(const TransitionRequest& request);
  // Shows the start picture, then the effect; GUI thread. The start and end lines go to the log.
  // A run stopped before it began draws nothing; an effect that fails part-way (an allocation
  // on a huge frame) ends with the whole frame shown.
  void Play();

  // Pumps the message queue once, then tells whether the run was asked to stop.
  bool IsTerminated();
  bool GetIsTerminated() { return IsTerminated(); }
  // True once an EndStep found the run terminated; the effect then draws no further step.
  bool Stopped() const { return stopped_; }

  // ---- Drawing primitives of the effect routines.

  // Copies the w x h block of `picture` at (sx, sy) to window point (x, y).
  void CopyToScreen(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    const CComPicture* picture, std::int32_t sx, std::int32_t sy);
  // Shows the w x h block of the new frame at frame point (sx, sy); the part outside the
  // frame is not drawn, nor is anything for a width or height of 0 or less.
  void RevealRect(std::int32_t sx, std::int32_t sy, std::int32_t w, std::int32_t h);
  void RevealRect(const gfx::Rect& part) { RevealRect(part.left, part.top, part.Width(), part.Height()); }
  // Shows the new frame wherever `region` (frame coordinates) covers it.
  void RevealRegion(const gfx::Region& region);
  // Shows the w x h block of the new frame at (sx, sy) at frame point (dx, dy); what would
  // land outside the frame, or come from outside the new frame, is not drawn.
  void RevealShifted(std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h, std::int32_t sx,
                     std::int32_t sy);
  // The whole new frame.
  void ShowAtOnce();
  // The stretch mode of the drawing target (kHalftone and friends, ComPicture.h); returns
  // the mode it had.
  int SetStretchMode(int mode);
  // Scales the `source` block of `picture` onto the frame rectangle `target` with the drawing
  // target's stretch mode; only the part inside the frame is drawn.
  void StretchToFrame(const CComPicture& picture, const gfx::Rect& source, const gfx::Rect& target);
  // Repaints the w x h block at frame point (x, y) with what the start picture shows there:
  // a moving part leaves the old picture behind it, not a smear of itself.
  void RestoreStart(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);

  // A picture of the frame's size, for the effects that compose a step off screen; it begins
  // as the start picture's content under the frame.
  std::unique_ptr<CComPicture> FramePicture() const;
  // Copies the `area` part (frame coordinates) of a frame-sized picture to the frame's place.
  // An effect passes only what its step changed there; the rest already shows the same.
  void ShowFramePicture(const CComPicture& picture, const gfx::Rect& area);
  void ShowFramePicture(const CComPicture& picture) { ShowFramePicture(picture, {0, 0, Width, Height}); }

  // For an effect that draws a step in place, line by line, where the window's content under
  // the frame is what it would compose the step on: the window's surface (null when there is
  // none; frame point (x, y) lies at (Left + x, Top + y), which may be outside it), and the
  // report of a frame area (frame coordinates) it drew into, presented with the step.
  gfx::Bitmap* Surface();
  void Drawn(const gfx::Rect& area);
  void Drawn(const gfx::Region& area);

  // Steps are paced from their start: a step of `delay` ms ends `delay` ms after the previous
  // step ended (or the effect began), whatever its drawing took. A step that drew longer
  // waits nothing, and the next one counts from then: a late run is not made up in a burst.

  // A pacing point in the middle of a step; unlike EndStep it does not look at termination.
  void Pause(std::uint32_t delay);
  // The tail of every step: presents what the steps drew since the last present once a frame
  // is due (see PresentInterval), pumps messages, and then either stops (false: the run was
  // terminated) or waits for the step's end (true).
  bool EndStep(std::uint32_t delay);
  // Whether the step being drawn, ending with `delay`, will be presented: when the next
  // chance to present, the end of its delay, comes at or after the frame that is due. A routine
  // whose every step redraws its whole state may leave out the drawing of a step no present
  // shows, as long as it draws the last step of its run.
  bool StepShown(std::uint32_t delay) const;

  // ---- From the request (Prepare).

  platform::Window* Window = nullptr;
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  // Pixels per step for the effects that follow the configured speed; 1..kMaxSpeed.
  std::int32_t Speed = kDefaultSpeed;
  CComPicture* StartPicture = nullptr;
  CComPicture* NewPicture = nullptr;
  CComPicture* ScreenCopy = nullptr;
  TSlideShowThread* Thread = nullptr;
  std::int32_t EffectIndex = -1;
  bool NoEffect = false;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t ScreenWidth = 0;
  std::int32_t ScreenHeight = 0;

  // The seed of the run's pseudo-random numbers: the wall clock's seconds, so that two runs
  // in the same second draw the same edges. Tests and benchmarks may fix it.
  unsigned (*Seed)() = TimeSeed;
  static unsigned TimeSeed();
  // The run's next pseudo-random number, 0..RAND_MAX: rand()'s sequence after srand(Seed()).
  int Random() { return random_ ? random_->Next() : std::rand(); }
  // How a step waits; empty means waiting for the step's end on the window system's clock.
  // Given, it gets the step's whole delay and nothing is slept: a benchmark measures the
  // drawing alone by counting the delays here.
  std::function<void(std::uint32_t delay)> StepPause;
  // How far apart in time the steps present what they changed, in microseconds: a screen
  // shows a new picture about sixty times a second, and steps of a millisecond or two that
  // each presented would pay the window system a frame's copy for pictures never seen. 0
  // presents (and so draws) every step.
  std::uint64_t PresentInterval = 1'000'000 / 60;

 private:
  // Copies `source`, placed at the frame's place, wherever `region` (frame coordinates)
  // covers both the frame and the window.
  void CopyThroughFrame(const gfx::Bitmap& source, const gfx::Region& region);
  // Waits until `delay` ms after the current step began; the next step begins on return.
  void Wait(std::uint32_t delay);
  void StartStep();
  // Whether the player has stopped the run; unlike IsTerminated it pumps no messages.
  bool StopRequested() const;
  // After an effect failed part-way: the whole frame (unless the run was stopped), and the
  // whole window presented, since what the failed step drew is not known.
  void ShowAfterFailure();
  // Adds a window rectangle that the current step changed.
  void Touched(const gfx::Rect& rect);
  void Touched(const gfx::Region& region);
  // Presents what changed since the last call; `forDueFrame` when a step presents because
  // a frame falls due before its next chance.
  void Flush(bool forDueFrame = false);
  // Microseconds on the clock the steps keep: the window system's, or the counted delays.
  std::uint64_t Now() const;

  std::optional<platform::CRandom> random_;
  std::vector<gfx::Rect> changedRects_;
  gfx::Region changedRegion_;
  bool stopped_ = false;
  std::uint64_t stepStart_ = 0;            // microseconds of Now()
  std::uint64_t counted_ = 0;              // the delays given to StepPause so far, in microseconds
  std::optional<std::uint64_t> frameDue_;  // microseconds of Now(); none before the first present
};

// Gives the engine the routine's own step for its run and puts the request's speed back on
// every way out, early stop included.
class ScopedSpeed {
 public:
  ScopedSpeed(CTransitionEffects& fx, std::int32_t speed) : fx_(fx), saved_(fx.Speed) { fx.Speed = speed; }
  ~ScopedSpeed() { fx_.Speed = saved_; }
  ScopedSpeed(const ScopedSpeed&) = delete;
  ScopedSpeed& operator=(const ScopedSpeed&) = delete;

 private:
  CTransitionEffects& fx_;
  std::int32_t saved_;
};
