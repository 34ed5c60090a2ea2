// The Band family. Every step pushes a front by the configured speed and redraws each band
// from its edge to the front plus a fresh jitter of 0..49 pixels, so the edge is ragged and
// changes at every step. The front runs 50 pixels past the far edge (49 when it counts down)
// so that the last step covers the largest jitter; with a speed above 50 the steps go on
// until a front has reached the far edge, so no strip of the frame is ever left out.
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

std::int32_t Jitter() { return std::rand() % kJitter; }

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

// Rows of band height b counted from the top: row i covers y from min(h, b i) to min(h, b i + b).
std::int32_t RowTop(std::int32_t i, std::int32_t b, std::int32_t h) { return std::min(h, b * i); }

}  // namespace

void BandDown(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t w = fx.Width, h = fx.Height, b = BandWidth(args), s = fx.Speed;
  const std::int32_t columns = (w + b - 1) / b;
  ShownLines shown(fx, Axis::Columns);
  bool covered = false;
  for (std::int32_t f = 0; f < h + kJitter || !covered; f += s) {
    for (std::int32_t i = 0; i < columns; ++i) shown.Reveal(b * i, 0, b, f + Jitter());
    covered = f >= h;
    if (!fx.EndStep(20)) return;
  }
}

void BandUp(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t w = fx.Width, h = fx.Height, b = BandWidth(args), s = fx.Speed;
  const std::int32_t columns = (w + b - 1) / b;
  ShownLines shown(fx, Axis::Columns);
  bool covered = false;
  for (std::int32_t f = h; f >= 1 - kJitter || !covered; f -= s) {
    for (std::int32_t i = 0; i < columns; ++i) {
      const std::int32_t y = std::max(0, f - Jitter());
      shown.Reveal(b * i, y, b, h - y);
    }
    covered = f <= 0;
    if (!fx.EndStep(15)) return;
  }
}

void BandLeft(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t w = fx.Width, h = fx.Height, b = BandWidth(args), s = fx.Speed;
  const std::int32_t rows = (h + b - 1) / b;
  ShownLines shown(fx, Axis::Rows);
  bool covered = false;
  for (std::int32_t f = 0; f < w + kJitter || !covered; f += s) {
    for (std::int32_t i = 0; i < rows; ++i) {
      const std::int32_t y = RowTop(i, b, h);
      shown.Reveal(0, y, f + Jitter(), RowTop(i + 1, b, h) - y);
    }
    covered = f >= w;
    if (!fx.EndStep(10)) return;
  }
}

void BandRight(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t w = fx.Width, h = fx.Height, b = BandWidth(args), s = fx.Speed;
  const std::int32_t rows = (h + b - 1) / b;
  ShownLines shown(fx, Axis::Rows);
  bool covered = false;
  for (std::int32_t f = w; f >= 1 - kJitter || !covered; f -= s) {
    for (std::int32_t i = 0; i < rows; ++i) {
      const std::int32_t y = RowTop(i, b, h);
      const std::int32_t x = f - Jitter();
      shown.Reveal(x, y, w - x, RowTop(i + 1, b, h) - y);
    }
    covered = f <= 0;
    if (!fx.EndStep(15)) return;
  }
}

void BandFromLeftTop(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t w = fx.Width, h = fx.Height, b = BandWidth(args), s = fx.Speed;
  const float ratio = Ratio(fx);
  ShownLines rows(fx, Axis::Rows), columns(fx, Axis::Columns);
  bool covered = false;
  for (std::int32_t d = 0; d < w + kJitter || !covered; d += s) {
    const std::int32_t e = Scaled(d, ratio);
    for (std::int32_t i = 0; i <= e / b; ++i) {
      const std::int32_t extent = std::min(w, d + Jitter());
      const std::int32_t y = RowTop(i, b, h);
      rows.Reveal(0, y, extent, RowTop(i + 1, b, h) - y);
    }
    for (std::int32_t j = 0; j <= d / b; ++j) columns.Reveal(b * j, 0, b, std::min(h, e + Jitter()));
    covered = d >= w;
    if (!fx.EndStep(20)) return;
  }
}

void BandFromLeftBottom(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t w = fx.Width, h = fx.Height, b = BandWidth(args), s = fx.Speed;
  const float ratio = Ratio(fx);
  ShownLines rows(fx, Axis::Rows), columns(fx, Axis::Columns);
  bool covered = false;
  for (std::int32_t d = 0; d < w + kJitter || !covered; d += s) {
    const std::int32_t e = Scaled(d, ratio);
    for (std::int32_t i = 1; i <= e / b + 1; ++i) {
      const std::int32_t y = std::max(0, h - b * i);
      const std::int32_t extent = std::min(w, d + Jitter());
      rows.Reveal(0, y, extent, h - b * (i - 1) - y);
    }
    for (std::int32_t j = 0; j <= d / b; ++j) {
      const std::int32_t y = std::max(0, h - e - Jitter());
      columns.Reveal(b * j, y, b, h - y);
    }
    covered = d >= w;
    if (!fx.EndStep(10)) return;
  }
}

void BandFromRightTop(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t w = fx.Width, h = fx.Height, b = BandWidth(args), s = fx.Speed;
  const float ratio = Ratio(fx);
  ShownLines rows(fx, Axis::Rows), columns(fx, Axis::Columns);
  bool covered = false;
  for (std::int32_t d = w; d >= 1 - kJitter || !covered; d -= s) {
    const std::int32_t e = Scaled(w - d, ratio);
    for (std::int32_t i = 0; i <= e / b; ++i) {
      const std::int32_t x = std::max(0, d - Jitter());
      const std::int32_t y = RowTop(i, b, h);
      rows.Reveal(x, y, w - x, RowTop(i + 1, b, h) - y);
    }
    for (std::int32_t j = 0; j <= (w - d) / b; ++j)
      columns.Reveal(d + b * j, 0, b, std::min(h, e + Jitter()));
    covered = d <= 0;
    if (!fx.EndStep(10)) return;
  }
}

void BandFromRightBottom(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t w = fx.Width, h = fx.Height, b = BandWidth(args), s = fx.Speed;
  const float ratio = Ratio(fx);
  ShownLines rows(fx, Axis::Rows), columns(fx, Axis::Columns);
  bool covered = false;
  for (std::int32_t d = w; d >= 1 - kJitter || !covered; d -= s) {
    const std::int32_t e = Scaled(w - d, ratio);
    for (std::int32_t i = 1; i <= e / b + 1; ++i) {
      const std::int32_t y = std::max(0, h - b * i);
      const std::int32_t x = std::max(0, d - Jitter());
      rows.Reveal(x, y, w - x, h - b * (i - 1) - y);
    }
    for (std::int32_t j = 0; j <= (w - d) / b; ++j) {
      const std::int32_t y = std::max(0, h - e - Jitter());
      columns.Reveal(d + b * j, y, b, h - y);
    }
    covered = d <= 0;
    if (!fx.EndStep(10)) return;
  }
}

void BandFromCenter(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t w = fx.Width, h = fx.Height, b = BandWidth(args), s = fx.Speed;
  const float ratio = Ratio(fx);
  const std::int32_t half = w / 2;
  ShownLines rows(fx, Axis::Rows), columns(fx, Axis::Columns);
  bool covered = false;
  for (std::int32_t f = 0; f < half + kJitter + 1 || !covered; f += s) {
    const std::int32_t g = Scaled(f, ratio);
    const std::int32_t top = h / 2 - g + 1, bottom = h / 2 + g + 1;
    const std::int32_t left = half - f + 1, right = half + f + 1;
    for (std::int32_t y = std::max(top, 0); y < std::min(h, bottom); y += b) {
      const std::int32_t x1 = std::max(0, left - Jitter());
      const std::int32_t x2 = std::min(w, right + Jitter());
      rows.Reveal(x1, y, x2 - x1, std::min(h, y + b) - y);
    }
    for (std::int32_t x = std::max(left, 0); x < std::min(w, right); x += b) {
      const std::int32_t y1 = std::max(0, top - Jitter());
      const std::int32_t y2 = std::min(h, bottom + Jitter());
      columns.Reveal(x, y1, std::min(w, x + b) - x, y2 - y1);
    }
    // The rectangle's own edges, without jitter, must reach the frame's: the "+ 1" above can
    // leave the first row short when the last front only just passes the half width.
    covered = left <= 0 && top <= 0 && right >= w && bottom >= h;
    if (!fx.EndStep(20)) return;
  }
}

// The new frame shows outside a ragged centred rectangle that shrinks. The rectangle is the
// union of rows (one span each, the left and right edges ragged) and columns (one span each,
// the top and bottom edges ragged); what lies outside it is exactly:
//   - above and below each column, and above and below the rows where no column is;
//   - left and right of each row, beyond the columns;
//   - the corner where the last column juts out past the rows' right ends and the last rows
//     reach below that column's end (a few pixels wide and high).
// Each of the first two kinds grows from a frame edge, so ShownLines keeps it to its new part.
void BandToCenter(CTransitionEffects& fx, const EffectArgs& args) {
  const std::int32_t w = fx.Width, h = fx.Height, b = BandWidth(args), s = fx.Speed;
  const float ratio = Ratio(fx);
  const std::int32_t c = w / 2 + 1;
  ShownLines above(fx, Axis::Columns), below(fx, Axis::Columns), leftOf(fx, Axis::Rows),
      rightOf(fx, Axis::Rows);
  struct Span {
    std::int32_t at, from, to;  // a row's top and its x span, or a column's left and its y span
  };
  std::vector<Span> rowSpans, columnSpans;
  bool covered = false;
  for (std::int32_t e = c; e >= 1 - kJitter || !covered; e -= s) {
    const std::int32_t g = Scaled(e, ratio);
    const std::int32_t top = h / 2 - g + 1, bottom = h / 2 + g + 1;
    rowSpans.clear();
    columnSpans.clear();
    for (std::int32_t y = std::max(top, 0); y < std::min(h, bottom); y += b) {
      const std::int32_t x1 = std::max(0, c - e - Jitter());
      const std::int32_t x2 = std::min(w, c + e + Jitter());
      rowSpans.push_back({y, x1, x2});
    }
    for (std::int32_t x = std::max(c - e, 0); x < std::min(w, c + e); x += b) {
      const std::int32_t y1 = std::max(0, top - Jitter());
      const std::int32_t y2 = std::min(h, bottom + Jitter());
      columnSpans.push_back({x, y1, y2});
    }
    // The rows cover rowsTop..rowsEnd and the columns columnsLeft..columnsEnd (empty when
    // there are none).
    const std::int32_t rowsTop = std::max(top, 0);
    const std::int32_t rowsEnd = rowSpans.empty() ? rowsTop : std::min(h, rowSpans.back().at + b);
    const std::int32_t columnsLeft = std::max(c - e, 0);
    const std::int32_t columnsEnd =
        columnSpans.empty() ? columnsLeft : std::min(w, columnSpans.back().at + b);

    above.Reveal(0, 0, columnsLeft, rowsTop);
    above.Reveal(columnsEnd, 0, w - columnsEnd, rowsTop);
    below.Reveal(0, rowsEnd, columnsLeft, h - rowsEnd);
    below.Reveal(columnsEnd, rowsEnd, w - columnsEnd, h - rowsEnd);
    for (const Span& column : columnSpans) {
      const std::int32_t width = std::min(w, column.at + b) - column.at;
      const std::int32_t under = std::max(column.to, rowsEnd);
      above.Reveal(column.at, 0, width, column.from);
      below.Reveal(column.at, under, width, h - under);
    }
    const std::int32_t lastColumnEnd = columnSpans.empty() ? h : columnSpans.back().to;
    for (const Span& row : rowSpans) {
      const std::int32_t height = std::min(h, row.at + b) - row.at;
      const std::int32_t beyond = std::max(row.to, columnsEnd);
      leftOf.Reveal(0, row.at, row.from, height);
      rightOf.Reveal(beyond, row.at, w - beyond, height);
      const std::int32_t cornerTop = std::max(row.at, lastColumnEnd);
      fx.RevealRect(row.to, cornerTop, columnsEnd - row.to, row.at + height - cornerTop);
    }
    covered = e <= 0;
    if (!fx.EndStep(15)) return;
  }
}
