// The common case: every picture of a folder in name order, optionally a folder of music.
#include <algorithm>
#include <cctype>
#include <filesystem>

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

}  // namespace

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

  const auto pictures = ListFiles(options.picturesDir, PictureExtensions(), "pictures");
  if (pictures.empty()) throw PackError("no pictures in \"" + options.picturesDir + "\"");
  std::vector<fs::path> tracks;
  if (!options.musicDir.empty()) tracks = ListFiles(options.musicDir, MusicExtensions(), "music");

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
    Row row = {{"filename", name},           {"mediatype", std::int64_t{0}},
               {"effect", effects},          {"RandomInEffect", std::int64_t{options.randomEffects ? 1 : 0}},
               {"bgsolid", std::int64_t{1}}, {"solidcolor", std::int64_t{options.background}}};
    if (options.titleFromFileName) {
      row.emplace_back("UsePictureTitle", std::int64_t{1});
      row.emplace_back("title", path.stem().string());
    }
    setting.push_back(std::move(row));
  }
  if (!tracks.empty()) {
    auto& music = project.tables["music"];
    for (const fs::path& path : tracks) {
      const int blob = project.AddFile(path.string());
      music.push_back(
          {{"name", path.filename().string()}, {"type", std::int64_t{1}}, {"music", std::int64_t{blob}}});
    }
  }
  AddPublisher(options, project);
  return project;
}

}  // namespace pack
