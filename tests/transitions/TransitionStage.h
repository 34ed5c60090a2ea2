#pragma once
// A player window on the fake backend with the three pictures of a transition: the start
// picture is black unless painted, every pixel of the new frame is some other colour, so a
// pixel of the window tells whether it has been revealed. With it, the few helpers that the
// tests of the effect families share.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Bitmap.h"
#include "gfx/Rect.h"
#include "gfx/Region.h"
#include "picture/ComPicture.h"
#include "support/TestSupport.h"
#include "transitions/EffectCatalogue.h"
#include "transitions/EffectGeometry.h"
#include "transitions/TransitionEffects.h"
#include "transitions/TransitionRequest.h"

namespace zt {

using Mask = std::vector<bool>;          // one flag per frame pixel, row by row
using Pixels = std::vector<gfx::Pixel>;  // a frame's pixels, row by row

struct Size {
  int w, h;
};

// The trace line of one effect on one frame size.
inline std::string Describe(int index, Size frame) {
  return std::to_string(index) + " \"" + EffectName(index) + "\" on " + std::to_string(frame.w) + "x" +
         std::to_string(frame.h);
}

inline bool All(const Mask& m) {
  return std::all_of(m.begin(), m.end(), [](bool b) { return b; });
}
inline bool None(const Mask& m) {
  return std::none_of(m.begin(), m.end(), [](bool b) { return b; });
}

// The start pattern: no two pixels of a window under 256 x 256 alike, and none like a pixel of
// the new frame, so old content left behind or repainted from the wrong place shows.
inline gfx::Pixel StartPixel(int x, int y) {
  return gfx::MakePixel(std::uint8_t(x * 13), std::uint8_t(y * 29), std::uint8_t(100 + (x + y) % 50));
}

// All pixels of a bitmap, row by row.
inline Pixels PixelsOf(const gfx::Bitmap& b) {
  Pixels out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(b.GetPixel(x, y));
  return out;
}

// The first pixel "(x, y)" at which two frames w wide differ, or "" when they are the same.
inline std::string FirstDifference(const Pixels& a, const Pixels& b, int w) {
  if (a.size() != b.size()) return "sizes differ";
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return "(" + std::to_string(int(i) % w) + ", " + std::to_string(int(i) / w) + ")";
  return "";
}

// Shorthands for drawing the reference shapes.
inline gfx::Region Poly(const std::vector<gfx::Point>& points) {
  return gfx::Region::FromPolygon(points, gfx::FillMode::Winding);
}
using effects::Minus;
using effects::Or;

// A hand-drawn reference of what a run reveals: shapes marked on a w x h mask (clipped to it),
// a copy of the mask kept at every Step().
struct MaskSteps {
  MaskSteps(int w, int h) : w(w), h(h), mask(std::size_t(std::max(0, w * h)), false) {}

  void Rect(int x, int y, int rw, int rh) {
    for (int yy = std::max(0, y); yy < std::min(h, y + rh); ++yy)
      for (int xx = std::max(0, x); xx < std::min(w, x + rw); ++xx) mask[std::size_t(yy * w + xx)] = true;
  }
  void Fill(const gfx::Region& r) {
    for (const gfx::Rect& piece : r) Rect(piece.left, piece.top, piece.Width(), piece.Height());
  }
  void Step() { steps.push_back(mask); }
  // A step that shows the frame through `r`.
  void Step(const gfx::Region& r) {
    Fill(r);
    Step();
  }

  int w, h;
  Mask mask;
  std::vector<Mask> steps;
};

// What a run showed at each of its pauses, and once it was over.
struct Played {
  std::vector<Mask> revealed;         // per pause
  std::vector<Pixels> frames;         // per pause: the screen copy's pixels under the frame
  std::vector<std::uint32_t> delays;  // per pause
  std::vector<std::int32_t> speeds;   // per pause: the engine's Speed
  std::int32_t speedAfter = 0;
  Mask revealedAtEnd;  // after the run, the closing copy included
  Pixels frameAtEnd;
};

struct TransitionStage {
  enum class Start { Black, Pattern };

  // A window of screenW x screenH showing a frame of frameW x frameH at (left, top).
  TransitionStage(int screenW, int screenH, int frameW, int frameH, int left = 0, int top = 0) {
    window = env.backend.windows.CreateWindow({});
    window->SetBounds({0, 0, screenW, screenH});
    window->SetVisible(true);
    screen.Create(screenW, screenH, 0x00808080);
    window->SetSurface(&screen.Bitmap->Pixels);
    start.Create(screenW, screenH, 0);
    next.Create(frameW, frameH, 0);
    for (int y = 0; y < frameH; ++y)
      for (int x = 0; x < frameW; ++x) next.Bitmap->Pixels.SetPixel(x, y, NewPixel(x, y));
    request.Window = window.get();
    request.StartPicture = &start;
    request.NewPicture = &next;
    request.ScreenCopy = &screen;
    request.Left = left;
    request.Top = top;
  }

  // The frame at (3, 2) of a window 7 wider and 5 taller, so there is window on every side.
  explicit TransitionStage(Size frame, Start startPicture = Start::Black)
      : TransitionStage(frame.w + 7, frame.h + 5, frame.w, frame.h, 3, 2) {
    if (startPicture == Start::Pattern) PaintStart();
  }

  static gfx::Pixel NewPixel(int x, int y) {
    return gfx::MakePixel(std::uint8_t(1 + x % 200), std::uint8_t(y), 7);
  }

  // Paints the whole start picture with StartPixel.
  void PaintStart() {
    gfx::Bitmap& pixels = start.Bitmap->Pixels;
    for (int y = 0; y < pixels.Height(); ++y)
      for (int x = 0; x < pixels.Width(); ++x) pixels.SetPixel(x, y, StartPixel(x, y));
  }

  platform::fake::FakeWindow& Fake() const { return *env.backend.windows.Find(window->Handle()); }
  gfx::Rect Frame() const {
    return gfx::Rect::FromSize(request.Left, request.Top, next.Width(), next.Height());
  }
  const gfx::Bitmap& Copy() const { return screen.Bitmap->Pixels; }

  // What the screen copy shows under the frame, row by row.
  Pixels FramePixels() const {
    Pixels out;
    for (int y = 0; y < next.Height(); ++y)
      for (int x = 0; x < next.Width(); ++x)
        out.push_back(Copy().GetPixel(request.Left + x, request.Top + y));
    return out;
  }

  // The new frame's own pixels, row by row.
  // The window's pixels under the frame, as the fake screen shows them.
  Pixels ShownFramePixels() const {
    Pixels out;
    for (int y = 0; y < next.Height(); ++y)
      for (int x = 0; x < next.Width(); ++x)
        out.push_back(Fake().Screen().GetPixel(request.Left + x, request.Top + y));
    return out;
  }

  Pixels NewFramePixels() const {
    Pixels out;
    for (int y = 0; y < next.Height(); ++y)
      for (int x = 0; x < next.Width(); ++x) out.push_back(NewPixel(x, y));
    return out;
  }

  // Which frame pixels the screen copy shows of the new frame, row by row.
  Mask Revealed() const { return RevealedIn(FramePixels()); }

  // How many completion messages the window has received.
  int Completions() const {
    const auto& delivered = env.backend.windows.delivered;
    return static_cast<int>(std::count_if(delivered.begin(), delivered.end(), [&](const auto& d) {
      return d.window == window->Handle() && d.message.id == platform::MSG_TRANSITION_DONE;
    }));
  }

  // True when every pixel of the window shows what the screen copy holds.
  bool WindowShowsCopy() const {
    const gfx::Bitmap& shown = Fake().Screen();
    for (int y = 0; y < shown.Height(); ++y)
      for (int x = 0; x < shown.Width(); ++x)
        if (shown.GetPixel(x, y) != Copy().GetPixel(x, y)) return false;
    return true;
  }

  // True when every pixel of the copy outside the frame is still the start picture's.
  bool OutsideFrameUntouched() const {
    const gfx::Rect frame = Frame();
    for (int y = 0; y < Copy().Height(); ++y)
      for (int x = 0; x < Copy().Width(); ++x)
        if (!frame.Contains(x, y) && Copy().GetPixel(x, y) != start.Bitmap->Pixels.GetPixel(x, y))
          return false;
    return true;
  }

  // An engine prepared from the request, seeded with `seed`, with a pause that only records
  // and presents `presentInterval` apart (0: every step presents its own change). With
  // stopAfter = k the run is stopped during the k-th pause: the step after it is still drawn,
  // and its EndStep ends the run.
  std::unique_ptr<CTransitionEffects> Engine() {
    auto fx = std::make_unique<CTransitionEffects>();
    fx->Prepare(request);
    fx->PresentInterval = presentInterval;
    fx->Thread = &stopper;
    RunSeed() = seed;
    fx->Seed = [] { return RunSeed(); };
    fx->StepPause = [this](std::uint32_t delay) {
      delays.push_back(delay);
      if (stopAfter >= 0 && delays.size() == static_cast<std::size_t>(stopAfter)) stopper.Terminate();
    };
    return fx;
  }

  // Plays effect `index` on a fresh `delays`, at the request's speed, with `seed` and
  // `stopAfter`, and records the frame at every pause; `atPause` then runs as well.
  Played Play(int index, const std::function<void()>& atPause = {}) {
    request.EffectIndex = index;
    delays.clear();
    auto fx = Engine();
    Played run;
    const CTransitionEffects* engine = fx.get();
    fx->StepPause = [&, stagePause = fx->StepPause](std::uint32_t delay) {
      stagePause(delay);
      run.frames.push_back(FramePixels());
      run.revealed.push_back(RevealedIn(run.frames.back()));
      run.speeds.push_back(engine->Speed);
      if (atPause) atPause();
    };
    fx->Play();
    run.delays = delays;
    run.speedAfter = fx->Speed;
    run.frameAtEnd = FramePixels();
    run.revealedAtEnd = RevealedIn(run.frameAtEnd);
    return run;
  }

  FakeEnvironment env;
  std::unique_ptr<platform::Window> window;
  CComPicture start, next, screen;
  TransitionRequest request;
  std::vector<std::uint32_t> delays;  // one per step that the engine paused after
  int stopAfter = -1;
  unsigned seed = 1234;
  std::uint64_t presentInterval = 0;
  TSlideShowThread stopper{true, &request};  // never started: only its stop flag is used

 private:
  Mask RevealedIn(const Pixels& frame) const {
    Mask shown;
    for (int y = 0; y < next.Height(); ++y)
      for (int x = 0; x < next.Width(); ++x)
        shown.push_back(frame[std::size_t(y * next.Width() + x)] == NewPixel(x, y));
    return shown;
  }
  // The engine's seed is a plain function, so the stage's seed reaches it through here.
  static unsigned& RunSeed() {
    static unsigned value = 1234;
    return value;
  }
};

}  // namespace zt
