// The Line family. Every step copies one or a few thin rectangles of the new frame; a line
// that lies partly or wholly outside the frame is cut by RevealRect, so the routines pass line
// positions as they count them, also past the edges.

#include "transitions/LineEffects.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "transitions/TransitionEffects.h"

namespace {

constexpr std::int32_t kLineWidth = 2;
constexpr std::int32_t kPeriod = 4;
// Lines counted back from the far edge end with the one at -1, not 0: on an odd length they
// are odd, and the line at -1 is the only one that shows the first pixel line.
constexpr std::int32_t kLastBackwardLine = -1;

bool IsRows(std::int32_t axis) { return axis != LineArgs::kColumns; }

// The frame's extent across which lines of this axis follow each other.
std::int32_t Length(const CTransitionEffects& fx, bool rows) { return rows ? fx.Height : fx.Width; }

// Shows the lines at..at + width - 1 across the whole frame.
void RevealLines(CTransitionEffects& fx, bool rows, std::int32_t at, std::int32_t width) {
  fx.RevealRect(effects::Lines(fx.Width, fx.Height, rows, at, width));
}

std::int32_t Mod4(std::int32_t v) { return ((v % kPeriod) + kPeriod) % kPeriod; }

std::uint32_t Delay(const EffectArgs& args) { return static_cast<std::uint32_t>(std::max(0, args.c)); }

}  // namespace

void LinePasses(CTransitionEffects& fx, const EffectArgs& args) {
  ScopedSpeed speed(fx, kLineWidth);
  const std::int32_t side = args.a;
  const bool rows = effects::SweepsRows(side);
  const bool forward = effects::StartsAtTopLeft(side);
  const std::int32_t length = Length(fx, rows);
  const std::int32_t step = forward ? kPeriod : -kPeriod;
  const std::uint32_t delay = Delay(args);
  auto line = [&](std::int32_t at) {
    RevealLines(fx, rows, at, kLineWidth);
    return fx.EndStep(delay);
  };

  if (args.b == 0) {
    // Each pass draws its first line whatever it is and ends after the line whose successor
    // falls past the far end.
    for (const std::int32_t first : {forward ? 0 : length - 2, forward ? 2 : length - 4}) {
      for (std::int32_t at = first;; at += step) {
        if (!line(at)) return;
        const std::int32_t next = at + step;
        if (forward ? next > length : next < kLastBackwardLine) break;
      }
    }
    return;
  }

  // Rebound: pass 1 runs as far as the frame reaches, pass 2 comes back over the gaps.
  for (std::int32_t at = forward ? 0 : length - 2; forward ? at <= length : at >= kLastBackwardLine;
       at += step)
    if (!line(at)) return;
  const std::int32_t back = forward ? (length - 1) - Mod4(length - 3) : -1 + Mod4(length + 1);
  for (std::int32_t at = back; forward ? at >= 0 : at <= length; at -= step)
    if (!line(at)) return;
}

void RandomLines(CTransitionEffects& fx, const EffectArgs& args) {
  ScopedSpeed speed(fx, kLineWidth);
  const bool rows = IsRows(args.a);
  std::vector<std::int32_t> left;
  for (std::int32_t r = 0; r <= Length(fx, rows) / 2; ++r) left.push_back(r);
  while (!left.empty()) {
    // Removing keeps the order of the rest: the next draw picks among them by position.
    const std::size_t k = static_cast<std::size_t>(fx.Random()) % left.size();
    RevealLines(fx, rows, 2 * left[k], kLineWidth);
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
    if (!fx.EndStep(8)) return;
  }
}

void RandomCrossLines(CTransitionEffects& fx, const EffectArgs&) {
  ScopedSpeed speed(fx, kLineWidth);
  const std::int32_t w = fx.Width, h = fx.Height;
  // A frame without rows has nothing to show, and no row to draw at random.
  if (h <= 0) return;
  std::vector<std::int32_t> left;
  for (std::int32_t x = 0; x <= 2 * (w / 2); x += 2) left.push_back(x);
  while (!left.empty()) {
    const std::size_t k = static_cast<std::size_t>(fx.Random()) % left.size();
    const std::int32_t x = left[k];
    const std::int32_t y = fx.Random() % h;
    RevealLines(fx, false, x, kLineWidth);
    RevealLines(fx, true, y, kLineWidth);
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
    if (!fx.EndStep(5)) return;
  }
}

void ScanForward(CTransitionEffects& fx, const EffectArgs& args) {
  ScopedSpeed speed(fx, kLineWidth);
  const bool rows = IsRows(args.a);
  const std::int32_t end = Length(fx, rows) + args.b;
  for (std::int32_t at = 0; at < end; at += kLineWidth) {
    RevealLines(fx, rows, at, kLineWidth);
    if (!fx.EndStep(Delay(args))) return;
  }
}

void ScanBackward(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t width = std::max(1, args.b);
  ScopedSpeed speed(fx, width);
  const bool rows = IsRows(args.a);
  const std::int32_t length = Length(fx, rows);
  for (std::int32_t s = 0; s < length; s += width) {
    RevealLines(fx, rows, length - s - width, width);
    if (!fx.EndStep(Delay(args))) return;
  }
}

void ScanToCenter(CTransitionEffects& fx, const EffectArgs& args) {
  ScopedSpeed speed(fx, kLineWidth);
  const bool rows = IsRows(args.a);
  const std::int32_t length = Length(fx, rows);
  for (std::int32_t s = 0; s <= length / 2 + 1; s += kLineWidth) {
    RevealLines(fx, rows, s, kLineWidth);
    RevealLines(fx, rows, length - s - kLineWidth, kLineWidth);
    if (!fx.EndStep(5)) return;
  }
}

void ScanToEdge(CTransitionEffects& fx, const EffectArgs& args) {
  ScopedSpeed speed(fx, kLineWidth);
  const bool rows = IsRows(args.a);
  const std::int32_t c = Length(fx, rows) / 2 + 1;
  for (std::int32_t s = 0; s < c; s += kLineWidth) {
    RevealLines(fx, rows, c - s - kLineWidth, kLineWidth);
    RevealLines(fx, rows, c + s, kLineWidth);
    if (!fx.EndStep(5)) return;
  }
}

namespace {

// Strips of about 10 pixel lines: on a frame narrower than 10 lines there is one strip, the
// whole frame, so the shutter still opens (from its first side only).
struct Strips {
  explicit Strips(std::int32_t length) : count(std::max(1, length / 10)), size(length / count + 1) {}
  std::int32_t count;
  std::int32_t size;
};

}  // namespace

void ShutterHorizontal(CTransitionEffects& fx, const EffectArgs&) {
  ScopedSpeed speed(fx, kLineWidth);
  const std::int32_t w = fx.Width;
  const Strips strips(fx.Height);
  for (std::int32_t s = 0; s <= w + 2; s += kLineWidth) {
    for (std::int32_t k = 0; k < strips.count; k += 2) {
      fx.RevealRect(s, strips.size * k, kLineWidth, strips.size);
      fx.RevealRect(w - s, strips.size * (k + 1), kLineWidth, strips.size);
    }
    if (!fx.EndStep(2)) return;
  }
}

void ShutterVertical(CTransitionEffects& fx, const EffectArgs&) {
  ScopedSpeed speed(fx, kLineWidth);
  const std::int32_t h = fx.Height;
  const Strips strips(fx.Width);
  for (std::int32_t s = 0; s <= h; s += kLineWidth) {
    for (std::int32_t k = 0; k < strips.count; k += 2) {
      fx.RevealRect(strips.size * k, s, strips.size, kLineWidth);
      fx.RevealRect(strips.size * (k + 1), h - s - kLineWidth, strips.size, kLineWidth);
    }
    if (!fx.EndStep(2)) return;
  }
}

void WindowBlind(CTransitionEffects& fx, const EffectArgs& args) {
  constexpr std::int32_t kPhases = 20;
  const bool rows = IsRows(args.a);
  const bool backwards = args.b != 0;
  const std::int32_t length = Length(fx, rows);
  for (std::int32_t n = 0; n < kPhases; ++n) {
    const std::int32_t phase = backwards ? kPhases - 1 - n : n;
    for (std::int32_t at = phase; at < length; at += kPhases) RevealLines(fx, rows, at, 1);
    if (!fx.EndStep(30)) return;
  }
}
