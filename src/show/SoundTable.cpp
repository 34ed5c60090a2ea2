/*
 * Reads the `music` table into a playlist of row positions and picks the next track in order, in
 * shuffled passes, or at random. Resolve turns a row into a file path: outside the container the
 * stored name must exist on disk, and inside it the blob is written once into the project folder.
 * LoadMusic must run first, since it sets the database and container the other methods read.
 */
#include "show/SoundTable.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "app/FileLog.h"
#include "platform/Exception.h"
#include "platform/Services.h"
#include "project/Media.h"
#include "project/SQLiteDB.h"
#include "project/ScrFile.h"

namespace {

// Names come from the data: only the last path part may name a file, so nothing is written
// outside the project folder.
std::string SafeFileName(const std::string& name) {
  std::string base = FileNamePart(name);
  if (base == "." || base == ".." || base.find('\0') != std::string::npos) return {};
  return base;
}

bool FileExists(const std::string& path) { return platform::Current().files->FileExists(path); }

}  // namespace

// Whole seconds, so passes reseeded within the same second repeat the same order.
unsigned CSoundTable::TimeSeed() { return static_cast<unsigned>(std::time(nullptr)); }

CSoundTable::CSoundTable()
    : Random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count())) {}

void CSoundTable::LoadMusic(TSQLiteDB* database, TScrFile* container) {
  Database = database;
  Container = container;
  Playlist.clear();
  ShuffleBag.clear();
  Current = -1;
  auto query = Database ? Database->Query("%s", "select * from music") : nullptr;
  if (!query) return;
  // The position counts every row, so a type-1 row at position 4 is later fetched as id 5.
  for (int position = 0; !query->Eof; query->Next(), ++position) {
    if (query->GetInt("type") == 1) Playlist.push_back(position);
  }
}

int CSoundTable::NextShuffled() {
  if (ShuffleBag.empty()) {
    const int n = static_cast<int>(Playlist.size());
    std::vector<int> left(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) left[static_cast<std::size_t>(i)] = i;
    // Each pass reseeds the process-wide rand, then draws without replacement: for n = 3, {0,1,2}
    // loses one pick per draw, giving an order such as 2,0,1.
    std::srand(ShuffleSeed());
    for (int k = 0; k < n; ++k) {
      const auto pick = left.begin() + std::rand() % (n - k);
      ShuffleBag.push_back(*pick);
      left.erase(pick);
    }
  }
  const int index = ShuffleBag.front();
  ShuffleBag.erase(ShuffleBag.begin());
  return index;
}

std::string CSoundTable::NextMusicFile(const std::string& programPath, bool random, bool repeat,
                                       bool inContainer, bool besideProgram) {
  const int n = static_cast<int>(Playlist.size());
  if (n == 0 || !Database) return {};
  bool dropAfterRead = false;
  if (random) {
    if (repeat) {
      Current = NextShuffled();
    } else {
      Current = std::uniform_int_distribution<int>(0, n - 1)(Random);
      dropAfterRead = true;
    }
  } else {
    // With three tracks, Current 2 steps to 3, which wraps to 0 with repeat and otherwise ends the
    // list.
    ++Current;
    if (Current >= n) {
      if (!repeat) return {};
      Current = 0;
    }
  }

  auto query =
      Database->Query("select * from music where id=%d", Playlist[static_cast<std::size_t>(Current)] + 1);
  if (!query || query->Eof) return {};
  const std::string name = query->GetString("name");
  const int blob = query->GetInt("music");
  query.reset();
  // Removing the track after its row is read keeps a non-repeating random list from choosing it
  // again; once all are gone, n is 0 and nothing more plays.
  if (dropAfterRead) Playlist.erase(Playlist.begin() + Current);
  return Resolve(programPath, name, blob, inContainer, besideProgram, MusicTempPath);
}

std::string CSoundTable::FindSoundFile(const std::string& programPath, const std::string& name,
                                       bool inContainer, bool besideProgram) {
  const std::string key = LowerAscii(FileNamePart(name));
  if (key.empty() || !Database) return {};
  // A "contains" test with LIKE's own wildcards, as stored projects expect; the key is bound,
  // so it cannot change the statement.
  auto query = Database->QueryBound("select * from music where name like ?", {"%" + key + "%"});
  if (!query || query->Eof) return {};
  // Only the first matching row is used.
  const std::string stored = query->GetString("name");
  const int blob = query->GetInt("music");
  query.reset();
  return Resolve(programPath, stored, blob, inContainer, besideProgram, SoundTempPath);
}

std::string CSoundTable::Resolve(const std::string& programPath, const std::string& name, int blob,
                                 bool inContainer, bool besideProgram, std::string& tempPath) {
  if (!inContainer) {
    // The stored name is used as given, or passed through BesideProgram with the program path.
    const std::string file = besideProgram ? BesideProgram(programPath, name) : name;
    if (!file.empty() && FileExists(file)) return file;
    throw Exception("Cann't find " + file);
  }

  const std::string base = SafeFileName(name);
  const std::string folder = Container ? Container->ProjectFolder() : std::string();
  // An unusable name, or a container without a project folder, gives an empty result rather than a
  // throw.
  if (base.empty() || folder.empty()) return {};
  // The path is also kept in MusicTempPath or SoundTempPath, whichever one the caller passed.
  tempPath = folder + base;
  // The project folder is this run's own, so a file of that name was written by this run.
  if (FileExists(tempPath)) return tempPath;
  try {
    Container->SaveBlob(blob, tempPath);
  } catch (const Exception& error) {
    // A write error is logged rather than thrown, and the path is returned either way.
    ZLOG("get sound file data error : %s", error.what());
  }
  return tempPath;
}
