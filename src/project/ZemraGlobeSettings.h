#pragma once
// The project's global settings: the one row of the `project` table, read once at start-up.

#include <cstdint>
#include <string>
#include <vector>

#include "project/ScrFile.h"

class TSQLiteDB;

class CZemraGlobeSettings {
 public:
  void Attach(TSQLiteDB* database, TScrFile* container);
  // Reads the first row of `project`; a missing row keeps the initial values, a missing
  // column throws.
  void Load();
  void SetProgramPath(const std::string& path) { ProgramPath = path; }
  // The dialog banner blob; false when `banner` names no blob.
  bool LoadBanner(std::vector<std::uint8_t>& stream) const;

  TSQLiteDB* Database = nullptr;
  TScrFile* Container = nullptr;
  std::string ProgramPath;

  int ver = 0;
  int projecttype = 0;
  bool autofitscreen = false;
  int imgformat = 0;
  bool bfloataroundscreen = false;
  bool brandomshow = false;
  int showinterval = 0;
  bool brepeat = false;
  int playinterval = 0;
  bool brandomplay = false;
  bool needpicture = false;
  bool needauthorinfo = false;
  bool needauthorwebsite = false;
  bool needauthoremail = false;
  bool needaboutinfo = false;
  bool bneeddesc = false;
  bool bincludepicturefile = false;
  bool bincludemusicfile = false;
  int transitionmode = 0;
  int imageshowsize = 0;
  bool lookcurrentpath = false;
  bool hasimagemedia = false;
  std::string appname;
  std::string homesite;
  std::string projectname;
  std::string dialogpicture;
  std::string authorname;
  std::string authorwebsite;
  std::string authoremail;
  std::string aboutpicture;
  std::string version;
  std::string copyright;
  std::string description;
  std::string projectdesc;
  int banner = 0;
};

// Writes each `runtimelib` row's blob into the project folder under its name, streaming it
// in pieces. A name written by several rows is written once, with the last row's blob; names
// of the runtime's own files are not written; all files together stay within the size of
// the container file. A file that cannot be written is logged and left out. `keepGoing`
// is asked between pieces and rows: false from it ends the extraction at once (the partial
// file removed) and the result is false.
bool ExtractRuntimeLibraries(TSQLiteDB& database, const TScrFile& container, const KeepGoing& keepGoing = {});
