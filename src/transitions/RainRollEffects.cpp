// Rain, roll, show and sweep.
//
// Roll composes each step in a picture of the frame's size and would copy it whole to the
// window; the routine keeps that picture exactly as the whole-picture version does, but shows
// only the lines that the step wrote (after a first step that shows it whole, so that the
// window agrees with it from the start). The combs of Show left-right and up-down draw their
// lines straight into the window (Combs). Rain has to redraw the whole unrevealed rest at
// every step: the smear below the front changes with every new strip.

#include "transitions/RainRollEffects.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "gfx/BitBlt.h"
#include "gfx/Interleave.h"
#include "picture/ComPicture.h"
#include "transitions/EffectGeometry.h"
#include "transitions/TransitionEffects.h"

namespace {

using Args = RainRollArgs;

// Pixel lines from..from + count - 1 of the frame, across its whole width or height.
gfx::Rect Lines(const CTransitionEffects& fx, bool rows, std::int32_t from, std::int32_t count) {
  return effects::Lines(fx.Width, fx.Height, rows, from, count);
}

bool HasFrame(const CTransitionEffects& fx) {
  return fx.Width > 0 && fx.Height > 0 && fx.NewPicture != nullptr && fx.NewPicture->Bitmap;
}

const gfx::Bitmap& FramePixels(const CTransitionEffects& fx) { return fx.NewPicture->Bitmap->Pixels; }

// Halftone stretching for the routine's run; the previous mode comes back on every way out.
class HalftoneStretch {
 public:
  HalftoneStretch(CTransitionEffects& fx, bool on) : fx_(fx), on_(on) {
    if (on_) saved_ = fx_.SetStretchMode(kHalftone);
  }
  ~HalftoneStretch() {
    if (on_) fx_.SetStretchMode(saved_);
  }
  HalftoneStretch(const HalftoneStretch&) = delete;
  HalftoneStretch& operator=(const HalftoneStretch&) = delete;

 private:
  CTransitionEffects& fx_;
  bool on_;
  int saved_ = 0;
};

// A frame-sized picture that starts as the start picture under the frame, with the new frame's
// lines copied into it one at a time.
class Composition {
 public:
  Composition(CTransitionEffects& fx, bool rows)
      : fx_(fx), rows_(rows), picture_(fx.FramePicture()), frame_(FramePixels(fx)) {}

  std::int32_t Length() const { return rows_ ? fx_.Height : fx_.Width; }

  // Line `to` takes the new frame's line `from`; a line outside the frame copies nothing.
  void CopyLine(std::int32_t to, std::int32_t from) {
    if (from < 0 || from >= Length() || to < 0 || to >= Length()) return;
    gfx::Bitmap& pixels = picture_->Bitmap->Pixels;
    if (rows_) {
      gfx::BitBlt(pixels, 0, to, fx_.Width, 1, frame_, 0, from, gfx::Rop::SrcCopy);
    } else {
      gfx::BitBlt(pixels, to, 0, 1, fx_.Height, frame_, from, 0, gfx::Rop::SrcCopy);
    }
  }

  // Shows lines from..to - 1, or the whole picture the first time.
  void Show(std::int32_t from, std::int32_t to) {
    if (first_) {
      fx_.ShowFramePicture(*picture_);
      first_ = false;
    } else if (from < to) {
      fx_.ShowFramePicture(*picture_, Lines(fx_, rows_, from, to - from));
    }
  }

 private:
  CTransitionEffects& fx_;
  bool rows_;
  std::unique_ptr<CComPicture> picture_;
  const gfx::Bitmap& frame_;
  bool first_ = true;
};

// The two combs of Show left-right and up-down, drawn straight into the window's surface. The
// picture the steps would be composed in starts as the start picture under the frame, which is
// what the window shows there, and takes nothing but lines of the new frame; so it always
// equals the window under the frame, and each step draws and presents only the lines it moves.
class Combs {
 public:
  Combs(CTransitionEffects& fx, bool rows) : fx_(fx), rows_(rows), frame_(FramePixels(fx)) {
    if (gfx::Bitmap* surface = fx.Surface()) {
      surface_ = surface;
      // The frame's pixels that the surface holds, in frame coordinates.
      visible_ =
          gfx::Rect{0, 0, fx.Width, fx.Height}.Intersected(surface->Bounds().Translated(-fx.Left, -fx.Top));
    }
  }

  std::int32_t Length() const { return rows_ ? fx_.Height : fx_.Width; }

  // Even lines 0, 2, .., last take the lines `shift` further on; odd lines shift + 1, shift + 3,
  // .. take lines 1, 3, .. (as many of each as lie in the frame on both ends).
  void Draw(std::int32_t shift, std::int32_t last) {
    if (surface_ == nullptr || visible_.IsEmpty()) return;
    const std::int32_t lastEven = std::min(last, Length() - 1 - shift);
    const std::int32_t lastOdd = std::min(last, Length() - 2 - shift);
    if (rows_) {
      for (std::int32_t a = 0; a <= lastEven; a += 2) CopyRow(a, a + shift);
      for (std::int32_t a = 0; a <= lastOdd; a += 2) CopyRow(shift + a + 1, a + 1);
      return;
    }
    // Columns, row by row: up to the even comb's end the even columns take the columns
    // `shift` further on, from the odd comb's start the odd ones take those `shift` before;
    // the other columns keep what they show.
    const std::int32_t evenEnd = lastEven + 1, oddStart = shift + 1, oddEnd = shift + 2 + lastOdd;
    for (std::int32_t y = visible_.top; y < visible_.bottom; ++y) {
      gfx::Pixel* to = surface_->Row(fx_.Top + y) + fx_.Left;
      const gfx::Pixel* from = frame_.Row(y);
      auto part = [&](std::int32_t a, std::int32_t b, bool evenMoves, bool oddMoves) {
        a = std::max(a, visible_.left);
        b = std::min(b, visible_.right);
        if (a >= b) return;
        gfx::InterleaveColumns(to + a, evenMoves ? from + a + shift : to + a,
                               oddMoves ? from + a - shift : to + a, a, std::size_t(b - a));
      };
      part(0, std::min(evenEnd, oddStart), true, false);
      part(oddStart, std::min(evenEnd, oddEnd), true, true);
      part(std::max(evenEnd, oddStart), oddEnd, false, true);
    }
  }

  // Presents lines from..to - 1.
  void Show(std::int32_t from, std::int32_t to) {
    if (from < to) fx_.Drawn(Lines(fx_, rows_, from, to - from));
  }

 private:
  void CopyRow(std::int32_t to, std::int32_t from) {
    gfx::BitBlt(*surface_, fx_.Left, fx_.Top + to, fx_.Width, 1, frame_, 0, from, gfx::Rop::SrcCopy);
  }

  CTransitionEffects& fx_;
  bool rows_;
  const gfx::Bitmap& frame_;
  gfx::Bitmap* surface_ = nullptr;
  gfx::Rect visible_;
};

constexpr std::int32_t kRollBand = 30;

}  // namespace

void Rain(CTransitionEffects& fx, const EffectArgs& args) {
  if (!HasFrame(fx)) return;
  const bool rows = effects::SweepsRows(args.a);
  const std::int32_t length = rows ? fx.Height : fx.Width;
  // The strip never holds more lines than the frame: a faster speed shows it in one step.
  const std::int32_t s = std::clamp(fx.Speed, 1, length);
  CComPicture strip;
  strip.Create(rows ? fx.Width : s, rows ? s : fx.Height, 0);
  const gfx::Rect stripArea{0, 0, strip.Width(), strip.Height()};
  HalftoneStretch halftone(fx, args.b != 0);
  // The strip takes lines at..at + s - 1; lines past the frame keep what the last strip held.
  auto take = [&](std::int32_t at) {
    gfx::BitBlt(strip.Bitmap->Pixels, 0, 0, stripArea.right, stripArea.bottom, FramePixels(fx), rows ? 0 : at,
                rows ? at : 0, gfx::Rop::SrcCopy);
  };

  // Every step takes its strip, since a short last one keeps lines of the one before; but
  // a step that no present will show stretches nothing, and the next one drawn reveals all
  // the lines the strip has passed since.
  if (effects::StartsAtTopLeft(args.a)) {
    std::int32_t revealedTo = 0;
    for (std::int32_t at = 0; at < length; at += s) {
      take(at);
      if (at + s >= length || fx.StepShown(1)) {
        const std::int32_t previous = std::min(revealedTo, std::max(0, at - s));
        fx.RevealRect(Lines(fx, rows, previous, at - previous));
        revealedTo = at;
        fx.StretchToFrame(strip, stripArea, Lines(fx, rows, at, length - at));
      }
      if (!fx.EndStep(1)) return;
    }
    return;
  }
  std::int32_t revealedFrom = length;
  for (std::int32_t d = s; d < length; d += s) {
    const std::int32_t at = length - d;
    take(at);
    if (d + s >= length || fx.StepShown(1)) {
      fx.RevealRect(Lines(fx, rows, at, std::max(s, revealedFrom - at)));
      revealedFrom = at;
      fx.StretchToFrame(strip, stripArea, Lines(fx, rows, 0, at));
    }
    if (!fx.EndStep(1)) return;
  }
}

void Roll(CTransitionEffects& fx, const EffectArgs& args) {
  ScopedSpeed speed(fx, 1);
  if (!HasFrame(fx)) return;
  Composition picture(fx, effects::SweepsRows(args.a));
  const std::int32_t length = picture.Length();

  if (effects::StartsAtTopLeft(args.a)) {
    // Lines 0..i - 1 are new: all but line i - 1 were new a step earlier already, and the band
    // never reaches back before the front.
    for (std::int32_t i = 0; i < length; ++i) {
      const std::int32_t e = std::min(length, i + kRollBand);
      if (i > 0) picture.CopyLine(i - 1, i - 1);
      for (std::int32_t j = i; j < e; ++j) picture.CopyLine(j, e + i - j + kRollBand - 1);
      picture.Show(std::max(0, i - 1), e);
      if (!fx.EndStep(5)) return;
    }
    return;
  }
  for (std::int32_t i = length; i >= args.b; --i) {
    const std::int32_t a = std::max(0, i - kRollBand);
    picture.CopyLine(i, i);
    for (std::int32_t j = a; j < i; ++j) picture.CopyLine(j, i + a - j - kRollBand - 1);
    picture.Show(a, std::min(length, i + 1));
    if (!fx.EndStep(5)) return;
  }
}

void ShowFromCorner(CTransitionEffects& fx, const EffectArgs& args) {
  ScopedSpeed speed(fx, 2);
  const std::int32_t w = fx.Width, h = fx.Height;
  // The shorter side grows by 2 pixels per step; the other follows the frame's aspect.
  gfx::Rect shown;
  for (std::int32_t t = 0; t < effects::CornerSteps(w, h); t += 2) {
    const gfx::Rect now = effects::CornerRect(w, h, t, args.a != 0, args.b != 0);
    // The rectangle only grows: what is new is the part outside the last one.
    effects::ForEachPieceOutside(now, shown, [&fx](const gfx::Rect& piece) { fx.RevealRect(piece); });
    if (!now.IsEmpty()) shown = now;
    if (!fx.EndStep(5)) return;
  }
  // The step in which the rectangle reaches the frame's side draws nothing and still waits.
  fx.EndStep(5);
}

void ShowCombs(CTransitionEffects& fx, const EffectArgs& args) {
  ScopedSpeed speed(fx, 2);
  if (!HasFrame(fx)) return;
  const bool rows = args.a == Args::kRows;
  Combs picture(fx, rows);
  const std::int32_t length = picture.Length();
  const std::int32_t n = length / 2 + 1;
  for (std::int32_t i = 0; i <= n; i += std::max(1, args.b)) {
    // Step i: even line a (a = 0, 2, .., 2i) shows line a + shift, and line shift + a + 1
    // shows line a + 1.
    const std::int32_t shift = 2 * (n - i);
    // The combs only ever cover more lines, so a step that no present will show is left for
    // the next one drawn.
    if (i + std::max(1, args.b) <= n && !fx.StepShown(2)) {
      if (!fx.EndStep(2)) return;
      continue;
    }
    picture.Draw(shift, 2 * i);
    // The even comb reaches from the near edge to line 2i at most, the odd one from line
    // shift + 1 to past the far edge (its last line is 2n + 1).
    const std::int32_t evenEnd = std::min(2 * i, length - 1 - shift) + 1;
    if (shift + 1 <= evenEnd) {
      picture.Show(0, length);
    } else {
      picture.Show(0, evenEnd);
      picture.Show(shift + 1, length);
    }
    if (!fx.EndStep(2)) return;
  }
}

void Sweep(CTransitionEffects& fx, const EffectArgs& args) {
  constexpr std::int32_t kStrips = 20, kCell = 20;
  const bool rows = effects::SweepsRows(args.a);
  const std::int32_t length = rows ? fx.Height : fx.Width;
  // Strip i of a step covers the cell that strip i + 1 (counting down: i - 1) covered a step
  // earlier, one line less wide and from the same first line: of each strip only its last
  // line is new.
  if (effects::StartsAtTopLeft(args.a)) {
    for (std::int32_t o = -kCell * kStrips; o < length; o += kCell) {
      for (std::int32_t i = 0; i < kStrips; ++i) {
        const std::int32_t width = kStrips - i;
        fx.RevealRect(Lines(fx, rows, o + kCell * i + width - 1, 1));
      }
      if (!fx.EndStep(30)) return;
    }
    return;
  }
  for (std::int32_t o = length + kCell * kStrips; o > -kCell * (kStrips + 1); o -= kCell) {
    for (std::int32_t i = 1; i <= kStrips; ++i) fx.RevealRect(Lines(fx, rows, o + kCell * i + i - 1, 1));
    if (!fx.EndStep(30)) return;
  }
}
