#include "platform/qt/QtTextRenderer.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QString>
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

void Draw(gfx::Bitmap& target, std::int32_t x, std::int32_t y, const std::string& text, const TextFont& font,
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
  // margin keeps lines that are wholly off the picture from being laid out at all.
  const std::int64_t margin = cell + 2;
  ForEachTextLine(text, [&](std::string_view line, int index) {
    const std::int64_t top = std::int64_t(y) + std::int64_t(index) * cell;
    if (top >= target.Height() + margin || top + cell + margin <= 0 || x >= target.Width() + margin) return;
    const QString qline = QString::fromUtf8(line.data(), qsizetype(line.size()));
    if (std::int64_t(x) + metrics.horizontalAdvance(qline) + margin <= 0) return;
    painter.drawText(QPointF(double(x), double(top + metrics.ascent())), qline);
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

TextExtent QtTextRenderer::MeasureLine(const TextFont& font, const std::string& text) {
  const QFontMetrics metrics(FontFor(font));
  return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

void QtTextRenderer::DrawText(gfx::Bitmap& target, std::int32_t x, std::int32_t y, const std::string& text,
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
