// Halftone stretching.
//
// The filter is separable: every destination column takes a weighted sum of a few source
// columns, every destination row a weighted sum of a few of those horizontally filtered rows.
// The weights of one axis are computed once per call into a table (AxisFilter):
//
//   shrinking    destination pixel i covers the source interval [i*s/d, (i+1)*s/d); every
//                source pixel it touches weighs as much as it is covered (a box filter with
//                fractional ends), so the result is the average of the covered area:
//
//                    source  |  0  |  1  |  2  |  3  |  4  |       5 -> 2
//                    dest    |    0     |     1    |           weights 1, 1, 0.5 | 0.5, 1, 1
//
//   enlarging    destination pixel i samples the source at its centre, mapped back; the two
//                nearest source pixels mix linearly (bilinear), clamped at the edges;
//   equal size   one tap of weight one.
//
// Weights are integers that add up to the same total T on every index of an axis: 4096 in
// general, and k when an axis shrinks by the whole number k (<= 64) without touching the
// bitmap's edge, so that such shrinking gives the exact rounded mean with no rounding inside.
// The row pass sums in 32 bits and keeps each channel in a 16-bit lane: sums up to 255 * k
// as they are, sums up to 255 * 4096 shifted right by 5 (so they stay below 32768, a loss of
// 1/256 of a level at most). The column pass sums those lanes in 32 bits and divides once,
// with rounding, by (Tx >> shift) * Ty, as a multiply and a shift. The 16-bit lanes are what
// lets both passes use the processor's multiply-add of pairs (HalftoneKernels.cpp).
//
//     source rows --first pass--> int16 B,G,R,X lanes --second pass--> pixel
//
// Which pass runs first depends on the picture. Growing or keeping its height, every source
// row a destination row needs is filtered along x once and kept in a small ring (RowCache).
// Shrinking in height, each destination row first mixes its source rows, four pixels at a
// time, and then filters only that row along x (RowBlender): a 6000 x 4000 photograph on a
// 1920 x 1080 screen then runs 1080 rows through the x filter instead of 4000. The
// arithmetic is the same in both orders, with the axes swapped. A large picture is drawn by
// two threads.
//
// The loops come in sets (portable, SSE2 or NEON, AVX2 chosen at run time) that give the same
// bits. For the widest set an axis that filters also gets its weights padded to a multiple of
// four taps per index (PadTaps), so that its loop reads the same number of inputs for every
// index; only the last few indices, whose padding would read past the bitmap, take the plain
// loop. A band of one span is built straight into the destination row.

#include "gfx/StretchBlt.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "gfx/BitBlt.h"
#include "gfx/FloorDiv.h"
#include "gfx/HalftoneKernels.h"
#include "gfx/Region.h"

namespace gfx {

namespace {

constexpr std::uint32_t kWeightTotal = 4096;
constexpr std::int64_t kMaxExactRatio = 64;
// Source rows one destination row mixes when the picture does not shrink in height.
constexpr std::int32_t kMaxMixedRows = 2;
// Below about this many weight multiplications a helper thread costs more than it saves.
constexpr std::int64_t kParallelWork = 4'000'000;
// Rows per band that a drawing thread takes at a time.
constexpr std::int32_t kSharedBand = 16;

// Coordinates are kept below 2^28 so that the weight arithmetic stays inside 64 bits;
// nothing a picture or a window can be comes near that.
constexpr std::int32_t kCoordLimit = 1 << 28;

bool Reasonable(const Rect& r) {
  auto ok = [](std::int32_t v) { return v > -kCoordLimit && v < kCoordLimit; };
  return ok(r.left) && ok(r.top) && ok(r.right) && ok(r.bottom);
}

// The weight table of one axis.
struct AxisFilter {
  std::int32_t first = 0;   // first destination index drawn (bitmap coordinates)
  std::int32_t last = 0;    // one past the last
  std::uint32_t total = 1;  // what the weights of every index add up to
  std::int32_t maxTaps = 1;
  bool keepsSize = false;            // one tap of weight 1 per index, on consecutive source indices
  std::vector<std::int32_t> start;   // per index: first source index
  std::vector<std::int32_t> offset;  // per index: where its weights begin in `weights`
  std::vector<std::uint16_t> weights;
  // The weights again, `padWidth` to an index, for loops that read as many inputs for every
  // index (PaddedTaps); empty where the loops have no such form.
  std::int32_t padWidth = 0;
  std::vector<std::uint32_t> padded;

  std::int32_t Taps(std::size_t i) const { return offset[i + 1] - offset[i]; }
  halftone::Taps View(std::size_t from, const std::int32_t* starts) const {
    return {starts + from, offset.data() + from, weights.data()};
  }
  // From an even index: the layout goes by pairs.
  halftone::PaddedTaps PaddedView(std::size_t from, const std::int32_t* starts) const {
    assert(from % 2 == 0);
    return {starts + from, padded.data() + from / 2 * std::size_t(padWidth) * 4, padWidth};
  }
  bool IsEmpty() const { return first >= last; }
};

// dstPos/dstLen and srcPos/srcLen describe the axis of the two rectangles, dstLimit and
// srcLimit the bitmaps' sizes along it.
AxisFilter BuildAxis(std::int32_t dstPos, std::int32_t dstLen, std::int32_t dstLimit, std::int32_t srcPos,
                     std::int32_t srcLen, std::int32_t srcLimit, StretchMode mode) {
  AxisFilter f;
  const std::int64_t lo = std::max<std::int64_t>(srcPos, 0);
  const std::int64_t hi = std::min<std::int64_t>(std::int64_t(srcPos) + srcLen, srcLimit);
  if (lo >= hi) return f;
  const std::int64_t d = dstLen, s = srcLen;

  // Index i is drawn when its centre, srcPos + (2i + 1) s / 2d, lies in [lo, hi).
  const std::int64_t iFirst =
      std::max<std::int64_t>(0, FloorDiv(2 * d * (lo - srcPos) - s + 2 * s - 1, 2 * s));
  const std::int64_t iLast =
      std::min<std::int64_t>(d, FloorDiv(2 * d * (hi - srcPos) - s + 2 * s - 1, 2 * s));
  const std::int64_t first = std::max<std::int64_t>(iFirst + dstPos, 0);
  const std::int64_t last = std::min<std::int64_t>(iLast + dstPos, dstLimit);
  if (first >= last) return f;
  f.first = std::int32_t(first);
  f.last = std::int32_t(last);

  const bool whole = lo == srcPos && hi == std::int64_t(srcPos) + srcLen;
  const bool exact = s > d && s % d == 0 && s / d <= kMaxExactRatio && whole;
  f.keepsSize = s == d;
  if (mode == StretchMode::ColorOnColor || s == d)
    f.total = 1;
  else if (exact)
    f.total = std::uint32_t(s / d);
  else
    f.total = kWeightTotal;

  const std::size_t n = std::size_t(last - first);
  f.start.resize(n);
  f.offset.resize(n + 1);
  f.weights.reserve(n * std::size_t(s > d ? s / d + 2 : 2));
  for (std::size_t k = 0; k < n; ++k) {
    const std::int64_t i = std::int64_t(first) + std::int64_t(k) - dstPos;
    f.offset[k] = std::int32_t(f.weights.size());
    if (mode == StretchMode::ColorOnColor || s == d) {
      f.start[k] = std::int32_t(std::clamp(srcPos + FloorDiv((2 * i + 1) * s, 2 * d), lo, hi - 1));
      f.weights.push_back(1);
    } else if (s > d) {
      // Coverage in units of 1/d source pixel, cut to the readable part.
      const std::int64_t from = std::max(std::int64_t(srcPos) * d + i * s, lo * d);
      const std::int64_t to = std::min(std::int64_t(srcPos) * d + (i + 1) * s, hi * d);
      const std::int64_t j0 = FloorDiv(from, d);
      const std::int64_t covered = to - from;
      f.start[k] = std::int32_t(j0);
      // Running sums rounded once each: the weights add up to exactly `total`.
      std::int64_t done = 0;
      std::uint32_t given = 0;
      for (std::int64_t j = j0; j * d < to; ++j) {
        done += std::min(to, (j + 1) * d) - std::max(from, j * d);
        const std::uint32_t upTo =
            exact ? std::uint32_t(done / d) : std::uint32_t((done * f.total + covered / 2) / covered);
        f.weights.push_back(std::uint16_t(upTo - given));
        given = upTo;
      }
    } else {
      // The centre mapped back, less half a pixel: srcPos + ((2i + 1) s - d) / 2d.
      const std::int64_t num = (2 * i + 1) * s - d;
      const std::int64_t j0 = srcPos + FloorDiv(num, 2 * d);
      const std::int64_t frac = num - FloorDiv(num, 2 * d) * 2 * d;  // in 1/2d
      std::uint32_t w1 = std::uint32_t((frac * f.total + d) / (2 * d));
      std::int64_t a = j0, b = j0 + 1;
      if (a < lo) a = lo, w1 = 0;
      if (b >= hi) b = hi - 1, w1 = 0;
      if (a == b) w1 = 0;
      f.start[k] = std::int32_t(a);
      f.weights.push_back(std::uint16_t(f.total - w1));
      if (w1 != 0) f.weights.push_back(std::uint16_t(w1));
    }
    f.maxTaps = std::max(f.maxTaps, std::int32_t(f.weights.size()) - f.offset[k]);
  }
  f.offset[n] = std::int32_t(f.weights.size());
  return f;
}

// Lays out the weights of an axis that filters (rather than copies) for the kernels' padded
// loops, where they have them. Few indices take more taps than the others, so the padding
// costs little.
void PadTaps(AxisFilter& f, const halftone::Kernels& kernels) {
  if (f.keepsSize || f.IsEmpty() || kernels.reduceRowPadded == nullptr) return;
  f.padWidth = (f.maxTaps + 3) & ~3;
  f.padded = halftone::PadWeights(f.View(0, f.start.data()), f.start.size(), f.padWidth);
}

// Rows of the source filtered along x, four int16 lanes per pixel (B, G, R, X), kept in a
// ring as long as destination rows still need them. Each row has a spare pixel at its end:
// the column pass works on pairs and may read one pixel past the last it needs.
class RowCache {
 public:
  RowCache(const halftone::Kernels& kernels, const Bitmap& src, const AxisFilter& xs, int shift,
           std::int32_t slots)
      : kernels_(kernels),
        src_(src),
        xs_(xs),
        width_(std::size_t(xs.last - xs.first)),
        stride_((width_ + 1) * 4),
        shift_(shift),
        slots_(slots),
        rows_(std::size_t(slots), -1),
        data_(std::size_t(slots) * stride_) {
    // The padded loops read a whole padding's width from every index; the last few indices
    // could read past the bitmap's end and take the plain loop.
    if (xs.padWidth > 0) {
      padded_ = width_;
      while (padded_ > 0 && xs.start[padded_ - 1] + xs.padWidth > src.Width()) --padded_;
    }
  }

  const std::int16_t* Row(std::int32_t sy) {
    const std::size_t slot = std::size_t(sy % slots_);
    std::int16_t* out = data_.data() + slot * stride_;
    if (rows_[slot] != sy) {
      Filter(src_.Row(sy), out);
      rows_[slot] = sy;
    }
    return out;
  }

 private:
  void Filter(const Pixel* in, std::int16_t* out) const {
    // A width that keeps its size takes whole bytes: mixing one row with weight 1 is the same.
    if (xs_.keepsSize && shift_ == 0) {
      const Pixel* row = in + xs_.start.front();
      const std::uint16_t one = 1;
      kernels_.blendRows(&row, &one, 1, width_, 0, out);
      return;
    }
    if (padded_ > 0) kernels_.filterRowPadded(in, xs_.PaddedView(0, xs_.start.data()), padded_, shift_, out);
    if (padded_ < width_)
      kernels_.filterRow(in, xs_.View(padded_, xs_.start.data()), width_ - padded_, shift_,
                         out + 4 * padded_);
  }

  const halftone::Kernels& kernels_;
  const Bitmap& src_;
  const AxisFilter& xs_;
  std::size_t width_;
  std::size_t padded_ = 0;  // indices that the padded loop filters
  std::size_t stride_;
  int shift_;
  std::int32_t slots_;
  std::vector<std::int32_t> rows_;
  std::vector<std::int16_t> data_;
};

// Builds destination row `y` between columns [from, to) (bitmap coordinates) into `out`. This
// order serves pictures that keep or grow their height, so a row mixes one or two rows.
void ComposeRow(const halftone::Kernels& kernels, RowCache& cache, const AxisFilter& xs, const AxisFilter& ys,
                std::int32_t y, std::int32_t from, std::int32_t to, const halftone::Divider& divide,
                Pixel* out) {
  const std::size_t k = std::size_t(y - ys.first);
  const std::int32_t taps = ys.Taps(k);
  assert(taps <= kMaxMixedRows);
  const std::size_t c0 = std::size_t(from - xs.first);
  const std::int16_t* rows[kMaxMixedRows];
  for (std::int32_t t = 0; t < taps; ++t) rows[t] = cache.Row(ys.start[k] + t) + 4 * c0;
  const std::uint16_t* weights = ys.weights.data() + ys.offset[k];
  // A row that takes one source row whole (the height keeps its size) only divides.
  if (taps == 1 && weights[0] == 1 && divide.SmallPowerOfTwo())
    kernels.lanesToPixels(rows[0], std::size_t(to - from), divide, out);
  else
    kernels.composeRow(rows, weights, taps, std::size_t(to - from), divide, out);
}

// The other order, for pictures that shrink along y: each destination row first mixes its
// few source rows (over the source columns its pixels read), then filters that one row along
// x. Far fewer rows go through the costlier x filter than in RowCache's order.
class RowBlender {
 public:
  RowBlender(const halftone::Kernels& kernels, const Bitmap& src, const AxisFilter& xs, const AxisFilter& ys,
             int shift)
      : kernels_(kernels), src_(src), xs_(xs), ys_(ys), shift_(shift), rows_(std::size_t(ys.maxTaps)) {
    // Both ends of the columns an index reads grow with the index.
    const std::size_t n = xs.start.size();
    colLo_ = xs.start.front();
    starts_.resize(n);
    for (std::size_t i = 0; i < n; ++i) starts_[i] = xs.start[i] - colLo_;
    const std::int32_t colHi = xs.start[n - 1] + xs.Taps(n - 1);
    // The padded loop may read past the last column in use (with weight 0).
    lanes_.resize(std::size_t(colHi - colLo_ + xs.padWidth) * 4);
  }

  void Build(std::int32_t y, std::int32_t from, std::int32_t to, const halftone::Divider& divide,
             Pixel* out) {
    const std::size_t k = std::size_t(y - ys_.first);
    const std::int32_t taps = ys_.Taps(k);
    const std::size_t c0 = std::size_t(from - xs_.first), c1 = std::size_t(to - xs_.first);
    const std::int32_t colFrom = starts_[c0];
    const std::int32_t colTo = starts_[c1 - 1] + xs_.Taps(c1 - 1);
    for (std::int32_t t = 0; t < taps; ++t)
      rows_[std::size_t(t)] = src_.Row(ys_.start[k] + t) + colLo_ + colFrom;
    const std::uint16_t* weights = ys_.weights.data() + ys_.offset[k];
    const std::size_t columns = std::size_t(colTo - colFrom);
    // A width that keeps its size only divides the mixed row.
    const bool divideOnly = xs_.keepsSize && divide.SmallPowerOfTwo();
    if (divideOnly && kernels_.blendRowsToPixels != nullptr) {
      kernels_.blendRowsToPixels(rows_.data(), weights, taps, columns, shift_, divide, out);
      return;
    }
    std::int16_t* lanes = lanes_.data() + 4 * std::size_t(colFrom);
    kernels_.blendRows(rows_.data(), weights, taps, columns, shift_, lanes);
    if (divideOnly) {
      kernels_.lanesToPixels(lanes, c1 - c0, divide, out);
      return;
    }
    // The padded loop starts on a pair; an odd first index takes the plain loop.
    const std::size_t plain = xs_.padWidth == 0 ? c1 - c0 : c0 % 2;
    if (plain > 0) kernels_.reduceRow(lanes_.data(), xs_.View(c0, starts_.data()), plain, divide, out);
    if (c0 + plain < c1)
      kernels_.reduceRowPadded(lanes_.data(), xs_.PaddedView(c0 + plain, starts_.data()), c1 - c0 - plain,
                               divide, out + plain);
  }

 private:
  const halftone::Kernels& kernels_;
  const Bitmap& src_;
  const AxisFilter& xs_;
  const AxisFilter& ys_;
  int shift_;
  std::int32_t colLo_ = 0;
  std::vector<std::int32_t> starts_;  // xs.start relative to colLo_
  std::vector<std::int16_t> lanes_;   // the mixed row, from column colLo_
  std::vector<const Pixel*> rows_;
};

// Draws the destination rows of a range, band by band of the clip: each row is built once
// across its band's spans and copied out span by span.
class Renderer {
 public:
  Renderer(const halftone::Kernels& kernels, Bitmap& dst, const Bitmap& src, const AxisFilter& xs,
           const AxisFilter& ys, bool yFirst, int shift, const halftone::Divider& divide,
           const std::vector<Rect>& pieces)
      : kernels_(kernels),
        dst_(dst),
        xs_(xs),
        ys_(ys),
        yFirst_(yFirst),
        divide_(divide),
        pieces_(pieces),
        cache_(kernels, src, xs, shift, yFirst ? 0 : ys.maxTaps + 1),
        row_(std::size_t(xs.last - xs.first)) {
    if (yFirst) blender_.emplace(kernels, src, xs, ys, shift);
  }

  // Takes bands of rows from `next` until none is left.
  void DrawShared(std::atomic<std::int32_t>& next, std::int32_t bottom) {
    for (;;) {
      const std::int32_t top = next.fetch_add(kSharedBand);
      if (top >= bottom) return;
      Draw(top, std::min(bottom, top + kSharedBand));
    }
  }

  void Draw(std::int32_t top, std::int32_t bottom) {
    for (std::size_t b = 0; b < pieces_.size();) {
      std::size_t e = b + 1;
      while (e < pieces_.size() && pieces_[e].top == pieces_[b].top) ++e;
      const std::int32_t from = pieces_[b].left, to = pieces_[e - 1].right;
      const std::int32_t y0 = std::max(top, pieces_[b].top), y1 = std::min(bottom, pieces_[b].bottom);
      // A band of one span is built in place; the loops write exactly the pixels asked for.
      const bool inPlace = e == b + 1;
      for (std::int32_t y = y0; y < y1; ++y) {
        Pixel* target = dst_.Row(y);
        Pixel* row = inPlace ? target + from : row_.data();
        if (yFirst_)
          blender_->Build(y, from, to, divide_, row);
        else
          ComposeRow(kernels_, cache_, xs_, ys_, y, from, to, divide_, row);
        if (inPlace) continue;
        for (std::size_t i = b; i < e; ++i)
          std::memcpy(target + pieces_[i].left, row_.data() + (pieces_[i].left - from),
                      std::size_t(pieces_[i].Width()) * 4);
      }
      b = e;
    }
  }

 private:
  const halftone::Kernels& kernels_;
  Bitmap& dst_;
  const AxisFilter& xs_;
  const AxisFilter& ys_;
  bool yFirst_;
  const halftone::Divider& divide_;
  const std::vector<Rect>& pieces_;
  RowCache cache_;
  std::optional<RowBlender> blender_;
  std::vector<Pixel> row_;
};

// Fills n pixels with one colour sixteen bytes at a time (runs are long, and a plain loop
// stores one pixel at a time).
void FillRun(Pixel* p, std::size_t n, Pixel colour) {
  const Pixel quad[4] = {colour, colour, colour, colour};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) std::memcpy(p + i, quad, sizeof quad);
  for (; i < n; ++i) p[i] = colour;
}

// Nearest pixel: each destination pixel is one source pixel, so a row is a gather (a masked
// copy when the width keeps its size, runs of one colour when it grows a lot), and a row that
// takes the same source row as the one above it is a copy of that row.
void DrawNearest(Bitmap& dst, const Bitmap& src, const AxisFilter& xs, const AxisFilter& ys,
                 const std::vector<Rect>& pieces) {
  bool sameWidth = true;
  for (std::size_t k = 1; k < xs.start.size() && sameWidth; ++k)
    sameWidth = xs.start[k] == xs.start[k - 1] + 1;
  // Growing at least four times, a row is better filled run by run than gathered. The runs
  // are the same on every row: found once, each is one fill per row.
  struct Run {
    std::int32_t from, to, column;  // destination columns [from, to) show source column `column`
  };
  std::vector<Run> runs;
  if (std::int64_t(xs.last - xs.first) >= 4 * std::int64_t(xs.start.back() - xs.start.front() + 1)) {
    for (std::int32_t x = xs.first; x < xs.last; ++x) {
      const std::int32_t column = xs.start[std::size_t(x - xs.first)];
      if (runs.empty() || runs.back().column != column)
        runs.push_back({x, x + 1, column});
      else
        runs.back().to = x + 1;
    }
  }
  for (std::size_t b = 0; b < pieces.size();) {
    std::size_t e = b + 1;
    while (e < pieces.size() && pieces[e].top == pieces[b].top) ++e;
    std::int32_t previous = -1;
    for (std::int32_t y = pieces[b].top; y < pieces[b].bottom; ++y) {
      const std::int32_t sy = ys.start[std::size_t(y - ys.first)];
      Pixel* out = dst.Row(y);
      if (sy == previous) {
        const Pixel* above = dst.Row(y - 1);
        for (std::size_t i = b; i < e; ++i)
          std::memcpy(out + pieces[i].left, above + pieces[i].left, std::size_t(pieces[i].Width()) * 4);
        continue;
      }
      const Pixel* in = src.Row(sy);
      for (std::size_t i = b; i < e; ++i) {
        const std::int32_t* from = xs.start.data() + (pieces[i].left - xs.first);
        Pixel* to = out + pieces[i].left;
        const std::int32_t n = pieces[i].Width();
        if (sameWidth) {
          const Pixel* row = in + from[0];
          for (std::int32_t x = 0; x < n; ++x) to[x] = row[x] & kRgbMask;
        } else if (!runs.empty()) {
          const std::int32_t left = pieces[i].left, right = pieces[i].right;
          // The first run that ends inside the piece.
          auto run = std::upper_bound(runs.begin(), runs.end(), left,
                                      [](std::int32_t x, const Run& r) { return x < r.to; });
          for (; run != runs.end() && run->from < right; ++run) {
            const std::int32_t a = std::max(run->from, left), b = std::min(run->to, right);
            FillRun(out + a, std::size_t(b - a), in[run->column] & kRgbMask);
          }
        } else {
          for (std::int32_t x = 0; x < n; ++x) to[x] = in[from[x]] & kRgbMask;
        }
      }
      previous = sy;
    }
    b = e;
  }
}

}  // namespace

void StretchBlt(Bitmap& dst, const Rect& dstRect, const Bitmap& src, const Rect& srcRect, const Region* clip,
                StretchMode mode) {
  if (dstRect.IsEmpty() || srcRect.IsEmpty() || dst.IsEmpty() || src.IsEmpty()) return;
  if (!Reasonable(dstRect) || !Reasonable(srcRect)) return;
  if (dstRect.Width() == srcRect.Width() && dstRect.Height() == srcRect.Height()) {
    BitBlt(dst, dstRect.left, dstRect.top, dstRect.Width(), dstRect.Height(), src, srcRect.left, srcRect.top,
           Rop::SrcCopy, clip);
    return;
  }
  if (dst.SharesMemoryWith(src)) {
    const Bitmap copy = src.Clone();
    StretchBlt(dst, dstRect, copy, srcRect, clip, mode);
    return;
  }

  AxisFilter xs =
      BuildAxis(dstRect.left, dstRect.Width(), dst.Width(), srcRect.left, srcRect.Width(), src.Width(), mode);
  const AxisFilter ys = BuildAxis(dstRect.top, dstRect.Height(), dst.Height(), srcRect.top, srcRect.Height(),
                                  src.Height(), mode);
  if (xs.IsEmpty() || ys.IsEmpty()) return;
  const Rect area{xs.first, ys.first, xs.last, ys.last};

  // The clip's pieces grouped by band; each band's rows are built once across its spans.
  std::vector<Rect> pieces;
  ForEachClippedRect(area, clip, [&](const Rect& r) { pieces.push_back(r); });
  if (pieces.empty()) return;
  if (mode == StretchMode::ColorOnColor) {
    DrawNearest(dst, src, xs, ys, pieces);
    return;
  }

  // The first pass drops bits that the 16-bit lanes cannot hold (only for the general total
  // 4096: 255 * 4096 >> 5 < 32768); the division at the end takes them into account.
  const bool yFirst = mode == StretchMode::Halftone && srcRect.Height() > dstRect.Height();
  const std::uint32_t firstTotal = yFirst ? ys.total : xs.total;
  const int shift = firstTotal == kWeightTotal ? 5 : 0;
  const halftone::Divider divide((firstTotal >> shift) * (yFirst ? xs.total : ys.total));
  const halftone::Kernels& kernels = halftone::ActiveKernels();
  PadTaps(xs, kernels);
  Renderer own(kernels, dst, src, xs, ys, yFirst, shift, divide, pieces);

  // A large picture is drawn by two threads that take bands of rows from a shared counter,
  // so that neither waits for the other when one of them gets less of the processor. The
  // helper's buffers are made here, so nothing on that thread can fail. Every row is
  // computed the same way on either thread, so the split never shows.
  // Shrinking in height, every destination row first mixes its source rows across all the
  // source columns that it reads, however narrow the destination.
  const std::int64_t readColumns =
      yFirst ? std::int64_t(xs.start.back()) + xs.Taps(xs.start.size() - 1) - xs.start.front() : area.Width();
  const std::int64_t work =
      std::int64_t(area.Height()) * (readColumns * ys.maxTaps + std::int64_t(area.Width()) * xs.maxTaps);
  if (work >= kParallelWork && std::thread::hardware_concurrency() > 1) {
    std::atomic<std::int32_t> next{area.top};
    Renderer other(kernels, dst, src, xs, ys, yFirst, shift, divide, pieces);
    std::thread helper;
    try {
      helper = std::thread([&] { other.DrawShared(next, area.bottom); });
    } catch (const std::system_error&) {
      // Without a helper the calling thread takes every band.
    }
    own.DrawShared(next, area.bottom);
    if (helper.joinable()) helper.join();
    return;
  }
  own.Draw(area.top, area.bottom);
}

}  // namespace gfx
