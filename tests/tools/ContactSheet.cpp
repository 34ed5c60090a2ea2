// Draws the transition effects as a person would see them: one PNG per family, one row per
// effect, showing the window at a few moments of its run and at its end.
//
//   zemra_contact_sheet OUTPUT_FOLDER [WIDTH HEIGHT]
//
// Runs on the fake backend with the pauses counted, not slept, so the sheets take seconds.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "transitions/EffectCatalogue.h"
#include "transitions/TransitionStage.h"

namespace {

constexpr int kShots = 6;  // moments per effect, the last one being the end of the run
constexpr int kGap = 6;
constexpr int kLabelWidth = 230;

QImage ImageOf(const gfx::Bitmap& pixels) {
  QImage image(pixels.Width(), pixels.Height(), QImage::Format_RGB32);
  for (int y = 0; y < pixels.Height(); ++y)
    for (int x = 0; x < pixels.Width(); ++x) image.setPixel(x, y, 0xFF000000u | pixels.GetPixel(x, y));
  return image;
}

void CopyInto(CComPicture& picture, const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x)
      picture.Bitmap->Pixels.SetPixel(x, y, gfx::Pixel(rgb.pixel(x, y) & 0x00FFFFFFu));
}

// The new frame: a sunset with an arrow pointing up and the word NEW, so that a part that
// moves, turns or is mirrored is easy to tell.
QImage NewScene(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(255, 190, 60));
  sky.setColorAt(1, QColor(200, 40, 90));
  p.fillRect(0, 0, w, h, sky);
  QRadialGradient sun(w * 0.7, h * 0.35, h * 0.25);
  sun.setColorAt(0, QColor(255, 255, 200));
  sun.setColorAt(1, QColor(255, 220, 80));
  p.setBrush(sun);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(w * 0.7, h * 0.35), h * 0.22, h * 0.22);
  p.setBrush(QColor(30, 30, 60));
  const QPointF arrow[] = {{w * 0.2, h * 0.15},  {w * 0.32, h * 0.4},  {w * 0.24, h * 0.4},
                           {w * 0.24, h * 0.85}, {w * 0.16, h * 0.85}, {w * 0.16, h * 0.4},
                           {w * 0.08, h * 0.4}};
  p.drawPolygon(arrow, 7);
  p.setPen(QColor(255, 255, 255));
  p.setFont(QFont("DejaVu Sans", h / 5, QFont::Bold));
  p.drawText(QRectF(w * 0.35, h * 0.55, w * 0.6, h * 0.4), Qt::AlignCenter, "NEW");
  return image;
}

// The start picture: a cool grid with the word OLD.
QImage StartScene(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(0, 0, w, h, QColor(20, 40, 70));
  p.setPen(QColor(60, 110, 160));
  for (int x = 0; x < w; x += 12) p.drawLine(x, 0, x, h);
  for (int y = 0; y < h; y += 12) p.drawLine(0, y, w, y);
  p.setPen(QColor(150, 200, 255));
  p.setFont(QFont("DejaVu Sans", h / 5, QFont::Bold));
  p.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, "OLD");
  return image;
}

std::unique_ptr<zt::TransitionStage> Stage(int index, int w, int h, const QImage& start, const QImage& next) {
  auto st = std::make_unique<zt::TransitionStage>(w, h, w, h);
  CopyInto(st->start, start);
  CopyInto(st->next, next);
  st->request.EffectIndex = index;
  return st;
}

// The window after the pauses at about 1/6, 2/6 ... 5/6 of the run, then at its end.
std::vector<QImage> Moments(int index, int w, int h, const QImage& start, const QImage& next) {
  std::size_t steps = 0;
  {
    auto st = Stage(index, w, h, start, next);
    auto fx = st->Engine();
    fx->Play();
    steps = st->delays.size();
  }
  auto st = Stage(index, w, h, start, next);
  auto fx = st->Engine();
  std::vector<QImage> shots;
  std::size_t pauses = 0;
  fx->StepPause = [&](std::uint32_t) {
    ++pauses;
    if (shots.size() + 1 < kShots && pauses >= (shots.size() + 1) * steps / kShots)
      shots.push_back(ImageOf(st->Fake().Screen()));
  };
  fx->Play();
  while (shots.size() + 1 < kShots) shots.push_back(ImageOf(st->Fake().Screen()));
  shots.push_back(ImageOf(st->Fake().Screen()));
  return shots;
}

bool WriteSheet(EffectFamily family, const QString& folder, int w, int h) {
  const QImage start = StartScene(w, h), next = NewScene(w, h);
  std::vector<int> members;
  for (int i = 0; i < kEffectCount; ++i)
    if (FindEffect(i)->family == family) members.push_back(i);
  const int rows = static_cast<int>(members.size());
  QImage sheet(kLabelWidth + kShots * (w + kGap), rows * (h + kGap) + kGap, QImage::Format_RGB32);
  sheet.fill(QColor(235, 235, 235));
  QPainter p(&sheet);
  p.setFont(QFont("DejaVu Sans", 10));
  for (int r = 0; r < rows; ++r) {
    const int index = members[r];
    const int top = kGap + r * (h + kGap);
    p.setPen(Qt::black);
    p.drawText(QRect(kGap, top, kLabelWidth - 2 * kGap, h), Qt::AlignVCenter | Qt::TextWordWrap,
               QString("%1  %2").arg(index).arg(EffectName(index)));
    const std::vector<QImage> shots = Moments(index, w, h, start, next);
    for (int c = 0; c < kShots; ++c) p.drawImage(kLabelWidth + c * (w + kGap), top, shots[c]);
  }
  p.end();
  const QString file = folder + "/" + FamilyName(family) + ".png";
  if (!sheet.save(file, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", file.toUtf8().constData());
    return false;
  }
  std::printf("%s: %d effects\n", file.toUtf8().constData(), rows);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [WIDTH HEIGHT]\n", argv[0]);
    return 2;
  }
  const int w = argc == 4 ? std::atoi(argv[2]) : 192;
  const int h = argc == 4 ? std::atoi(argv[3]) : 120;
  if (w < 8 || h < 8 || w > 1000 || h > 1000) {
    std::fprintf(stderr, "the frame must be 8 to 1000 pixels a side\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  bool ok = true;
  for (int f = 0; f < kFamilyCount; ++f) ok = WriteSheet(static_cast<EffectFamily>(f), folder, w, h) && ok;
  return ok ? 0 : 1;
}
