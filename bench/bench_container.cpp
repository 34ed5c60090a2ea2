// Opening a large container: the index must come from the record headers alone, so the
// time should not grow with the blob contents.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "Pack.h"
#include "platform/fake/Fake.h"
#include "project/ScrFile.h"

namespace {

struct LargeContainer {
  std::filesystem::path dir;
  std::string file;
  platform::fake::FakeBackend backend;

  LargeContainer() {
    dir = std::filesystem::temp_directory_path() / "zemra-bench-container";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "tmp");
    std::filesystem::permissions(dir / "tmp", std::filesystem::perms::owner_all);
    std::string runtime = (dir / "runtime").string();
    std::ofstream(runtime) << "runtime";

    // 1000 blobs, 200 MiB in all.
    pack::Project project;
    std::vector<std::uint8_t> blob(200u * 1024 * 1024 / 1000, 0x5a);
    for (int i = 0; i < 1000; ++i) project.AddBlob(blob);
    file = (dir / "large.scr").string();
    pack::WriteScreenSaver(runtime, project, file);

    backend.system.tempFolder = (dir / "tmp").string() + "/";
    backend.Install();
  }
  ~LargeContainer() { std::filesystem::remove_all(dir); }
};

void BM_OpenLargeContainer(benchmark::State& state) {
  static LargeContainer container;
  for (auto _ : state) {
    TScrFile scr;
    scr.Open(container.file);
    benchmark::DoNotOptimize(scr.Blobs.size());
    container.backend.files->LeaveFolder(scr.ProjectFolder(), true);
  }
  state.counters["blobs"] = 1000;
}
BENCHMARK(BM_OpenLargeContainer)->Unit(benchmark::kMillisecond);

}  // namespace
