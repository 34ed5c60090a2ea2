#include "platform/qt/QtTextRenderer.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>

#include "gfx/BitBlt.h"
#include "platform/qt/QtGeometry.h"

namespace platform::qt {

namespace {

constexpr int kDefaultPixelSize = 13;

QFontDatabase::WritingSystem WritingSystemOf(int charSet) {
  switch (charSet) {
    case 0:
    case 77:
    case 162:
    case 186:
    case 238:
      return QFontDatabase::Latin;
    case 2:
      return QFontDatabase::Symbol;
    case 128:
      return QFontDatabase::Japanese;
    case 129:
    case 130:
      return QFontDatabase::Korean;
    case 134:
      return QFontDatabase::SimplifiedChinese;
    case 136:
      return QFontDatabase::TraditionalChinese;
    case 161:
      return QFontDatabase::Greek;
    case 163:
      return QFontDatabase::Vietnamese;
    case 177:
      return QFontDatabase::Hebrew;
    case 178:
      return QFontDatabase::Arabic;
    case 204:
      return QFontDatabase::Cyrillic;
    case 222:
      return QFontDatabase::Thai;
    default:
      return QFontDatabase::Any;
  }
}

QString FamilyFor(const TextFont& font) {
  QString family = QString::fromUtf8(font.face);
  if (family.isEmpty() || !QFontDatabase::hasFamily(family)) family = QtTextRenderer::kDefaultFace;
  const QFontDatabase::WritingSystem script = WritingSystemOf(font.charSet);
  if (script != QFontDatabase::Any && QFontDatabase::hasFamily(family) &&
      !QFontDatabase::writingSystems(family).contains(script)) {
    const QStringList others = QFontDatabase::families(script);
    if (!others.isEmpty()) family = others.first();
  }
  return family;
}

// The first character boundary of the one-line `part` at or past `maxWidth` (so the
// character that reaches it is in), and the width up to it.
int CutAtWidth(const QString& part, const QFont& font, std::int32_t maxWidth, int& width) {
  QTextLayout layout(part, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  int cut = line.xToCursor(maxWidth);
  while (cut < part.size() && line.cursorToX(cut) < maxWidth) cut = layout.nextCursorPosition(cut);
  while (cut > 0 && line.cursorToX(layout.previousCursorPosition(cut)) >= maxWidth) {
    cut = layout.previousCursorPosition(cut);
  }
  width = int(std::lround(line.cursorToX(cut)));
  return cut;
}

// Lays out `text` as one line only as far as `maxWidth`: pieces of it are measured until their
// advances pass that width by a margin (kerning across the pieces' seams moves a line by
// less), then one layout of the part found places the cut exactly.
LineFit Fit(const QFont& font, const QFontMetrics& metrics, std::string_view text, std::int32_t maxWidth) {
  constexpr std::size_t kPiece = 256;
  LineFit fit;
  fit.extent.height = metrics.height();
  if (text.empty() || maxWidth <= 0) return fit;
  const std::size_t limit = Utf8Prefix(text, TextRenderer::kMaxLineBytes);
  const std::int64_t margin = 2 * std::int64_t(metrics.height());
  std::int64_t advance = 0, wanted = std::int64_t(maxWidth) + margin;
  std::size_t end = 0;
  QString part;
  int partWidth = 0;
  for (;;) {
    while (end < limit && advance < wanted) {
      const std::size_t next = std::max(Utf8Prefix(text, std::min(limit, end + kPiece)), end + 1);
      advance += metrics.horizontalAdvance(QString::fromUtf8(text.data() + end, qsizetype(next - end)));
      end = next;
    }
    part = QString::fromUtf8(text.data(), qsizetype(end));
    partWidth = metrics.horizontalAdvance(part);
    if (partWidth >= maxWidth || end >= limit) break;
    // The pieces came out wider than the whole (a mark shaped alone at a seam): go on.
    wanted = advance + (maxWidth - partWidth) + margin;
  }
  if (partWidth < maxWidth) {
    fit.length = end;
    fit.extent.width = partWidth;
    return fit;
  }
  const int cut = CutAtWidth(part, font, maxWidth, fit.extent.width);
  fit.length = std::size_t(part.first(cut).toUtf8().size());
  return fit;
}

void Draw(gfx::Bitmap& target, std::int32_t x, std::int32_t y, std::string_view text, const TextFont& font,
          gfx::ColorRef color, const gfx::Region* clip) {
  // The image is a view on the bitmap's rows: QPainter writes our pixels directly.
  QImage image(target.Bits(), target.Width(), target.Height(), target.Pitch(), QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QFont qfont = QtTextRenderer::FontFor(font);
  painter.setFont(qfont);
  painter.setPen(QColor(QRgb(gfx::ColorRefToPixel(color))));
  if (clip) painter.setClipRegion(ToQRegion(*clip));
  const QFontMetrics metrics(qfont);
  const std::int64_t cell = metrics.height();
  // Glyphs may reach a little outside their advance (italics, overhangs); a cell's worth of
  // margin keeps every glyph that can touch the picture.
  const std::int64_t margin = cell + 2;
  ForEachTextLine(text, [&](std::string_view line, int index) {
    const std::int64_t top = std::int64_t(y) + std::int64_t(index) * cell;
    if (top >= target.Height() + margin) return false;  // every further line lies lower still
    if (top + cell + margin <= 0 || x >= target.Width() + margin) return true;
    const std::int64_t reach = std::int64_t(target.Width()) + margin - x;
    const LineFit fit = Fit(qfont, metrics, line, std::int32_t(std::min<std::int64_t>(reach, INT32_MAX)));
    if (std::int64_t(x) + fit.extent.width + margin <= 0) return true;
    const QString shown = QString::fromUtf8(line.data(), qsizetype(fit.length));
    painter.drawText(QPointF(double(x), double(top + metrics.ascent())), shown);
    return true;
  });
}

}  // namespace

QFont QtTextRenderer::FontFor(const TextFont& font) {
  QFont qfont(FamilyFor(font));
  qfont.setBold((font.style & kTextBold) != 0);
  qfont.setItalic((font.style & kTextItalic) != 0);
  qfont.setUnderline((font.style & kTextUnderline) != 0);
  qfont.setStrikeOut((font.style & kTextStrikeOut) != 0);
  const std::int32_t magnitude = ClampedHeight(font.height);
  if (font.height == 0) {
    qfont.setPixelSize(kDefaultPixelSize);
  } else if (font.height < 0) {
    qfont.setPixelSize(int(magnitude));
  } else {
    // A cell height: scale a reference size by the face's cell-to-size proportion.
    constexpr int kReference = 256;
    qfont.setPixelSize(kReference);
    const double referenceCell = QFontMetricsF(qfont).height();
    const double size =
        referenceCell > 0 ? double(magnitude) * kReference / referenceCell : double(magnitude);
    qfont.setPixelSize(std::max(1, int(std::lround(size))));
  }
  return qfont;
}

int QtTextRenderer::PixelsPerInchY() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int dpi = screen ? int(std::lround(screen->logicalDotsPerInchY())) : 0;
  return dpi > 0 ? dpi : 96;
}

LineFit QtTextRenderer::FitLine(const TextFont& font, std::string_view text, std::int32_t maxWidth) {
  const QFont qfont = FontFor(font);
  return Fit(qfont, QFontMetrics(qfont), text, maxWidth);
}

void QtTextRenderer::DrawText(gfx::Bitmap& target, std::int32_t x, std::int32_t y, std::string_view text,
                              const TextFont& font, gfx::ColorRef color, const gfx::Region* clip) {
  if (target.IsEmpty() || text.empty()) return;
  if (target.Pitch() > 0) {
    Draw(target, x, y, text, font, color, clip);
    return;
  }
  // A bottom-up view cannot be an image row order; draw on a top-down copy and put it back.
  gfx::Bitmap copy = target.Clone();
  Draw(copy, x, y, text, font, color, clip);
  gfx::BitBlt(target, 0, 0, target.Width(), target.Height(), copy, 0, 0, gfx::Rop::SrcCopy);
}

}  // namespace platform::qt
