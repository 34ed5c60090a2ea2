// A camera photo shown on a 1080p frame: decoding a 6000 x 4000 JPEG and halftoning it to its
// 1620 x 1080 fit, once decoded whole and once told the box it is drawn in.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <vector>

#include "gfx/StretchBlt.h"
#include "platform/qt/QtPictureDecoder.h"

namespace {

constexpr int kPhotoW = 6000, kPhotoH = 4000;
constexpr int kFitW = 1620, kFitH = 1080;

const std::vector<std::uint8_t>& Photo() {
  static const std::vector<std::uint8_t> bytes = [] {
    // Gradients, so that the JPEG carries detail in every block the way a photo does.
    QImage image(kPhotoW, kPhotoH, QImage::Format_RGB32);
    for (int y = 0; y < kPhotoH; ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < kPhotoW; ++x) row[x] = qRgb(x * 7 % 256, y * 5 % 256, (x + y) % 256);
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return std::vector<std::uint8_t>(data.begin(), data.end());
  }();
  return bytes;
}

void DecodeAndFit(benchmark::State& state, platform::DrawSize box) {
  platform::qt::QtPictureDecoder decoder;
  const std::vector<std::uint8_t>& bytes = Photo();
  gfx::Bitmap frame(kFitW, kFitH);
  std::int64_t decodedPixels = 0;
  for (auto _ : state) {
    const gfx::Bitmap picture = decoder.DecodeBytes(bytes, 2, std::int64_t(kPhotoW) * kPhotoH, box);
    if (picture.IsEmpty()) {
      state.SkipWithError("the photo did not decode");
      break;
    }
    decodedPixels = std::int64_t(picture.Width()) * picture.Height();
    gfx::StretchBlt(frame, gfx::Rect{0, 0, kFitW, kFitH}, picture,
                    gfx::Rect{0, 0, picture.Width(), picture.Height()});
    benchmark::DoNotOptimize(frame.Bits());
  }
  state.counters["decoded_MB"] = double(decodedPixels * platform::kBytesPerPixel) / (1 << 20);
}

void BM_Photo6000x4000WholeTo1080p(benchmark::State& state) { DecodeAndFit(state, {}); }
BENCHMARK(BM_Photo6000x4000WholeTo1080p)->Unit(benchmark::kMillisecond);

void BM_Photo6000x4000ToldTheFrameTo1080p(benchmark::State& state) { DecodeAndFit(state, {1920, 1080}); }
BENCHMARK(BM_Photo6000x4000ToldTheFrameTo1080p)->Unit(benchmark::kMillisecond);

}  // namespace
