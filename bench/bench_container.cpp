// Opening a container: the index must come from the record headers alone and in large
// reads, so the time grows neither with the blob contents nor with a read per record.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "Pack.h"
#include "platform/fake/Fake.h"
#include "project/ScrFile.h"

namespace {

// Both containers are built once, under a fresh temporary folder, and the destructor deletes that
// folder at program exit.
struct Containers {
  std::filesystem::path dir;
  std::string blobs;         // 1000 blobs, 200 MiB in all
  std::string emptyRecords;  // 1,000,000 empty records
  platform::fake::FakeBackend backend;

  Containers() {
    dir = std::filesystem::temp_directory_path() / "zemra-bench-container";
    // Leftovers from an earlier run are removed first, so each file is written from scratch.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "tmp");
    std::filesystem::permissions(dir / "tmp", std::filesystem::perms::owner_all);
    std::string runtime = (dir / "runtime").string();
    std::ofstream(runtime) << "runtime";

    pack::Project large;
    // Integer division gives 209715 bytes per blob, so the 1000 blobs total 209,715,000 bytes,
    // just under 200 MiB.
    std::vector<std::uint8_t> blob(200u * 1024 * 1024 / 1000, 0x5a);
    for (int i = 0; i < 1000; ++i) large.AddBlob(blob);
    blobs = (dir / "large.scr").string();
    pack::WriteScreenSaver(runtime, large, blobs);

    pack::Project empty;
    // A million default entries and no AddBlob calls give records without contents.
    empty.blobs.resize(1000000);
    emptyRecords = (dir / "empty.scr").string();
    pack::WriteScreenSaver(runtime, empty, emptyRecords);

    backend.system.tempFolder = (dir / "tmp").string() + "/";
    backend.Install();
  }
  ~Containers() { std::filesystem::remove_all(dir); }
};

// The function-local static builds the files on the first call, which comes before any timing loop
// starts.
Containers& Shared() {
  static Containers containers;
  return containers;
}

void Open(benchmark::State& state, const std::string& file) {
  Containers& containers = Shared();
  std::size_t count = 0;
  for (auto _ : state) {
    TScrFile scr;
    scr.Open(file);
    count = scr.Blobs.size();
    benchmark::DoNotOptimize(count);
    // Inside the loop, each open's project folder is left before the next open.
    containers.backend.files->LeaveFolder(scr.ProjectFolder(), true);
  }
  // The count comes from the last iteration.
  state.counters["blobs"] = static_cast<double>(count);
}

void BM_OpenLargeContainer(benchmark::State& state) { Open(state, Shared().blobs); }
BENCHMARK(BM_OpenLargeContainer)->Unit(benchmark::kMillisecond);

void BM_OpenMillionEmptyRecords(benchmark::State& state) { Open(state, Shared().emptyRecords); }
BENCHMARK(BM_OpenMillionEmptyRecords)->Unit(benchmark::kMillisecond);

}  // namespace
