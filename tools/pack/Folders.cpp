// The common case: every picture of a folder in name order, optionally a folder of music.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "Pack.h"
#include "Schema.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool HasExtension(const fs::path& path, const std::vector<std::string>& extensions) {
  std::string ext = path.extension().string();
  if (ext.size() < 2) return false;
  ext = Lower(ext.substr(1));
  return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

// Files of one folder with one of the extensions, ordered by name without regard to ASCII case.
// The database compares names without case, so two names that differ only in case would be one
// medium to the runtime: that is refused rather than half shown.
std::vector<fs::path> ListFiles(const std::string& dir, const std::vector<std::string>& extensions,
                                const char* what) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec))
    throw PackError(std::string(what) + " folder \"" + dir + "\" does not exist");
  std::vector<fs::path> files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (it->is_regular_file(typeEc) && HasExtension(it->path(), extensions)) files.push_back(it->path());
  }
  if (ec) throw PackError("cannot list \"" + dir + "\": " + ec.message());
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    const std::string la = Lower(a.filename().string()), lb = Lower(b.filename().string());
    return la != lb ? la < lb : a.filename().string() < b.filename().string();
  });
  for (std::size_t i = 1; i < files.size(); ++i) {
    if (Lower(files[i - 1].filename().string()) == Lower(files[i].filename().string()))
      throw PackError("\"" + files[i - 1].filename().string() + "\" and \"" + files[i].filename().string() +
                      "\" differ only in letter case");
  }
  return files;
}

// SQL's LIKE as the runtime's database applies it: '%' any run, '_' any one character, ASCII
// letters without case. Both texts are lower case here.
bool Like(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern[0] == '%') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip)
      if (Like(pattern.substr(1), text.substr(skip))) return true;
    return false;
  }
  if (text.empty()) return false;
  if (pattern[0] != '_' && pattern[0] != text[0]) return false;
  return Like(pattern.substr(1), text.substr(1));
}

std::string Stem(const fs::path& path) { return Lower(path.stem().string()); }

struct BoundSound {
  fs::path path;
  std::size_t medium;  // index into the media list
};

// Pairs each sound with the medium of the same name without extension.
std::vector<BoundSound> BindSounds(const std::vector<fs::path>& sounds, const std::vector<fs::path>& media) {
  std::vector<BoundSound> bound;
  for (const fs::path& sound : sounds) {
    auto it =
        std::find_if(media.begin(), media.end(), [&](const fs::path& m) { return Stem(m) == Stem(sound); });
    if (it == media.end())
      throw PackError("sound \"" + sound.filename().string() + "\" is named like no picture or video");
    for (const BoundSound& other : bound)
      if (other.medium == static_cast<std::size_t>(it - media.begin()))
        throw PackError("\"" + other.path.filename().string() + "\" and \"" + sound.filename().string() +
                        "\" are both named like \"" + it->filename().string() + "\"");
    bound.push_back({sound, static_cast<std::size_t>(it - media.begin())});
  }
  // The runtime finds a medium's sound as the first row whose name contains the sound's name;
  // shorter names first keep a name from being found inside a longer one.
  std::stable_sort(bound.begin(), bound.end(), [](const BoundSound& a, const BoundSound& b) {
    return a.path.filename().string().size() < b.path.filename().string().size();
  });
  return bound;
}

// Each bound sound must be the first `music` row the runtime's search finds for it, and a
// track must not share its file name (both are written to one folder under their names).
void CheckSoundLookups(const std::vector<Row>& music, std::size_t soundRows) {
  auto nameOf = [](const Row& row) { return Lower(std::get<std::string>(row[0].second)); };
  for (std::size_t i = 0; i < soundRows; ++i) {
    const std::string key = nameOf(music[i]);
    for (std::size_t j = soundRows; j < music.size(); ++j)
      if (nameOf(music[j]) == key)
        throw PackError("\"" + key + "\" is both a sound and a music track; rename one");
    for (std::size_t j = 0; j < i; ++j)
      if (Like("%" + key + "%", nameOf(music[j])))
        throw PackError("the runtime would play \"" + nameOf(music[j]) + "\" for the sound \"" + key +
                        "\"; rename one of them");
  }
}

}  // namespace

const std::vector<std::string>& VideoExtensions() {
  static const std::vector<std::string> list = {"avi", "mpg", "mpeg", "mp4",  "m4v",
                                                "mov", "wmv", "mkv",  "webm", "ogv"};
  return list;
}

const std::vector<std::string>& PictureExtensions() {
  static const std::vector<std::string> list = {"jpg", "jpeg", "png", "bmp", "gif", "tif", "tiff", "tga",
                                                "pcx", "psd",  "ppm", "pgm", "pbm", "sgi", "rgb"};
  return list;
}

const std::vector<std::string>& MusicExtensions() {
  static const std::vector<std::string> list = {"mp3", "wav", "ogg",  "oga", "mid", "midi",
                                                "rmi", "wma", "flac", "m4a", "aac", "opus"};
  return list;
}

std::string NormalizeEffectList(const std::string& text) {
  std::string list;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string entry = Trim(text.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) continue;
    const bool digits = entry.size() <= 3 && std::all_of(entry.begin(), entry.end(), [](char c) {
                          return std::isdigit(static_cast<unsigned char>(c));
                        });
    if (!digits || std::stoi(entry) > 160)
      throw PackError("effect list \"" + text + "\": \"" + entry + "\" is not an effect index 0..160");
    list += std::to_string(std::stoi(entry)) + ";";
  }
  if (list.empty()) throw PackError("effect list \"" + text + "\" names no effect");
  return list;
}

namespace {

bool IsPictureFile(const fs::path& path) {
  std::string extension = path.extension().string();
  if (extension.empty()) return false;
  extension.erase(0, 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto& kinds = PictureExtensions();
  return std::find(kinds.begin(), kinds.end(), extension) != kinds.end();
}

// The banner and the publisher's texts, each with the switch that makes the dialog show it.
void AddPublisher(const FolderOptions& options, Project& project) {
  Row& row = project.project;
  if (!options.bannerFile.empty()) {
    const fs::path banner = options.bannerFile;
    // The runtime tells the picture's kind by the stored name's extension.
    if (!IsPictureFile(banner))
      throw PackError("banner \"" + options.bannerFile + "\" is not a picture (" +
                      banner.extension().string() + ")");
    const int blob = project.AddFile(banner.string());
    row.emplace_back("needpicture", std::int64_t{1});
    row.emplace_back("dialogpicture", banner.filename().string());
    row.emplace_back("banner", std::int64_t{blob});
  }
  const bool publisher = !options.author.empty() || !options.website.empty() || !options.email.empty() ||
                         !options.description.empty();
  if (publisher) row.emplace_back("needauthorinfo", std::int64_t{1});
  if (!options.author.empty()) row.emplace_back("authorname", options.author);
  if (!options.website.empty()) {
    row.emplace_back("authorwebsite", options.website);
    row.emplace_back("needauthorwebsite", std::int64_t{1});
  }
  if (!options.email.empty()) {
    row.emplace_back("authoremail", options.email);
    row.emplace_back("needauthoremail", std::int64_t{1});
  }
  if (!options.description.empty()) row.emplace_back("projectdesc", options.description);
  if (!options.version.empty()) row.emplace_back("version", options.version);
  if (!options.copyright.empty()) row.emplace_back("copyright", options.copyright);
}

}  // namespace

Project FromFolders(const FolderOptions& options) {
  if (options.background > 0xFFFFFF)
    throw PackError("background colour must be 0x00BBGGRR, at most 0xFFFFFF");
  const std::string effects = options.effects.empty() ? AllEffects() : NormalizeEffectList(options.effects);

  std::vector<std::string> shown = PictureExtensions();
  shown.insert(shown.end(), VideoExtensions().begin(), VideoExtensions().end());
  const auto pictures = ListFiles(options.picturesDir, shown, "pictures");
  if (pictures.empty()) throw PackError("no pictures or videos in \"" + options.picturesDir + "\"");
  std::vector<fs::path> tracks;
  if (!options.musicDir.empty()) tracks = ListFiles(options.musicDir, MusicExtensions(), "music");
  std::vector<BoundSound> sounds;
  if (!options.soundsDir.empty())
    sounds = BindSounds(ListFiles(options.soundsDir, MusicExtensions(), "sounds"), pictures);

  Project project;
  project.project = {{"projectname", options.projectName},
                     {"showinterval", std::int64_t{options.showInterval}},
                     {"hasimagemedia", std::int64_t{1}}};
  auto& media = project.tables["media"];
  auto& setting = project.tables["setting"];
  for (const fs::path& path : pictures) {
    const std::string name = path.filename().string();
    const int blob = project.AddFile(path.string());
    media.push_back({{"name", name}, {"media", std::int64_t{blob}}});
    const bool video = HasExtension(path, VideoExtensions());
    Row row = {{"filename", name},           {"mediatype", std::int64_t{video ? 2 : 0}},
               {"effect", effects},          {"RandomInEffect", std::int64_t{options.randomEffects ? 1 : 0}},
               {"bgsolid", std::int64_t{1}}, {"solidcolor", std::int64_t{options.background}}};
    if (options.titleFromFileName) {
      row.emplace_back("UsePictureTitle", std::int64_t{1});
      row.emplace_back("title", path.stem().string());
    }
    setting.push_back(std::move(row));
  }
  if (!tracks.empty() || !sounds.empty()) {
    // Sound rows first, so that a track's name cannot be found for a sound; the playlist still
    // addresses its n-th row as id n + 1, as the ids run 1, 2, 3 ...
    std::vector<Row> music(sounds.size());
    for (const fs::path& path : tracks) {
      const int blob = project.AddFile(path.string());
      music.push_back(
          {{"name", path.filename().string()}, {"type", std::int64_t{1}}, {"music", std::int64_t{blob}}});
    }
    for (std::size_t i = 0; i < sounds.size(); ++i) {
      const std::string name = sounds[i].path.filename().string();
      const int blob = project.AddFile(sounds[i].path.string());
      music[i] = {{"name", name}, {"type", std::int64_t{0}}, {"music", std::int64_t{blob}}};
      setting[sounds[i].medium].emplace_back("bindsound", name);
    }
    CheckSoundLookups(music, sounds.size());
    project.tables["music"] = std::move(music);
  }
  AddPublisher(options, project);
  return project;
}

}  // namespace pack
