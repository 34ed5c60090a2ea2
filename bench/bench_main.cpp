// The benchmark program: Google Benchmark's runner, then the summaries of the benchmark files.

#include <benchmark/benchmark.h>

#include <vector>

#include "BenchReport.h"

namespace bench {

namespace {

std::vector<std::function<void()>>& Reports() {
  static std::vector<std::function<void()>> reports;
  return reports;
}

}  // namespace

void AddReport(std::function<void()> print) { Reports().push_back(std::move(print)); }

void PrintReports() {
  for (const auto& print : Reports()) print();
}

}  // namespace bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::PrintReports();
  return 0;
}
