#include "project/ZemraGlobeSettings.h"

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

}  // namespace

void ExtractRuntimeLibraries(TSQLiteDB& database, const TScrFile& container) {
  std::string folder = container.ProjectFolder();
  auto query = database.Query("%s", "select * from runtimelib");
  if (!query || folder.empty()) return;
  platform::FileSystem& files = *platform::Current().files;
  while (!query->Eof) {
    std::string name = SafeFileName(query->GetString("name"));
    int blob = query->GetInt("libs");
    if (blob >= 0 && !name.empty()) {
      std::vector<std::uint8_t> stream;
      container.GetBlob(blob, stream);
      files.WriteFile(folder + name, stream);
    }
    query->Next();
  }
}
