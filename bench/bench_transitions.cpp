// The transitions' speed goal: at 1920 x 1080, drawing and presenting the steps of an effect
// take well under the pauses between the steps. The pauses are counted instead of slept (the
// engine presents once per frame of counted time), on the fake backend and on the Qt backend,
// and each row shows the run's time against the sum of its delays. After the runs, a table
// gives per index the median share of the delays that drawing and presenting took on the Qt
// backend, against the index's limit, and the paced runs (real waits) of the effects that used
// to fall behind their pace against their designed length.
//
// The Qt backend runs on the platform QT_QPA_PLATFORM names, "offscreen" when it is unset.
// Offscreen, presenting is Qt's paint of the dirty area into the window's backing store, a
// copy of every presented pixel and a walk over every presented rectangle; under an X server
// (QT_QPA_PLATFORM=xcb with a DISPLAY, for example in Xvfb) it is the product's own path: a
// copy into a shared-memory image and the server's copy onto the window. Counted runs present
// back to back, so there the server's copy, which a paced run overlaps with its waits, is
// waited for too.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "BenchReport.h"
#include "picture/ComPicture.h"
#include "platform/Services.h"
#include "platform/fake/Fake.h"
#include "platform/qt/QtBackend.h"
#include "transitions/EffectCatalogue.h"
#include "transitions/RainRollEffects.h"
#include "transitions/StretchEffects.h"
#include "transitions/TransitionEffects.h"
#include "transitions/TransitionRequest.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

void Paint(CComPicture& picture, std::uint32_t seed) {
  picture.Create(kWidth, kHeight, 0);
  std::mt19937 rng(seed);
  gfx::Bitmap& pixels = picture.Bitmap->Pixels;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      pixels.SetPixel(x, y,
                      gfx::MakePixel(std::uint8_t(x * 255 / kWidth), std::uint8_t(y * 255 / kHeight),
                                     std::uint8_t(rng())));
}

// A full-screen player window showing its screen copy, and the two pictures of a run.
struct Scene {
  explicit Scene(platform::WindowSystem& windows) {
    window = windows.CreateWindow({});
    window->SetBounds({0, 0, kWidth, kHeight});
    Paint(start, 1);
    Paint(next, 2);
    screen.Create(kWidth, kHeight, 0);
    window->SetSurface(&screen.Bitmap->Pixels);
    window->SetVisible(true);
    windows.ProcessMessages();
    request.Window = window.get();
    request.StartPicture = &start;
    request.NewPicture = &next;
    request.ScreenCopy = &screen;
  }
  std::unique_ptr<platform::Window> window;
  CComPicture start, next, screen;
  TransitionRequest request;
};

platform::fake::FakeBackend& Fake() {
  static platform::fake::FakeBackend backend;
  return backend;
}

platform::qt::QtBackend& Qt() {
  static int argc = 1;
  static char name[] = "zemra_bench";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: at exit Qt's own globals are already gone and its destructor crashes.
    new QApplication(argc, argv);
  }
  // The backend's windows belong to the application, so it is not destroyed either.
  static auto* backend = new platform::qt::QtBackend;
  return *backend;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The share of its step delays that an index may spend drawing and presenting. The families
// that rewrite most of the frame at every step of 1 or 2 ms are bounded by memory speed.
double ShareLimit(int index) {
  const EffectRow* row = FindEffect(index);
  const bool fullArea = row != nullptr && (row->family == EffectFamily::Stretch || row->routine == &Rain ||
                                           row->routine == &ShowCombs);
  return fullArea ? 60 : 10;
}

// Per index, what each timed run of the Qt benchmark took, against its counted delays.
struct ShareRow {
  double delaysMs = 0;
  std::vector<double> wallMs, cpuMs;
};

std::map<int, ShareRow>& Shares() {
  static std::map<int, ShareRow> rows;
  return rows;
}

// Per index, the paced runs.
struct PaceRow {
  double designedMs = 0;
  std::vector<double> realMs;
};

std::map<int, PaceRow>& Paces() {
  static std::map<int, PaceRow> rows;
  return rows;
}

// The effects that fell behind their pace before the full-area families were made cheaper.
constexpr int kOnceSlow[] = {123, 120, 95, 116, 91, 47, 40, 149, 0, 157};
// What a shown picture adds to its transition's summed delays: the start copy and the closing
// copy of a whole frame.
constexpr double kCopiesMs = 25;

struct Run {
  double wallMs = 0, cpuMs = 0;
  std::uint64_t delays = 0;
};

// One transition of `scene`: with `counted`, the step delays are counted and not waited.
Run PlayOnce(Scene& scene, platform::WindowSystem& windows, bool counted) {
  Run run;
  const std::clock_t cpuStart = std::clock();
  const auto wallStart = std::chrono::steady_clock::now();
  CTransitionEffects fx;
  fx.Prepare(scene.request);
  fx.Seed = [] { return 7u; };
  if (counted) fx.StepPause = [&run](std::uint32_t delay) { run.delays += delay; };
  fx.Play();
  windows.ProcessMessages();  // the last step's paint
  run.cpuMs = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  run.wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
  return run;
}

void Measure(benchmark::State& state, const platform::Services& services, bool collect) {
  platform::Install(services);
  const int index = static_cast<int>(state.range(0));
  state.SetLabel(EffectName(index));
  Scene scene(*services.windows);
  scene.request.EffectIndex = index;
  scene.request.Speed = 25;

  // The first run on a new window pays once what every later one finds ready: its first
  // expose, and the first touch of the presenting memory.
  PlayOnce(scene, *services.windows, true);
  ShareRow row;
  double delays = 0;
  for (auto _ : state) {
    const Run run = PlayOnce(scene, *services.windows, true);
    delays = double(run.delays);
    row.wallMs.push_back(run.wallMs);
    row.cpuMs.push_back(run.cpuMs);
  }
  row.delaysMs = delays;
  state.counters["delays_ms"] = delays;
  state.counters["wall_ms"] = Median(row.wallMs);
  state.counters["cpu_ms"] = Median(row.cpuMs);
  state.counters["wall_share_pct"] = 100.0 * Median(row.wallMs) / delays;
  state.counters["cpu_share_pct"] = 100.0 * Median(row.cpuMs) / delays;
  if (collect) {
    ShareRow& kept = Shares()[index];
    kept.delaysMs = delays;
    kept.wallMs.insert(kept.wallMs.end(), row.wallMs.begin(), row.wallMs.end());
    kept.cpuMs.insert(kept.cpuMs.end(), row.cpuMs.begin(), row.cpuMs.end());
  }
  platform::Install({});
}

void BM_EffectFake(benchmark::State& state) { Measure(state, Fake().services(), false); }
void BM_EffectQt(benchmark::State& state) { Measure(state, Qt().services(), true); }

// An effect in real time on the Qt backend: the steps wait for their deadlines as in a show.
// The figure is the run's length against its designed length, the summed delays (counted in
// a first run) plus the two whole-frame copies.
void BM_EffectPaced(benchmark::State& state) {
  const platform::Services services = Qt().services();
  platform::Install(services);
  const int index = static_cast<int>(state.range(0));
  state.SetLabel(EffectName(index));
  Scene scene(*services.windows);
  scene.request.EffectIndex = index;
  scene.request.Speed = 25;
  PaceRow& row = Paces()[index];
  row.designedMs = double(PlayOnce(scene, *services.windows, true).delays);
  for (auto _ : state) row.realMs.push_back(PlayOnce(scene, *services.windows, false).wallMs);
  state.counters["designed_ms"] = row.designedMs;
  state.counters["real_ms"] = Median(row.realMs);
  state.counters["ratio"] = Median(row.realMs) / row.designedMs;
  platform::Install({});
}

void PrintShares() {
  if (Shares().empty()) return;
  std::printf("\nTransitions at %d x %d on Qt \"%s\": drawing and presenting as a share of the step delays\n",
              kWidth, kHeight, qPrintable(QGuiApplication::platformName()));
  std::printf(
      "(median over the runs; wall time is what pacing sees, process CPU counts both drawing threads)\n\n");
  std::printf("%5s  %-34s %9s %9s %7s %7s %6s\n", "index", "name", "delays_ms", "wall_ms", "wall%", "cpu%",
              "limit%");
  int over = 0;
  double worst = 0;
  for (const auto& [index, row] : Shares()) {
    const double wall = Median(row.wallMs), cpu = Median(row.cpuMs);
    const double share = 100.0 * wall / row.delaysMs, limit = ShareLimit(index);
    worst = std::max(worst, share);
    const bool ok = share <= limit;
    over += ok ? 0 : 1;
    std::printf("%5d  %-34s %9.0f %9.1f %7.1f %7.1f %6.0f%s\n", index, EffectName(index), row.delaysMs, wall,
                share, 100.0 * cpu / row.delaysMs, limit, ok ? "" : "  OVER");
  }
  std::printf("\n%zu indices, %d over their limit, largest share %.1f%%\n", Shares().size(), over, worst);
}

void PrintPaces() {
  if (Paces().empty()) return;
  std::printf(
      "\nPaced runs at %d x %d on Qt \"%s\": real length against the summed delays "
      "(allowed: 1.05 x delays + %.0f ms)\n\n",
      kWidth, kHeight, qPrintable(QGuiApplication::platformName()), kCopiesMs);
  std::printf("%5s  %-34s %9s %9s %7s %9s\n", "index", "name", "delays_ms", "real_ms", "ratio", "allowed");
  for (const auto& [index, row] : Paces()) {
    const double real = Median(row.realMs), allowed = 1.05 * row.designedMs + kCopiesMs;
    std::printf("%5d  %-34s %9.0f %9.1f %7.3f %9.1f%s\n", index, EffectName(index), row.designedMs, real,
                real / row.designedMs, allowed, real <= allowed ? "" : "  LATE");
  }
}

const bool kReports = [] {
  bench::AddReport(PrintShares);
  bench::AddReport(PrintPaces);
  return true;
}();

// How late a step-sized wait of range(0) microseconds returns: the Qt backend's wait for an
// absolute deadline, and beside it the relative sleep it replaced. Pacing wants well under
// a millisecond.
template <typename Wait>
void MeasureOvershoot(benchmark::State& state, Wait wait) {
  platform::WindowSystem& windows = *Qt().services().windows;
  const std::uint64_t length = std::uint64_t(state.range(0));
  double total = 0, worst = 0;
  for (auto _ : state) {
    const std::uint64_t deadline = windows.SteadyMicros() + length;
    wait(windows, deadline, length);
    const double late = double(windows.SteadyMicros() - deadline);
    total += late;
    worst = std::max(worst, late);
  }
  state.counters["late_us"] = total / double(state.iterations());
  state.counters["worst_late_us"] = worst;
}

void BM_SleepUntilOvershoot(benchmark::State& state) {
  MeasureOvershoot(state, [](platform::WindowSystem& windows, std::uint64_t deadline, std::uint64_t) {
    windows.SleepUntil(deadline);
  });
}

void BM_SleepForOvershoot(benchmark::State& state) {
  MeasureOvershoot(state, [](platform::WindowSystem&, std::uint64_t, std::uint64_t length) {
    std::this_thread::sleep_for(std::chrono::microseconds(length));
  });
}

BENCHMARK(BM_SleepUntilOvershoot)->Arg(1000)->Arg(10000)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SleepForOvershoot)->Arg(1000)->Arg(10000)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectFake)->DenseRange(0, kEffectCount - 1)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_EffectQt)->DenseRange(0, kEffectCount - 1)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_EffectPaced)
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (int index : kOnceSlow) b->Arg(index);
    })
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
