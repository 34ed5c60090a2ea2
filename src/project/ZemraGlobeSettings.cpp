#include "project/ZemraGlobeSettings.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "app/FileLog.h"
#include "platform/Exception.h"
#include "platform/Services.h"
#include "project/Media.h"
#include "project/SQLiteDB.h"
#include "project/ScrFile.h"

void CZemraGlobeSettings::Attach(TSQLiteDB* database, TScrFile* container) {
  Database = database;
  Container = container;
}

void CZemraGlobeSettings::Load() {
  auto query = Database->Query("%s", "select * from project");
  if (!query || query->Eof) return;
  const TSQLiteQuery& q = *query;
  ver = q.GetInt("ver");
  projecttype = q.GetInt("projecttype");
  autofitscreen = q.GetBool("autofitscreen");
  imgformat = q.GetInt("imgformat");
  bfloataroundscreen = q.GetBool("bfloataroundscreen");
  brandomshow = q.GetBool("brandomshow");
  showinterval = q.GetInt("showinterval");
  brepeat = q.GetBool("brepeat");
  playinterval = q.GetInt("playinterval");
  brandomplay = q.GetBool("brandomplay");
  needpicture = q.GetBool("needpicture");
  needauthorinfo = q.GetBool("needauthorinfo");
  needauthorwebsite = q.GetBool("needauthorwebsite");
  needauthoremail = q.GetBool("needauthoremail");
  needaboutinfo = q.GetBool("needaboutinfo");
  bneeddesc = q.GetBool("bneeddesc");
  bincludepicturefile = q.GetBool("bincludepicturefile");
  bincludemusicfile = q.GetBool("bincludemusicfile");
  transitionmode = q.GetInt("transitionmode");
  imageshowsize = q.GetInt("imageshowsize");
  lookcurrentpath = q.GetBool("lookcurrentpath");
  hasimagemedia = q.GetBool("hasimagemedia");
  appname = q.GetString("appname");
  homesite = q.GetString("homesite");
  projectname = q.GetString("projectname");
  dialogpicture = q.GetString("dialogpicture");
  authorname = q.GetString("authorname");
  authorwebsite = q.GetString("authorwebsite");
  authoremail = q.GetString("authoremail");
  aboutpicture = q.GetString("aboutpicture");
  version = q.GetString("version");
  copyright = q.GetString("copyright");
  description = q.GetString("description");
  projectdesc = q.GetString("projectdesc");
  banner = q.GetInt("banner");
}

bool CZemraGlobeSettings::LoadBanner(std::vector<std::uint8_t>& stream) const {
  return Container && Container->GetBlob(banner, stream);
}

namespace {

// Names come from the data: only the last path part may name a file, so nothing lands
// outside the project folder.
std::string SafeFileName(const std::string& name) {
  std::string base = FileNamePart(name);
  if (base == "." || base == ".." || base.find('\0') != std::string::npos) return {};
  return base;
}

// Files of the runtime itself in the project folder, and the database's companions. ASCII
// case is ignored, as file systems that ignore it would.
bool IsRuntimeFile(const std::string& name) {
  static const char* const kOwn[] = {"setting.tmp", "setting.tmp-journal", "setting.tmp-wal",
                                     "setting.tmp-shm", "zemradsk.bmp"};
  const std::string lower = LowerAscii(name);
  return std::any_of(std::begin(kOwn), std::end(kOwn), [&](const char* own) { return lower == own; });
}

struct RuntimeLibrary {
  std::string name;
  int blob;
};

// The rows to write, in table order, each name once with the blob of its last row. Empty
// with `stopped` set when keepGoing asked to stop.
std::vector<RuntimeLibrary> ListRuntimeLibraries(TSQLiteQuery& query, const KeepGoing& keepGoing,
                                                 bool& stopped) {
  std::vector<RuntimeLibrary> list;
  std::unordered_map<std::string, std::size_t> byName;
  for (std::size_t row = 0; !query.Eof; query.Next(), ++row) {
    if (row % 1024 == 1023 && keepGoing && !keepGoing()) {
      stopped = true;
      return {};
    }
    const std::string stored = query.GetString("name");
    const int blob = query.GetInt("libs");
    const std::string name = SafeFileName(stored);
    if (blob < 0 || name.empty()) continue;
    if (IsRuntimeFile(name)) {
      ZLOG("runtime library %s not written: the runtime's own file has that name", stored.c_str());
      continue;
    }
    auto [it, added] = byName.emplace(name, list.size());
    if (added) {
      list.push_back({name, blob});
    } else {
      list[it->second].blob = blob;
    }
  }
  return list;
}

}  // namespace

bool ExtractRuntimeLibraries(TSQLiteDB& database, const TScrFile& container, const KeepGoing& keepGoing) {
  const std::string& folder = container.ProjectFolder();
  auto query = database.Query("%s", "select * from runtimelib");
  if (!query || folder.empty()) return true;
  bool stopped = false;
  const std::vector<RuntimeLibrary> libraries = ListRuntimeLibraries(*query, keepGoing, stopped);
  query.reset();
  if (stopped) return false;

  // Rows may name one blob many times: what the start-up writes stays within what the
  // container holds.
  std::uint64_t budget = container.FileSize();
  for (const RuntimeLibrary& library : libraries) {
    const std::uint64_t size = container.BlobSize(library.blob);
    if (size > budget) {
      ZLOG("runtime library %s not written: the libraries would outgrow the container", library.name.c_str());
      continue;
    }
    try {
      if (!container.SaveBlob(library.blob, folder + library.name, keepGoing)) return false;
      budget -= size;
    } catch (const Exception& error) {
      // Nothing in the runtime loads these files, so the show goes on without it.
      ZLOG("runtime library %s not written: %s", library.name.c_str(), error.what());
    }
  }
  return true;
}
