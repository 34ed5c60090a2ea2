// The transitions' speed goal: at 1920 x 1080, drawing and presenting every step of an effect
// take less than a tenth of the pauses between the steps. The pauses are counted
// instead of slept, on the fake backend and on the Qt backend (offscreen), and each row shows
// the run's CPU time against the sum of its delays.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <thread>

#include "picture/ComPicture.h"
#include "platform/Services.h"
#include "platform/fake/Fake.h"
#include "platform/qt/QtBackend.h"
#include "transitions/EffectCatalogue.h"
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
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: at exit Qt's own globals are already gone and its destructor crashes.
    new QApplication(argc, argv);
  }
  // The backend's windows belong to the application, so it is not destroyed either.
  static auto* backend = new platform::qt::QtBackend;
  return *backend;
}

void Measure(benchmark::State& state, const platform::Services& services) {
  platform::Install(services);
  const int index = static_cast<int>(state.range(0));
  state.SetLabel(EffectName(index));
  Scene scene(*services.windows);
  scene.request.EffectIndex = index;
  scene.request.Speed = 25;

  std::uint64_t delays = 0, runs = 0;
  double cpuMs = 0, wallMs = 0;
  for (auto _ : state) {
    const std::clock_t cpuStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    CTransitionEffects fx;
    fx.Prepare(scene.request);
    fx.Seed = [] { return 7u; };
    fx.StepPause = [&delays](std::uint32_t delay) { delays += delay; };
    fx.Play();
    services.windows->ProcessMessages();  // the last step's paint
    cpuMs += 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    ++runs;
  }
  const double delayMs = double(delays) / double(runs);
  state.counters["delays_ms"] = delayMs;
  state.counters["cpu_ms"] = cpuMs / double(runs);
  state.counters["wall_ms"] = wallMs / double(runs);
  state.counters["cpu_share_pct"] = 100.0 * cpuMs / double(runs) / delayMs;
  platform::Install({});
}

void BM_EffectFake(benchmark::State& state) { Measure(state, Fake().services()); }
void BM_EffectQt(benchmark::State& state) { Measure(state, Qt().services()); }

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

}  // namespace
