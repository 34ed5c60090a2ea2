// The Band family. Every step pushes a front by the configured speed and redraws each band
// from its edge to the front plus a fresh jitter of 0..49 pixels, so the edge is ragged and
// changes at every step. The front runs up to 49 pixels past the far edge so that the last
// step covers the largest jitter; with a speed above 50 the steps go on until the front has
// reached the far edge, so no strip of the frame is ever left out.
//
// A band re-covers everything from its edge at every step, but only the part that a pixel
// line does not show yet needs copying: ShownLines remembers, per pixel row or column, what
// has been revealed, and draws the rest. The pixels are the same; the copying and the area
// to present shrink to the moving edge.

#include "transitions/BandEffects.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "transitions/TransitionEffects.h"

namespace {

constexpr std::int32_t kJitter = 50;

std::int32_t Jitter(CTransitionEffects& fx) { return fx.Random() % kJitter; }

// h / w in single precision: the corner and centre fronts follow the frame's aspect with it.
float Ratio(const CTransitionEffects& fx) { return fx.Width > 0 ? float(fx.Height) / float(fx.Width) : 0.0f; }

std::int32_t Scaled(std::int32_t extent, float ratio) {
  return static_cast<std::int32_t>(float(extent) * ratio);
}

std::int32_t BandWidth(const EffectArgs& args) { return std::max<std::int32_t>(1, args.a); }

// What each pixel row (Rows) or pixel column (Columns) of the frame already shows of the new
// frame, as one interval along the line. Reveal draws a frame rectangle without the parts
// its lines already show; lines in a row that show the same interval are drawn together.
class ShownLines {
 public:
  enum class Axis { Rows, Columns };

  ShownLines(CTransitionEffects& fx, Axis axis)
      : fx_(fx),
        axis_(axis),
        length_(axis == Axis::Rows ? fx.Width : fx.Height),
        lines_(std::max(0, axis == Axis::Rows ? fx.Height : fx.Width)),
        from_(static_cast<std::size_t>(lines_)),
        to_(static_cast<std::size_t>(lines_)) {}

  void Reveal(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    if (w <= 0 || h <= 0) return;
    const bool rows = axis_ == Axis::Rows;
    const std::int32_t firstLine = std::max(0, rows ? y : x);
    const std::int32_t endLine = std::min(lines_, rows ? y + h : x + w);
    const std::int32_t from = std::max(0, rows ? x : y);
    const std::int32_t to = std::min(length_, rows ? x + w : y + h);
    if (firstLine >= endLine || from >= to) return;
    for (std::int32_t line = firstLine; line < endLine;) {
      std::int32_t end = line + 1;
      while (end < endLine && from_[end] == from_[line] && to_[end] == to_[line]) ++end;
      Show(line, end, from, to);
      line = end;
    }
  }

 private:
  // Lines first..end show the same interval; the new interval from..to is drawn without it.
  void Show(std::int32_t first, std::int32_t end, std::int32_t from, std::int32_t to) {
    const std::int32_t shownFrom = from_[first];
    const std::int32_t shownTo = to_[first];
    std::int32_t newFrom = from;
    std::int32_t newTo = to;
    if (shownFrom >= shownTo || to < shownFrom || from > shownTo) {
      Draw(first, end, from, to);
      // Two intervals apart: remember the longer one; forgetting only costs a redraw later.
      if (shownFrom < shownTo && shownTo - shownFrom > to - from) return;
    } else {
      if (from < shownFrom) Draw(first, end, from, shownFrom);
      if (to > shownTo) Draw(first, end, shownTo, to);
      newFrom = std::min(from, shownFrom);
      newTo = std::max(to, shownTo);
    }
    std::fill(from_.begin() + first, from_.begin() + end, newFrom);
    std::fill(to_.begin() + first, to_.begin() + end, newTo);
  }

  void Draw(std::int32_t first, std::int32_t end, std::int32_t from, std::int32_t to) {
    if (axis_ == Axis::Rows) {
      fx_.RevealRect(from, first, to - from, end - first);
    } else {
      fx_.RevealRect(first, from, end - first, to - from);
    }
  }

  CTransitionEffects& fx_;
  Axis axis_;
  std::int32_t length_;
  std::int32_t lines_;
  std::vector<std::int32_t> from_;
  std::vector<std::int32_t> to_;
};

using Axis = ShownLines::Axis;

// Number of bands of width b across an extent.
std::int32_t BandCount(std::int32_t extent, std::int32_t b) { return (extent + b - 1) / b; }

// A front from an edge or a corner; after p of progress it reaches dx into the frame from
// its left or right edge and dy from its top or bottom. An edge front moves one reach and
// draws every band; a corner front grows dy with the frame's aspect and draws the bands up
// to its reach. Rows lie on a grid from the edge the front comes from; columns lie on a grid
// from the left edge, or, from the right, from the front itself.
class EdgeFront {
 public:
  EdgeFront(CTransitionEffects& fx, std::int32_t b, std::int32_t front)
      : fx_(fx),
        w_(fx.Width),
        h_(fx.Height),
        b_(b),
        front_(front),
        ratio_(Ratio(fx)),
        rows_(fx, Axis::Rows),
        columns_(fx, Axis::Columns) {}

  std::int32_t Limit() const { return Has(BandFront::kRows) ? w_ : h_; }

  // Draws the bands at progress p; true once the front itself has reached the far edge.
  bool Step(std::int32_t p) {
    const bool corner = Has(BandFront::kRows) && Has(BandFront::kColumns);
    const std::int32_t dy = corner ? Scaled(p, ratio_) : p;
    if (Has(BandFront::kRows)) DrawRows(corner ? dy / b_ + 1 : BandCount(h_, b_), p);
    if (Has(BandFront::kColumns)) DrawColumns(corner ? p / b_ + 1 : BandCount(w_, b_), p, dy);
    return p >= Limit();
  }

 private:
  bool Has(std::int32_t flag) const { return (front_ & flag) != 0; }

  void DrawRows(std::int32_t count, std::int32_t dx) {
    for (std::int32_t k = 0; k < count; ++k) {
      const std::int32_t y = Has(BandFront::kFromBottom) ? h_ - b_ * (k + 1) : b_ * k;
      if (Has(BandFront::kFromRight)) {
        const std::int32_t x = std::max(0, w_ - dx - Jitter(fx_));
        rows_.Reveal(x, y, w_ - x, b_);
      } else {
        rows_.Reveal(0, y, std::min(w_, dx + Jitter(fx_)), b_);
      }
    }
  }

  void DrawColumns(std::int32_t count, std::int32_t dx, std::int32_t dy) {
    const std::int32_t anchor = Has(BandFront::kFromRight) ? w_ - dx : 0;
    for (std::int32_t k = 0; k < count; ++k) {
      if (Has(BandFront::kFromBottom)) {
        const std::int32_t y = std::max(0, h_ - dy - Jitter(fx_));
        columns_.Reveal(anchor + b_ * k, y, b_, h_ - y);
      } else {
        columns_.Reveal(anchor + b_ * k, 0, b_, std::min(h_, dy + Jitter(fx_)));
      }
    }
  }

  CTransitionEffects& fx_;
  std::int32_t w_, h_, b_, front_;
  float ratio_;
  ShownLines rows_, columns_;
};

// A ragged centred rectangle of half-width e: one span per row band (left and right edges
// ragged) and one per column band (top and bottom ragged), drawn in this order.
struct CentreSpans {
  struct Span {
    std::int32_t at, from, to;  // a row's top and its x span, or a column's left and its y span
  };
  std::int32_t top, bottom, left, right;
  std::vector<Span> rows, columns;

  void Draw(CTransitionEffects& fx, std::int32_t w, std::int32_t h, std::int32_t b, std::int32_t e,
            float ratio) {
    const std::int32_t g = Scaled(e, ratio);
    top = h / 2 - g + 1;
    bottom = h / 2 + g + 1;
    left = w / 2 - e + 1;
    right = w / 2 + e + 1;
    rows.clear();
    columns.clear();
    for (std::int32_t y = std::max(top, 0); y < std::min(h, bottom); y += b) {
      const std::int32_t x1 = std::max(0, left - Jitter(fx));
      rows.push_back({y, x1, std::min(w, right + Jitter(fx))});
    }
    for (std::int32_t x = std::max(left, 0); x < std::min(w, right); x += b) {
      const std::int32_t y1 = std::max(0, top - Jitter(fx));
      columns.push_back({x, y1, std::min(h, bottom + Jitter(fx))});
    }
  }
};

// The centred rectangle grows from nothing, or shrinks from past the frame's half width with
// the new frame showing outside it.
class CentreFront {
 public:
  CentreFront(CTransitionEffects& fx, std::int32_t b, bool shrink)
      : fx_(fx),
        w_(fx.Width),
        h_(fx.Height),
        b_(b),
        shrink_(shrink),
        ratio_(Ratio(fx)),
        rows_(fx, Axis::Rows),
        columns_(fx, Axis::Columns),
        below_(fx, Axis::Columns),
        rightOf_(fx, Axis::Rows) {}

  std::int32_t Limit() const { return w_ / 2 + 1; }

  bool Step(std::int32_t p) {
    const std::int32_t e = shrink_ ? Limit() - p : p;
    spans_.Draw(fx_, w_, h_, b_, e, ratio_);
    if (shrink_) {
      RevealOutside();
      return e <= 0;
    }
    RevealInside();
    // The rectangle's own edges, without jitter, must reach the frame's: the "+ 1" in its
    // edges can leave the first row short when the last front only just passes the half width.
    return spans_.left <= 0 && spans_.top <= 0 && spans_.right >= w_ && spans_.bottom >= h_;
  }

 private:
  void RevealInside() {
    for (const CentreSpans::Span& row : spans_.rows)
      rows_.Reveal(row.from, row.at, row.to - row.from, std::min(h_, row.at + b_) - row.at);
    for (const CentreSpans::Span& column : spans_.columns)
      columns_.Reveal(column.at, column.from, std::min(w_, column.at + b_) - column.at,
                      column.to - column.from);
  }

  // What lies outside the union of the rows and columns is exactly:
  //   - above and below each column, and above and below the rows where no column is;
  //   - left and right of each row, beyond the columns;
  //   - the corner where the last column juts out past the rows' right ends and the last rows
  //     reach below that column's end (a few pixels wide and high).
  // Each of the first two kinds grows from a frame edge, so ShownLines keeps it to its new part.
  void RevealOutside() {
    ShownLines& above = columns_;
    ShownLines& leftOf = rows_;
    const auto& rows = spans_.rows;
    const auto& columns = spans_.columns;
    // The rows cover rowsTop..rowsEnd and the columns columnsLeft..columnsEnd (empty when
    // there are none).
    const std::int32_t rowsTop = std::max(spans_.top, 0);
    const std::int32_t rowsEnd = rows.empty() ? rowsTop : std::min(h_, rows.back().at + b_);
    const std::int32_t columnsLeft = std::max(spans_.left, 0);
    const std::int32_t columnsEnd = columns.empty() ? columnsLeft : std::min(w_, columns.back().at + b_);

    above.Reveal(0, 0, columnsLeft, rowsTop);
    above.Reveal(columnsEnd, 0, w_ - columnsEnd, rowsTop);
    below_.Reveal(0, rowsEnd, columnsLeft, h_ - rowsEnd);
    below_.Reveal(columnsEnd, rowsEnd, w_ - columnsEnd, h_ - rowsEnd);
    for (const CentreSpans::Span& column : columns) {
      const std::int32_t width = std::min(w_, column.at + b_) - column.at;
      const std::int32_t under = std::max(column.to, rowsEnd);
      above.Reveal(column.at, 0, width, column.from);
      below_.Reveal(column.at, under, width, h_ - under);
    }
    const std::int32_t lastColumnEnd = columns.empty() ? h_ : columns.back().to;
    for (const CentreSpans::Span& row : rows) {
      const std::int32_t height = std::min(h_, row.at + b_) - row.at;
      const std::int32_t beyond = std::max(row.to, columnsEnd);
      leftOf.Reveal(0, row.at, row.from, height);
      rightOf_.Reveal(beyond, row.at, w_ - beyond, height);
      const std::int32_t cornerTop = std::max(row.at, lastColumnEnd);
      fx_.RevealRect(row.to, cornerTop, columnsEnd - row.to, row.at + height - cornerTop);
    }
  }

  CTransitionEffects& fx_;
  std::int32_t w_, h_, b_;
  bool shrink_;
  float ratio_;
  CentreSpans spans_;
  // Growing: the rows and the columns. Shrinking: what lies left of the rows and above the
  // columns, with the two below for what lies right of the rows and below the columns.
  ShownLines rows_, columns_, below_, rightOf_;
};

// Pushes the front by the speed at every step until it has run kJitter past its limit, so
// that the last step covers the largest jitter, and on while it has not itself reached it.
template <typename Front>
void RunFront(CTransitionEffects& fx, Front& front, std::int32_t delay) {
  const std::int32_t limit = front.Limit();
  bool covered = false;
  for (std::int32_t p = 0; p < limit + kJitter || !covered; p += fx.Speed) {
    covered = front.Step(p);
    if (!fx.EndStep(static_cast<std::uint32_t>(delay))) return;
  }
}

}  // namespace

void Band(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t b = BandWidth(args);
  if ((args.b & BandFront::kCentre) != 0) {
    CentreFront front(fx, b, (args.b & BandFront::kShrink) != 0);
    RunFront(fx, front, args.c);
  } else {
    EdgeFront front(fx, b, args.b);
    RunFront(fx, front, args.c);
  }
}
