// zemra-pack: turns media files and a few settings into a screen saver, that is a copy of the
// runtime with the project appended to it:
//
//   runtime bytes | blob 0 | blob 1 | ... | database blob | F | D | project id
//
// Every blob record is a little-endian 32-bit length followed by the bytes; F and D are the
// absolute file offsets of the first blob record and of the database record; the project id is
// 38 ASCII characters ("{8-4-4-4-12 hex}") without a terminator. The database is a complete
// SQLite 3 file holding the tables the runtime reads (see Schema.h).
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pack {

// Every failure of the packer: bad input, a file that cannot be read or written, a project that
// does not fit the container's 32-bit offsets.
class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A cell value: NULL, integer, real or text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
// Column name -> value. Columns not given take the builder's default for that table.
using Row = std::vector<std::pair<std::string, Value>>;

struct Project {
  std::string projectId;                         // "{8-4-4-4-12 hex}"; a fresh random id when empty
  std::vector<std::vector<std::uint8_t>> blobs;  // the blob chain, in order
  Row project;                                   // overrides for the single `project` row
  // "setting", "media", "music", "runtimelib", "backimage", "accfile"; rows in table order.
  std::map<std::string, std::vector<Row>> tables;

  int AddBlob(std::vector<std::uint8_t> bytes);  // appends, returns the blob number
  int AddFile(const std::string& path);          // reads a file, appends it, returns its number
};

// A random (version 4) identifier in registry form: braces, upper-case hex, hyphens.
std::string NewProjectId();
// True when text has exactly the form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits).
bool IsProjectId(const std::string& text);

// The bytes of a complete SQLite 3 database with every table of the builder, the project's rows
// filled up with the builder's defaults. Throws PackError for an unknown table or column.
std::vector<std::uint8_t> BuildDatabase(const Project& project);

// Blob chain + database blob + 46-byte trailer, for appending to a runtime of runtimeSize bytes
// (F and D are absolute offsets). An empty projectId gets a fresh one for this call only. Throws
// PackError when the whole file would not fit 32-bit offsets.
std::vector<std::uint8_t> BuildContainer(const Project& project, std::uint64_t runtimeSize);

// Copies the runtime, appends the container and makes the result executable (0755). Writes a
// temporary file beside outPath and renames it, so a failed pack leaves no half-written file.
// An empty projectId gets a fresh one.
void WriteScreenSaver(const std::string& runtimePath, const Project& project, const std::string& outPath);

// The common case: a folder of pictures and videos, optionally a folder of music and one of
// sounds bound to single media.
struct FolderOptions {
  std::string picturesDir;                // required: pictures and videos, shown in name order
  std::string musicDir;                   // empty: no music
  // Empty: none. A sound named like a medium (the names without extension, ASCII case
  // ignored) plays while that medium is shown, which stays until the sound has ended.
  std::string soundsDir;
  std::string projectName = "Zemra show";
  int showInterval = 5;  // seconds
  std::string effects;   // effect index list such as "0;5;12;"; empty: all 161
  bool randomEffects = false;
  std::uint32_t background = 0x000000;  // solid background colour, 0x00BBGGRR
  bool titleFromFileName = false;       // title caption = file name without extension
  // The publisher's details for the settings dialog and the about box; empty: not shown.
  std::string bannerFile;              // the dialog's banner picture, stored in the container
  std::string author, website, email;  // the dialog's publisher page
  std::string description;             // the project description on that page
  std::string version, copyright;      // the about box
};

// Picture, video and music extensions FromFolders takes (lower case, without the dot); sounds
// take the music extensions.
const std::vector<std::string>& PictureExtensions();
const std::vector<std::string>& VideoExtensions();
const std::vector<std::string>& MusicExtensions();

// One `media` and one `setting` row per picture or video, in name order (ignoring ASCII case);
// one `music` row per bound sound (type 0, shortest names first) and then one playlist row per
// track (type 1); media blobs first, then the music's, then the sounds', then the banner's. The
// publisher's details fill their `project` columns and switch on the dialog parts that show
// them. Throws PackError when the folder holds no picture or video, two names differ only in
// case, the effect list is bad, a sound is named like no medium or like a track, the runtime's
// search by name would find another sound for a medium than its own, or the banner is missing
// or not a picture kind.
Project FromFolders(const FolderOptions& options);

// Checks an effect list ("0; 5;12" and the like) and returns it in stored form ("0;5;12;").
// Every entry must be an index 0..160; an empty list is an error.
std::string NormalizeEffectList(const std::string& text);

}  // namespace pack
