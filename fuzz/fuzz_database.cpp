// Writes arbitrary bytes as the project database and reads them as the runtime does: the
// database opened as at start-up, the project row, the media walk in both orders with its
// effects, the media catalogue, the picture list, the background pictures, the runtime
// libraries and the music table. Bytes may be refused or give defaults, but nothing may hang,
// crash or allocate without bound.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/Exception.h"
#include "platform/fake/Fake.h"
#include "project/Media.h"
#include "project/MediaSetting.h"
#include "project/SQLiteDB.h"
#include "project/SaverSettings.h"
#include "project/ZemraGlobeSettings.h"

namespace {

struct Scratch {
  Scratch() {
    char pattern[] = "/dev/shm/zemra-fuzz-db-XXXXXX";
    if (!mkdtemp(pattern)) __builtin_trap();
    folder = pattern;
    path = folder + "/setting.tmp";
    backend.Install();
  }
  ~Scratch() { std::filesystem::remove_all(folder); }
  std::string folder;
  std::string path;
  platform::fake::FakeBackend backend;
};

void WriteDatabase(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) __builtin_trap();
  if (size && std::fwrite(data, 1, size, file) != size) __builtin_trap();
  std::fclose(file);
}

// A reader may end with the wrapper's exception (a missing column, a step error): that is
// the expected way for a damaged project to end the start-up.
template <typename Read>
void Guarded(Read read) {
  try {
    read();
  } catch (const Exception&) {
  }
}

void WalkMedia(TSQLiteDB& database, CSaverSettings& user) {
  CMediaSetting walk;
  walk.ShuffleSeed = [] { return 7u; };
  walk.SetUserSettings(&user);
  walk.Open(&database, nullptr);
  CMedia media;
  media.Attach(&database, nullptr);
  for (int i = 0; i < 6; ++i) {
    walk.NextEffect();
    media.FindBlob(walk.filename);
    media.FindName(walk.filename);
    walk.Advance(i >= 3);
  }
}

void ReadBackgrounds(TSQLiteDB& database) {
  for (const __media_file_info& picture : ListPictureMedia(database)) (void)picture.filename.size();
  for (int id = 0; id < 3; ++id) {
    if (auto query = database.Query("select * from backimage where id=%d", id); query && !query->Eof) {
      (void)query->GetString("name");
    }
  }
}

void ReadTable(TSQLiteDB& database, const char* table, const char* name, const char* number) {
  auto query = database.Query("select * from %s", table);
  if (!query) return;
  for (; !query->Eof; query->Next()) {
    (void)query->GetString(name);
    (void)query->GetInt(number);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  WriteDatabase(scratch.path, data, size);
  TSQLiteDB database;
  if (!database.Open(scratch.path)) return 0;
  CZemraGlobeSettings project;
  project.Attach(&database, nullptr);
  Guarded([&] { project.Load(); });
  CSaverSettings user;
  Guarded([&] { WalkMedia(database, user); });
  user.UseOwnEffects = 1;
  user.TransitionEffects = "3;9;";
  Guarded([&] { WalkMedia(database, user); });
  Guarded([&] { ReadBackgrounds(database); });
  Guarded([&] { ReadTable(database, "runtimelib", "name", "libs"); });
  Guarded([&] { ReadTable(database, "music", "name", "music"); });
  Guarded([&] {
    if (auto query = database.Query("select * from music where id=%d", 1); query && !query->Eof) {
      (void)query->GetInt("type");
    }
  });
  return 0;
}
