// Writes arbitrary bytes as the user's settings file of a project and loads it through the
// file settings store into CSaverSettings, as every start-up does. Whatever the bytes, loading
// must not crash or allocate without bound, and what was loaded must survive saving and
// loading again unchanged.

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/fake/Fake.h"
#include "platform/posix/Posix.h"
#include "project/SaverSettings.h"

namespace {

const char* const kProjectId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

struct Scratch {
  Scratch() {
    // In memory: every save syncs its file, which costs a disk far more than the work.
    char pattern[] = "/dev/shm/zemra-fuzz-settings-XXXXXX";
    if (!mkdtemp(pattern)) __builtin_trap();
    root = pattern;
    std::string folder = root;
    for (const char* part : {"/Software", "/Lumbrek", "/Apps"}) mkdir((folder += part).c_str(), 0700);
    file = folder + "/" + kProjectId + ".reg";
    store = platform::posix::CreateFileSettingsStore(root);
    platform::Services services = backend.services();
    services.settings = store.get();
    platform::Install(services);
  }
  ~Scratch() { std::filesystem::remove_all(root); }
  std::string root;
  std::string file;
  platform::fake::FakeBackend backend;
  std::unique_ptr<platform::SettingsStore> store;
};

void WriteSettingsFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) __builtin_trap();
  if (size && std::fwrite(data, 1, size, out) != size) __builtin_trap();
  std::fclose(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  WriteSettingsFile(scratch.file, data, size);
  CSaverSettings loaded;
  loaded.SetKey(kProjectId);
  loaded.Load();
  if (loaded.TransitionEffects.size() > CSaverSettings::kMaxEffectsText) __builtin_trap();
  if (loaded.Save() != 0) return 0;
  CSaverSettings again;
  again.SetKey(kProjectId);
  again.Load();
  if (again.ToBytes() != loaded.ToBytes() || again.TransitionEffects != loaded.TransitionEffects ||
      again.ScreenMode != loaded.ScreenMode) {
    __builtin_trap();
  }
  return 0;
}
