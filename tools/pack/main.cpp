// zemra-pack: the command line over the packer library.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Pack.h"
#include "ProjectFile.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kHelp = R"(Usage:
  zemra-pack --project FILE -o OUT [--runtime PATH]
  zemra-pack --pictures DIR [--music DIR] [--sounds DIR] [--name TEXT] [--interval SECONDS]
             [--effects "0;5;"] [--random] [--titles] [--background 0xBBGGRR]
             [--id {GUID}] [--banner FILE] [--author TEXT] [--website URL]
             [--email TEXT] [--description TEXT] [--version TEXT] [--copyright TEXT]
             -o OUT [--runtime PATH]

Makes a screen saver: a copy of the runtime with the project appended, executable.

  --project FILE      a project file (format below)
  --pictures DIR      every picture and video of DIR, in name order (pictures: jpg jpeg png
                      bmp gif tif tiff tga pcx psd ppm pgm pbm sgi rgb; videos: avi mpg mpeg
                      mp4 m4v mov wmv mkv webm ogv)
  --media DIR         the same as --pictures
  --music DIR         every track of DIR as background music, in name order (mp3 wav ogg
                      mid midi wma ...)
  --sounds DIR        sounds bound to single media: a sound named like a picture or video
                      (without extensions, letter case ignored) plays while it is shown, and
                      the show moves on only once the sound has ended
  --name TEXT         project name (default "Zemra show")
  --interval SECONDS  seconds each picture stays (default 5)
  --effects LIST      transition effects, indices 0..160 separated by ';' (default: all)
  --random            pick the effects at random instead of in list order
  --titles            show each picture's file name, without extension, as its title
  --background COLOR  solid background colour 0x00BBGGRR (default 0x000000, black)
  --id GUID           fix the project identifier (default: a fresh one)
  --banner FILE       the settings dialog's banner picture (a picture kind as above)
  --author TEXT       the publisher's name, on the settings dialog's "Publisher" page
  --website URL       the publisher's web address (the page's link and "Visit website")
  --email TEXT        the publisher's e-mail address
  --description TEXT  the project's description on the "Publisher" page
  --version TEXT      the version the about box shows
  --copyright TEXT    the rights notice the about box shows
  -o, --output OUT    the screen saver to write (replaced as a whole, never half-written)
  --runtime PATH      the runtime to copy (default: "zemra" beside zemra-pack)
  -h, --help          this text

Project file format (INI-like; '#' starts a comment line):
  [container]                 at most once
  id = {GUID}                 fixed project identifier
  blob = @file:PATH           an extra blob no column names (may repeat)
  [project]                   at most once: the project row
  [setting] [media] [music] [runtimelib] [backimage] [accfile]
                              each header starts one more row of that table
  column = value              any column of the table, letter case ignored; an unknown or
                              repeated column is an error; columns left out take defaults
  Integers: 25, -1, 0xFFFFFF. Texts: bare (trimmed; a '#' opening the value or after a blank
  starts a comment) or "quoted" ('#' and '=' plain; escapes \" \\ \n \r \t).
  @file:PATH (or @file:"PATH") in an integer column appends the file as a blob and stores its
  number; PATH is relative to the project file; the same file twice is stored once.
  Example:
    [project]
    projectname = "Evening show"
    [media]
    name = dusk.jpg
    media = @file:pictures/dusk.jpg
    [setting]
    filename = dusk.jpg
    effect = 0;5;12;
)";

// Each valued flag is an optional so that "not given" differs from "given empty". ParseArguments
// uses this to reject repeats, and Run uses it to reject folder options alongside --project.
struct Options {
  std::optional<std::string> project, pictures, media, music, sounds, name, effects, background, id, output,
      runtime, interval, banner, author, website, email, description, version, copyright;
  bool random = false;
  bool titles = false;
  bool help = false;
};

// Throws rather than exiting, so main catches every usage error, prints it after the "zemra-pack:
// " prefix and returns 1. Being noreturn lets callers use it as a one-line guard.
[[noreturn]] void Usage(const std::string& message) {
  throw pack::PackError(message + " (see zemra-pack --help)");
}

// Checks only the shape of the command line (known flags, one value each, no repeats). The values
// themselves are checked later by Run and FromFolderOptions.
Options ParseArguments(int argc, char** argv) {
  Options o;
  // Maps each accepted spelling to the field it fills. "-o" and "--output" share a slot, so giving
  // both counts as giving the option twice.
  const std::vector<std::pair<std::string, std::optional<std::string>*>> valued = {
      {"--project", &o.project},       {"--pictures", &o.pictures},
      {"--media", &o.media},           {"--music", &o.music},
      {"--sounds", &o.sounds},         {"--name", &o.name},
      {"--interval", &o.interval},     {"--effects", &o.effects},
      {"--background", &o.background}, {"--id", &o.id},
      {"--output", &o.output},         {"-o", &o.output},
      {"--runtime", &o.runtime},       {"--banner", &o.banner},
      {"--author", &o.author},         {"--website", &o.website},
      {"--email", &o.email},           {"--description", &o.description},
      {"--version", &o.version},       {"--copyright", &o.copyright}};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      o.help = true;
      continue;
    }
    if (arg == "--random") {
      o.random = true;
      continue;
    }
    if (arg == "--titles") {
      o.titles = true;
      continue;
    }
    std::optional<std::string> inlineValue;
    // Only arguments starting with "--" are split at the first '='. For example,
    // "--name=Dusk=late" gives the flag "--name" and the value "Dusk=late". "-o=x" is not split
    // and is reported as unknown.
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
    }
    bool known = false;
    for (const auto& [name, slot] : valued) {
      if (arg != name) continue;
      known = true;
      // A repeat is an error even when both values are the same.
      if (slot->has_value()) Usage(name + " is given twice");
      if (inlineValue) {
        *slot = *inlineValue;
      } else {
        // The next argument is taken as the value whatever it looks like, so "--name --random"
        // sets the name to "--random".
        if (i + 1 >= argc) Usage(name + " needs a value");
        *slot = argv[++i];
      }
    }
    // Reports argv[i], the argument as typed, including any "=value" part cut off above.
    if (!known) Usage("unknown argument \"" + std::string(argv[i]) + "\"");
  }
  return o;
}

// Accepts decimal, or hex after a "0x"/"0X" prefix, and the whole text must be consumed. For
// example, "0xFFFFFF" gives 16777215. "0x" alone is parsed as decimal and fails at the 'x'. An
// empty text, trailing characters, a leading '+' or a value beyond int64 all end in Usage.
std::int64_t ParseNumber(const std::string& text, const char* what) {
  std::string_view s = text;
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size())
    Usage(std::string(what) + " \"" + text + "\" is not a number");
  return value;
}

// Resolves the running executable through the /proc/self/exe link and swaps its file name for
// "zemra". For example, /opt/z/zemra-pack gives /opt/z/zemra. Where the link cannot be read, the
// user must pass --runtime.
std::string DefaultRuntime() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw pack::PackError("cannot find zemra-pack's own folder; give --runtime");
  return (self.parent_path() / "zemra").string();
}

// Requires o.pictures to be set, which Run guarantees before calling. Only options that were given
// overwrite the FolderOptions defaults.
pack::Project FromFolderOptions(const Options& o) {
  pack::FolderOptions f;
  f.picturesDir = *o.pictures;
  if (o.music) f.musicDir = *o.music;
  if (o.sounds) f.soundsDir = *o.sounds;
  if (o.name) f.projectName = *o.name;
  if (o.interval) {
    const std::int64_t seconds = ParseNumber(*o.interval, "--interval");
    // 86400 seconds is one day; 0 is accepted.
    if (seconds < 0 || seconds > 86400) Usage("--interval must be 0..86400 seconds");
    f.showInterval = static_cast<int>(seconds);
  }
  if (o.effects) f.effects = *o.effects;
  f.randomEffects = o.random;
  f.titleFromFileName = o.titles;
  if (o.background) {
    const std::int64_t colour = ParseNumber(*o.background, "--background");
    // The upper bound keeps the top byte of the 0x00BBGGRR value zero.
    if (colour < 0 || colour > 0xFFFFFF) Usage("--background must be 0x000000..0xFFFFFF (0x00BBGGRR)");
    f.background = static_cast<std::uint32_t>(colour);
  }
  if (o.banner) f.bannerFile = *o.banner;
  if (o.author) f.author = *o.author;
  if (o.website) f.website = *o.website;
  if (o.email) f.email = *o.email;
  if (o.description) f.description = *o.description;
  if (o.version) f.version = *o.version;
  if (o.copyright) f.copyright = *o.copyright;
  pack::Project project = pack::FromFolders(f);
  // Applied after FromFolders, so a given --id replaces whatever identifier it produced.
  if (o.id) project.projectId = *o.id;
  return project;
}

// Uses find on the const project, so a table that is absent counts as zero rows.
std::size_t RowCount(const pack::Project& p, const char* table) {
  auto it = p.tables.find(table);
  return it == p.tables.end() ? 0 : it->second.size();
}

// Validates in a fixed order: argument shape, --media folding, help, source choice, output, then
// option conflicts. Only after that does it build the project, fix its id, locate the runtime and
// write the file.
int Run(int argc, char** argv) {
  Options o = ParseArguments(argc, argv);
  // --media is folded into pictures before the help check, so giving both --media and --pictures
  // is an error even together with --help.
  if (o.media) {
    if (o.pictures) Usage("give either --pictures or --media");
    o.pictures = o.media;
  }
  if (o.help) {
    std::cout << kHelp;
    return 0;
  }
  // Exactly one source is required: the check fails when both or neither of --project and
  // --pictures are present.
  if (o.project.has_value() == o.pictures.has_value()) Usage("give either --project or --pictures (--media)");
  if (!o.output) Usage("-o OUT is missing");
  // Folder-only options are refused with a project file. -o and --runtime are allowed with either
  // source.
  if (o.project && (o.music || o.sounds || o.name || o.interval || o.effects || o.background || o.id ||
                    o.random || o.titles || o.banner || o.author || o.website || o.email ||
                    o.description || o.version || o.copyright))
    Usage(
        "--music, --sounds, --name, --interval, --effects, --random, --titles, --background, --id and "
        "the publisher's details go with --pictures; a project file sets these itself");

  pack::Project project = o.project ? pack::LoadProjectFile(*o.project) : FromFolderOptions(o);
  // An empty id becomes a fresh one. Every id is then checked against the GUID form, whether it
  // came from the project file, --id or NewProjectId.
  if (project.projectId.empty()) project.projectId = pack::NewProjectId();
  if (!pack::IsProjectId(project.projectId))
    Usage("project id \"" + project.projectId +
          "\" is not of the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");

  const std::string runtime = o.runtime ? *o.runtime : DefaultRuntime();
  // Existence is checked here only for the default path. An explicit --runtime is left for
  // WriteScreenSaver to fail on.
  if (!o.runtime && !fs::exists(runtime))
    Usage("no runtime at \"" + runtime + "\" beside zemra-pack; give --runtime PATH");
  pack::WriteScreenSaver(runtime, project, *o.output);

  // Uses the error_code overload so that a failed size query cannot throw after the file has been
  // written. In that case std::filesystem reports the size as static_cast<std::uintmax_t>(-1).
  std::error_code ec;
  const auto size = fs::file_size(*o.output, ec);
  std::cout << "zemra-pack: wrote " << *o.output << " (" << size << " bytes, " << project.blobs.size()
            << " blobs, " << RowCount(project, "setting") << " media, " << RowCount(project, "music")
            << " music rows, project " << project.projectId << ")\n";
  return 0;
}

}  // namespace

// Any std::exception escaping Run, usage errors included, becomes one line on stderr and exit
// status 1.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "zemra-pack: " << e.what() << "\n";
    return 1;
  }
}
