#pragma once
// A player window on the fake backend with the three pictures of a transition: the start
// picture is black, every pixel of the new frame is some other colour, so a pixel of the
// window tells whether it has been revealed.

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/Bitmap.h"
#include "gfx/Rect.h"
#include "picture/ComPicture.h"
#include "support/TestSupport.h"
#include "transitions/TransitionEffects.h"
#include "transitions/TransitionRequest.h"

namespace zt {

struct TransitionStage {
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

  static gfx::Pixel NewPixel(int x, int y) {
    return gfx::MakePixel(std::uint8_t(1 + x % 200), std::uint8_t(y), 7);
  }

  platform::fake::FakeWindow& Fake() const { return *env.backend.windows.Find(window->Handle()); }
  gfx::Rect Frame() const {
    return gfx::Rect::FromSize(request.Left, request.Top, next.Width(), next.Height());
  }
  const gfx::Bitmap& Copy() const { return screen.Bitmap->Pixels; }

  // Which frame pixels the screen copy shows of the new frame, row by row.
  std::vector<bool> Revealed() const {
    std::vector<bool> shown;
    for (int y = 0; y < next.Height(); ++y)
      for (int x = 0; x < next.Width(); ++x)
        shown.push_back(Copy().GetPixel(request.Left + x, request.Top + y) == NewPixel(x, y));
    return shown;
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

  // An engine prepared from the request, with a fixed seed and a pause that only records.
  // With stopAfter = k the run is stopped during the k-th pause: the step after it is still
  // drawn, and its EndStep ends the run.
  std::unique_ptr<CTransitionEffects> Engine() {
    auto fx = std::make_unique<CTransitionEffects>();
    fx->Prepare(request);
    fx->Thread = &stopper;
    fx->Seed = [] { return 1234u; };
    fx->StepPause = [this](std::uint32_t delay) {
      delays.push_back(delay);
      if (stopAfter >= 0 && delays.size() == static_cast<std::size_t>(stopAfter)) stopper.Terminate();
    };
    return fx;
  }

  FakeEnvironment env;
  std::unique_ptr<platform::Window> window;
  CComPicture start, next, screen;
  TransitionRequest request;
  std::vector<std::uint32_t> delays;  // one per step that the engine paused after
  int stopAfter = -1;
  TSlideShowThread stopper{true, &request};  // never started: only its stop flag is used
};

}  // namespace zt
