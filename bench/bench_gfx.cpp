// The raster's speed goals: halftone shrinking against Qt's smooth scaling of the same
// picture, full-frame copies against memcpy, and a frame drawn through a star-shaped region.

#include <benchmark/benchmark.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <numbers>
#include <random>
#include <vector>

#include "gfx/BitBlt.h"
#include "gfx/Bitmap.h"
#include "gfx/HalftoneKernels.h"
#include "gfx/Region.h"
#include "gfx/StretchBlt.h"

namespace {

constexpr int kFrameW = 1920, kFrameH = 1080;

// A photo-sized picture with detail at every scale, so no filter gets an easy ride.
gfx::Bitmap MakePhoto(int w, int h) {
  gfx::Bitmap b(w, h);
  std::mt19937 rng(1);
  for (int y = 0; y < h; ++y) {
    gfx::Pixel* row = b.Row(y);
    for (int x = 0; x < w; ++x)
      row[x] = gfx::MakePixel(std::uint8_t(x * 255 / w), std::uint8_t(y * 255 / h), std::uint8_t(rng()));
  }
  return b;
}

// CPU time of the whole process (every thread) per iteration: the work done, which a busy
// machine does not distort the way it distorts wall time, and which counts the helper
// threads that the per-thread CPU column misses.
class ProcessCpu {
 public:
  explicit ProcessCpu(benchmark::State& state) : state_(state), start_(std::clock()) {}
  ~ProcessCpu() {
    const double ms = 1000.0 * double(std::clock() - start_) / CLOCKS_PER_SEC;
    state_.counters["process_cpu_ms"] =
        ms / double(std::max<benchmark::IterationCount>(state_.iterations(), 1));
  }

 private:
  benchmark::State& state_;
  std::clock_t start_;
};

const gfx::Bitmap& Photo() {
  static const gfx::Bitmap photo = MakePhoto(6000, 4000);
  return photo;
}

void BM_HalftoneShrink6000x4000To1080p(benchmark::State& state) {
  const gfx::Bitmap& src = Photo();
  gfx::Bitmap dst(kFrameW, kFrameH);
  ProcessCpu cpu(state);
  for (auto _ : state) {
    gfx::StretchBlt(dst, dst.Bounds(), src, src.Bounds());
    benchmark::DoNotOptimize(dst.Bits());
  }
}
BENCHMARK(BM_HalftoneShrink6000x4000To1080p)->Unit(benchmark::kMillisecond);

void BM_QtSmoothScale6000x4000To1080p(benchmark::State& state) {
  const gfx::Bitmap& src = Photo();
  // The same bytes, seen by Qt without a copy.
  const QImage image(src.Bits(), src.Width(), src.Height(), src.Pitch(), QImage::Format_RGB32);
  ProcessCpu cpu(state);
  for (auto _ : state) {
    QImage scaled = image.scaled(kFrameW, kFrameH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(scaled.constBits());
  }
}
BENCHMARK(BM_QtSmoothScale6000x4000To1080p)->Unit(benchmark::kMillisecond);

void BM_HalftoneEnlarge800x600To1080p(benchmark::State& state) {
  const gfx::Bitmap src = MakePhoto(800, 600);
  gfx::Bitmap dst(kFrameW, kFrameH);
  ProcessCpu cpu(state);
  for (auto _ : state) {
    gfx::StretchBlt(dst, dst.Bounds(), src, src.Bounds());
    benchmark::DoNotOptimize(dst.Bits());
  }
}
BENCHMARK(BM_HalftoneEnlarge800x600To1080p)->Unit(benchmark::kMillisecond);

void BM_QtSmoothScale800x600To1080p(benchmark::State& state) {
  const gfx::Bitmap src = MakePhoto(800, 600);
  const QImage image(src.Bits(), src.Width(), src.Height(), src.Pitch(), QImage::Format_RGB32);
  ProcessCpu cpu(state);
  for (auto _ : state) {
    QImage scaled = image.scaled(kFrameW, kFrameH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(scaled.constBits());
  }
}
BENCHMARK(BM_QtSmoothScale800x600To1080p)->Unit(benchmark::kMillisecond);

void BM_BitBltSrcCopy1080p(benchmark::State& state) {
  const gfx::Bitmap src = MakePhoto(kFrameW, kFrameH);
  gfx::Bitmap dst(kFrameW, kFrameH);
  for (auto _ : state) {
    gfx::BitBlt(dst, 0, 0, kFrameW, kFrameH, src, 0, 0, gfx::Rop::SrcCopy);
    benchmark::DoNotOptimize(dst.Bits());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(kFrameW) * kFrameH * 4);
}
BENCHMARK(BM_BitBltSrcCopy1080p)->Unit(benchmark::kMicrosecond);

void BM_MemcpySameBytes1080p(benchmark::State& state) {
  const std::vector<std::uint8_t> src(std::size_t(kFrameW) * kFrameH * 4, 7);
  std::vector<std::uint8_t> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(src.size()));
}
BENCHMARK(BM_MemcpySameBytes1080p)->Unit(benchmark::kMicrosecond);

// A copy that cannot be one block: the destination is wider than the frame.
void BM_BitBltSrcCopy1080pIntoWiderPicture(benchmark::State& state) {
  const gfx::Bitmap src = MakePhoto(kFrameW, kFrameH);
  gfx::Bitmap dst(kFrameW + 64, kFrameH);
  for (auto _ : state) {
    gfx::BitBlt(dst, 32, 0, kFrameW, kFrameH, src, 0, 0, gfx::Rop::SrcCopy);
    benchmark::DoNotOptimize(dst.Bits());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(kFrameW) * kFrameH * 4);
}
BENCHMARK(BM_BitBltSrcCopy1080pIntoWiderPicture)->Unit(benchmark::kMicrosecond);

void BM_BitBltSrcInvert1080p(benchmark::State& state) {
  const gfx::Bitmap src = MakePhoto(kFrameW, kFrameH);
  gfx::Bitmap dst(kFrameW, kFrameH);
  for (auto _ : state) {
    gfx::BitBlt(dst, 0, 0, kFrameW, kFrameH, src, 0, 0, gfx::Rop::SrcInvert);
    benchmark::DoNotOptimize(dst.Bits());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(kFrameW) * kFrameH * 4);
}
BENCHMARK(BM_BitBltSrcInvert1080p)->Unit(benchmark::kMicrosecond);

std::vector<gfx::Point> Star(int points, double outer, double inner) {
  std::vector<gfx::Point> pts;
  for (int i = 0; i < 2 * points; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    const double a = std::numbers::pi * i / points;
    pts.push_back(
        {int(std::lround(kFrameW / 2 + r * std::sin(a))), int(std::lround(kFrameH / 2 - r * std::cos(a)))});
  }
  return pts;
}

// One step of a region wipe: build the shape, cut it to the frame.
void BM_StarRegionBuild1080p(benchmark::State& state) {
  const std::vector<gfx::Point> star = Star(12, 700, 300);
  const gfx::Region frame(gfx::Rect{0, 0, kFrameW, kFrameH});
  for (auto _ : state) {
    gfx::Region r = gfx::Region::Combine(gfx::Region::FromPolygon(star, gfx::FillMode::Winding), frame,
                                         gfx::RegionOp::And);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_StarRegionBuild1080p)->Unit(benchmark::kMicrosecond);

void BM_CopyThroughStarRegion1080p(benchmark::State& state) {
  const std::vector<gfx::Point> star = Star(12, 700, 300);
  const gfx::Region region = gfx::Region::FromPolygon(star, gfx::FillMode::Winding);
  const gfx::Bitmap src = MakePhoto(kFrameW, kFrameH);
  gfx::Bitmap dst(kFrameW, kFrameH);
  for (auto _ : state) {
    gfx::CopyThroughRegion(dst, src, region);
    benchmark::DoNotOptimize(dst.Bits());
  }
  state.counters["rects"] = double(region.Rects().size());
}
BENCHMARK(BM_CopyThroughStarRegion1080p)->Unit(benchmark::kMicrosecond);

void BM_EllipseRegionBuild1080p(benchmark::State& state) {
  for (auto _ : state) {
    gfx::Region r = gfx::Region::FromEllipse({-200, -300, kFrameW + 200, kFrameH + 300});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_EllipseRegionBuild1080p)->Unit(benchmark::kMicrosecond);

}  // namespace

const gfx::Bitmap& Frame1080p() {
  static const gfx::Bitmap frame = MakePhoto(kFrameW, kFrameH);
  return frame;
}

// The steps of the full-area transitions: a whole 1080p frame squeezed along one axis (the
// Stretch family, here to half its height) and a 25-row strip smeared over most of the frame
// (Rain), each with the widest vector loops, the portable ones and the narrowest vector ones.
void StretchStep(benchmark::State& state, const gfx::Rect& to, const gfx::Rect& from) {
  namespace ht = gfx::halftone;
  // 0: the widest vector loops, 1: the portable ones, 2: the narrowest vector loops.
  const ht::Kernels& kernels = state.range(0) == 1 ? ht::PortableKernels()
                               : state.range(0) == 2 && !ht::VectorKernels().empty()
                                   ? *ht::VectorKernels().front()
                                   : ht::ActiveKernels();
  ht::UseKernels(&kernels);
  const gfx::Bitmap& frame = Frame1080p();
  gfx::Bitmap dst(kFrameW, kFrameH);
  ProcessCpu cpu(state);
  for (auto _ : state) {
    gfx::StretchBlt(dst, to, frame, from);
    benchmark::DoNotOptimize(dst.Row(0));
  }
  ht::UseKernels(nullptr);
  state.SetLabel(kernels.name);
}

void BM_HalftoneSqueezeFrameToHalfHeight(benchmark::State& state) {
  StretchStep(state, {0, kFrameH / 2, kFrameW, kFrameH}, {0, 0, kFrameW, kFrameH});
}
BENCHMARK(BM_HalftoneSqueezeFrameToHalfHeight)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_HalftoneSqueezeFrameToHalfWidth(benchmark::State& state) {
  StretchStep(state, {kFrameW / 2, 0, kFrameW, kFrameH}, {0, 0, kFrameW, kFrameH});
}
BENCHMARK(BM_HalftoneSqueezeFrameToHalfWidth)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A corner or centre step: both axes shrink, here to a quarter.
void BM_HalftoneSqueezeFrameToQuarter(benchmark::State& state) {
  StretchStep(state, {0, 0, kFrameW / 4, kFrameH / 4}, {0, 0, kFrameW, kFrameH});
}
BENCHMARK(BM_HalftoneSqueezeFrameToQuarter)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// An early step from the left or right edge: many source columns to each destination column.
void BM_HalftoneSqueezeFrameToSixteenthWidth(benchmark::State& state) {
  StretchStep(state, {0, 0, kFrameW / 16, kFrameH}, {0, 0, kFrameW, kFrameH});
}
BENCHMARK(BM_HalftoneSqueezeFrameToSixteenthWidth)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_HalftoneSmearStripOverFrame(benchmark::State& state) {
  StretchStep(state, {0, 80, kFrameW, kFrameH}, {0, 500, kFrameW, 525});
}
BENCHMARK(BM_HalftoneSmearStripOverFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
