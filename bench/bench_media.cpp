// Shuffled passes over large projects: dealing a pass and walking through it should cost
// O(n log n) in the number of media, not O(n^2).

#include <benchmark/benchmark.h>

#include "project/MediaSetting.h"

namespace {

unsigned FixedSeed() { return 2024; }

// One whole shuffled pass: the deal at its first medium, then every medium of it. Without a
// database the walk loads no rows, so only the shuffle is measured.
void BM_ShuffledPass(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    CMediaSetting walk;
    walk.ShuffleSeed = FixedSeed;
    walk.Count = count;
    for (int i = 0; i < count; ++i) {
      walk.Advance(true);
      benchmark::DoNotOptimize(walk.Current);
    }
  }
  state.SetComplexityN(count);
  state.counters["media"] = count;
}
BENCHMARK(BM_ShuffledPass)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
