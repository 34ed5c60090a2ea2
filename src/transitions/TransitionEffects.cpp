#include "transitions/TransitionEffects.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <utility>

#include "app/FileLog.h"
#include "gfx/BitBlt.h"
#include "gfx/StretchBlt.h"
#include "picture/ComPicture.h"
#include "platform/Services.h"
#include "transitions/EffectCatalogue.h"

namespace {

gfx::Bitmap* PixelsOf(CComPicture* picture) {
  return picture != nullptr && picture->Bitmap ? &picture->Bitmap->Pixels : nullptr;
}

const gfx::Bitmap* PixelsOf(const CComPicture* picture) {
  return picture != nullptr && picture->Bitmap ? &picture->Bitmap->Pixels : nullptr;
}

// Up to this many pieces a step's change is presented exactly. Beyond it, either exactly or
// as the 16 x 16 tiles it touches, whichever costs less: a window system pays for every
// rectangle of a dirty region as well as for every pixel. A ragged front of narrow bands is
// thousands of rectangles in a small area (tiles win); a grid of thin rings or the lines of
// a blind are a few hundred long rectangles (the exact shape wins).
constexpr std::size_t kExactPieces = 64;
constexpr std::int32_t kTile = 16;
constexpr std::int64_t kPixelsPerPiece = 1024;

// How late a sleep may wake, in microseconds, and still count as on time.
constexpr std::uint64_t kWakeTolerance = 1000;

std::int64_t PresentCost(std::size_t pieces, std::int64_t pixels) {
  return std::int64_t(pieces) * kPixelsPerPiece + pixels;
}

// The tiles touched by `rects`, as few rectangles, cut to their common bounding box.
gfx::Region CoarseArea(const std::vector<gfx::Rect>& rects, const gfx::Region& region) {
  gfx::Rect box = region.BoundingBox();
  for (const gfx::Rect& r : rects) box = box.United(r);
  const std::int32_t columns = (box.Width() + kTile - 1) / kTile;
  const std::int32_t rows = (box.Height() + kTile - 1) / kTile;
  std::vector<std::uint8_t> touched(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  auto mark = [&](const gfx::Rect& r) {
    const std::int32_t x0 = (r.left - box.left) / kTile, x1 = (r.right - 1 - box.left) / kTile;
    const std::int32_t y0 = (r.top - box.top) / kTile, y1 = (r.bottom - 1 - box.top) / kTile;
    for (std::int32_t ty = y0; ty <= y1; ++ty)
      std::fill_n(touched.begin() + std::ptrdiff_t(ty) * columns + x0, x1 - x0 + 1, std::uint8_t{1});
  };
  for (const gfx::Rect& r : rects) mark(r);
  for (const gfx::Rect& r : region) mark(r);

  std::vector<gfx::Rect> runs;
  for (std::int32_t ty = 0; ty < rows; ++ty) {
    const std::uint8_t* row = touched.data() + std::ptrdiff_t(ty) * columns;
    for (std::int32_t tx = 0; tx < columns;) {
      if (row[tx] == 0) {
        ++tx;
        continue;
      }
      const std::int32_t start = tx;
      while (tx < columns && row[tx] != 0) ++tx;
      runs.push_back(gfx::Rect{box.left + start * kTile, box.top + ty * kTile, box.left + tx * kTile,
                               box.top + (ty + 1) * kTile}
                         .Intersected(box));
    }
  }
  return gfx::Region::FromRects(runs);
}

}  // namespace

unsigned CTransitionEffects::TimeSeed() { return static_cast<unsigned>(std::time(nullptr)); }

void CTransitionEffects::Prepare(const TransitionRequest& request) {
  Window = request.Window;
  Left = request.Left;
  Top = request.Top;
  // A speed of 0 is what the settings dialog stores; it would make no progress at all.
  Speed = request.Speed < 1 ? kDefaultSpeed : std::min(request.Speed, kMaxSpeed);
  StartPicture = request.StartPicture;
  NewPicture = request.NewPicture;
  ScreenCopy = request.ScreenCopy;
  Thread = request.Thread;
  EffectIndex = request.EffectIndex;
  NoEffect = !request.UseEffect;
  Width = NewPicture != nullptr ? NewPicture->Width() : 0;
  Height = NewPicture != nullptr ? NewPicture->Height() : 0;
  ScreenWidth = ScreenCopy != nullptr ? ScreenCopy->Width() : 0;
  ScreenHeight = ScreenCopy != nullptr ? ScreenCopy->Height() : 0;
  stopped_ = false;
  changedRects_.clear();
  changedRegion_ = {};
  counted_ = 0;
  frameDue_.reset();
  StartStep();
}

void CTransitionEffects::Play() {
  random_.emplace(Seed());
  // A run stopped while it waited for the GUI thread belongs to a picture the player has
  // left: the window may already show the next one.
  const bool stoppedBeforeStart = StopRequested();
  if (!stoppedBeforeStart) CopyToScreen(0, 0, ScreenWidth, ScreenHeight, StartPicture, 0, 0);
  ZLOG("begin a transition show , transition effect index = %d ", EffectIndex);
  if (stoppedBeforeStart) {
    stopped_ = true;
  } else {
    try {
      StartStep();
      RunEffect(*this, NoEffect ? -1 : EffectIndex);
      Flush();
    } catch (const std::exception& error) {
      ZLOG("transition effect failed: %s", error.what());
      ShowAfterFailure();
    }
  }
  ZLOG("end a transition show");
}

bool CTransitionEffects::StopRequested() const { return Thread != nullptr && Thread->Terminated(); }

void CTransitionEffects::ShowAfterFailure() {
  // The completion that follows tells the player the frame is fully shown, so it must be;
  // a stopped run posts none and keeps what it drew. Neither path allocates: the failure may
  // have been an allocation.
  changedRects_.clear();
  changedRegion_ = {};
  gfx::Bitmap* screen = PixelsOf(ScreenCopy);
  const gfx::Bitmap* frame = PixelsOf(NewPicture);
  if (screen == nullptr) return;
  if (frame != nullptr && !StopRequested())
    gfx::BitBlt(*screen, Left, Top, Width, Height, *frame, 0, 0, gfx::Rop::SrcCopy);
  if (Window != nullptr) Window->Present(screen->Bounds());
}

bool CTransitionEffects::IsTerminated() {
  if (platform::WindowSystem* windows = platform::Current().windows) windows->ProcessMessages();
  return Thread != nullptr && Thread->Terminated();
}

void CTransitionEffects::CopyToScreen(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                      const CComPicture* picture, std::int32_t sx, std::int32_t sy) {
  gfx::Bitmap* screen = PixelsOf(ScreenCopy);
  const gfx::Bitmap* source = PixelsOf(picture);
  if (screen == nullptr || source == nullptr) return;
  gfx::BitBlt(*screen, x, y, w, h, *source, sx, sy, gfx::Rop::SrcCopy);
  // What BitBlt drew: the block cut to the source and to the screen.
  const gfx::Rect drawn = gfx::Rect::FromSize(x, y, w, h)
                              .Intersected(source->Bounds().Translated(x - sx, y - sy))
                              .Intersected(screen->Bounds());
  Touched(drawn);
}

void CTransitionEffects::RevealRect(std::int32_t sx, std::int32_t sy, std::int32_t w, std::int32_t h) {
  if (w <= 0 || h <= 0) return;
  const gfx::Rect part = gfx::Rect::FromSize(sx, sy, w, h).Intersected({0, 0, Width, Height});
  if (part.IsEmpty()) return;
  CopyToScreen(Left + part.left, Top + part.top, part.Width(), part.Height(), NewPicture, part.left,
               part.top);
}

void CTransitionEffects::RevealRegion(const gfx::Region& region) {
  if (const gfx::Bitmap* frame = PixelsOf(NewPicture)) CopyThroughFrame(*frame, region);
}

void CTransitionEffects::CopyThroughFrame(const gfx::Bitmap& source, const gfx::Region& region) {
  gfx::Bitmap* screen = PixelsOf(ScreenCopy);
  if (screen == nullptr) return;
  // The frame's place, cut to the window, in window coordinates: one cut of the region.
  const gfx::Rect place = gfx::Rect{0, 0, std::min(Width, source.Width()), std::min(Height, source.Height())}
                              .Translated(Left, Top)
                              .Intersected(screen->Bounds());
  gfx::Region clip = region;
  clip.Offset(Left, Top);
  clip = gfx::Region::Combine(clip, gfx::Region(place), gfx::RegionOp::And);
  if (clip.IsEmpty()) return;
  gfx::CopyThroughRegion(*screen, source, clip, Left, Top);
  Touched(clip);
}

void CTransitionEffects::RevealShifted(std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                                       std::int32_t sx, std::int32_t sy) {
  if (w <= 0 || h <= 0) return;
  // The destination cut to the frame, and to where the source block lies inside the frame.
  const gfx::Rect target = gfx::Rect::FromSize(dx, dy, w, h)
                               .Intersected({0, 0, Width, Height})
                               .Intersected(gfx::Rect{0, 0, Width, Height}.Translated(dx - sx, dy - sy));
  if (target.IsEmpty()) return;
  CopyToScreen(Left + target.left, Top + target.top, target.Width(), target.Height(), NewPicture,
               sx + (target.left - dx), sy + (target.top - dy));
}

void CTransitionEffects::ShowAtOnce() { RevealRect(0, 0, Width, Height); }

int CTransitionEffects::SetStretchMode(int mode) {
  if (ScreenCopy == nullptr || !ScreenCopy->Bitmap) return kBlackOnWhite;
  return std::exchange(ScreenCopy->Bitmap->Canvas.StretchMode, mode);
}

void CTransitionEffects::StretchToFrame(const CComPicture& picture, const gfx::Rect& source,
                                        const gfx::Rect& target) {
  gfx::Bitmap* screen = PixelsOf(ScreenCopy);
  const gfx::Bitmap* pixels = PixelsOf(&picture);
  if (screen == nullptr || pixels == nullptr || source.IsEmpty() || target.IsEmpty()) return;
  const gfx::Rect visible =
      target.Intersected({0, 0, Width, Height}).Translated(Left, Top).Intersected(screen->Bounds());
  if (visible.IsEmpty()) return;
  const gfx::Region clip(visible);
  const gfx::StretchMode mode = ScreenCopy->Bitmap->Canvas.StretchMode == kHalftone
                                    ? gfx::StretchMode::Halftone
                                    : gfx::StretchMode::ColorOnColor;
  gfx::StretchBlt(*screen, target.Translated(Left, Top), *pixels, source, &clip, mode);
  Touched(visible);
}

void CTransitionEffects::RestoreStart(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  if (w <= 0 || h <= 0) return;
  const gfx::Rect part = gfx::Rect::FromSize(x, y, w, h).Intersected({0, 0, Width, Height});
  if (part.IsEmpty()) return;
  CopyToScreen(Left + part.left, Top + part.top, part.Width(), part.Height(), StartPicture, Left + part.left,
               Top + part.top);
}

std::unique_ptr<CComPicture> CTransitionEffects::FramePicture() const {
  auto picture = std::make_unique<CComPicture>();
  if (picture->Create(std::max(1, Width), std::max(1, Height), 0) == 0) return picture;
  if (const gfx::Bitmap* start = PixelsOf(StartPicture))
    gfx::BitBlt(picture->Bitmap->Pixels, 0, 0, Width, Height, *start, Left, Top, gfx::Rop::SrcCopy);
  return picture;
}

void CTransitionEffects::ShowFramePicture(const CComPicture& picture, const gfx::Rect& area) {
  const gfx::Rect part = area.Intersected({0, 0, Width, Height});
  if (part.IsEmpty()) return;
  CopyToScreen(Left + part.left, Top + part.top, part.Width(), part.Height(), &picture, part.left, part.top);
}

gfx::Bitmap* CTransitionEffects::Surface() { return PixelsOf(ScreenCopy); }

void CTransitionEffects::Drawn(const gfx::Region& area) {
  const gfx::Bitmap* screen = PixelsOf(ScreenCopy);
  if (screen == nullptr || area.IsEmpty()) return;
  gfx::Region moved = area;
  moved.Offset(Left, Top);
  const gfx::Rect place = gfx::Rect{0, 0, Width, Height}.Translated(Left, Top).Intersected(screen->Bounds());
  Touched(gfx::Region::Combine(moved, gfx::Region(place), gfx::RegionOp::And));
}

void CTransitionEffects::Drawn(const gfx::Rect& area) {
  const gfx::Bitmap* screen = PixelsOf(ScreenCopy);
  if (screen == nullptr) return;
  Touched(area.Intersected({0, 0, Width, Height}).Translated(Left, Top).Intersected(screen->Bounds()));
}

void CTransitionEffects::Pause(std::uint32_t delay) {
  Flush();
  Wait(delay);
}

bool CTransitionEffects::EndStep(std::uint32_t delay) {
  if (StepShown(delay)) Flush(true);
  if (IsTerminated()) {
    stopped_ = true;
    return false;
  }
  Wait(delay);
  return true;
}

void CTransitionEffects::Wait(std::uint32_t delay) {
  platform::WindowSystem* windows = platform::Current().windows;
  if (StepPause) {
    StepPause(delay);
    counted_ += std::uint64_t{delay} * 1000;
  } else if (windows != nullptr) {
    const std::uint64_t deadline = stepStart_ + std::uint64_t{delay} * 1000;
    if (windows->SteadyMicros() < deadline) {
      windows->SleepUntil(deadline);
      // A wake-up a little late is the machine's, not the drawing's: the next step counts
      // from the deadline, or thousands of short steps would each add it to the run.
      if (windows->SteadyMicros() - deadline <= kWakeTolerance) {
        stepStart_ = deadline;
        return;
      }
    }
  }
  StartStep();
}

void CTransitionEffects::StartStep() { stepStart_ = Now(); }

std::uint64_t CTransitionEffects::Now() const {
  if (StepPause) return counted_;
  platform::WindowSystem* windows = platform::Current().windows;
  return windows != nullptr ? windows->SteadyMicros() : 0;
}

bool CTransitionEffects::StepShown(std::uint32_t delay) const {
  if (!frameDue_) return true;
  const std::uint64_t nextChance = std::max(Now(), stepStart_ + std::uint64_t{delay} * 1000);
  return nextChance >= *frameDue_;
}

void CTransitionEffects::Touched(const gfx::Rect& rect) {
  if (!rect.IsEmpty()) changedRects_.push_back(rect);
}

void CTransitionEffects::Touched(const gfx::Region& region) {
  changedRegion_ = gfx::Region::Combine(changedRegion_, region, gfx::RegionOp::Or);
}

void CTransitionEffects::Flush(bool forDueFrame) {
  if (changedRects_.empty() && changedRegion_.IsEmpty()) return;
  if (Window != nullptr) {
    if (changedRegion_.IsEmpty() && changedRects_.size() == 1) {
      Window->Present(changedRects_.front());
    } else {
      const std::size_t pieces = changedRects_.size() + changedRegion_.Rects().size();
      auto exact = [&] {
        return gfx::Region::Combine(gfx::Region::FromRects(changedRects_), changedRegion_, gfx::RegionOp::Or);
      };
      if (pieces <= kExactPieces) {
        Window->Present(exact());
      } else {
        // The pieces given often overlap, so the exact region may have many more; it is
        // built only when the pieces alone would cost less than the tiles.
        std::int64_t pixels = changedRegion_.Area();
        for (const gfx::Rect& r : changedRects_) pixels += r.Area();
        gfx::Region tiles = CoarseArea(changedRects_, changedRegion_);
        const std::int64_t tilesCost = PresentCost(tiles.Rects().size(), tiles.Area());
        const gfx::Region* chosen = &tiles;
        gfx::Region precise;
        if (PresentCost(pieces, pixels) <= tilesCost) {
          precise = exact();
          if (PresentCost(precise.Rects().size(), precise.Area()) <= tilesCost) chosen = &precise;
        }
        Window->Present(*chosen);
      }
    }
  }
  changedRects_.clear();
  changedRegion_ = {};
  // A present made ahead of its frame stands for that frame, so the next one is due a frame
  // later: steps shorter than a frame then present once per frame, not once per step. Any
  // other present starts the frames afresh.
  const std::uint64_t now = Now();
  frameDue_ =
      forDueFrame && frameDue_ && now < *frameDue_ ? *frameDue_ + PresentInterval : now + PresentInterval;
}
