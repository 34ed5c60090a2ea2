// Settings keys as files: "Software\Lumbrek\Apps\{id}" lives in
// <root>/Software/Lumbrek/Apps/{id}.reg, one value per line, in a text form close to a
// registry export so a person can read it:
//
//   "data"=hex:05,00,00,00,...
//   "transition effects"=hex(2):30,3b,31,3b
//   "screenmode"=dword:00000000
//
// Binary and string values are kept as hex bytes, so they come back byte for byte. A write
// changes only the lines of the values it sets: comments, other values and lines we cannot
// read stay as a person or another program left them.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "platform/posix/Posix.h"

namespace platform::posix {

namespace {

// Splits a key path into folder names; empty when a part could name a place outside the root.
std::vector<std::string> KeyParts(const std::string& key) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i <= key.size(); ++i) {
    if (i == key.size() || key[i] == '\\') {
      if (part.empty() || part == "." || part == "..") return {};
      parts.push_back(part);
      part.clear();
    } else if (key[i] == '/' || key[i] == '\0') {
      return {};
    } else {
      part += key[i];
    }
  }
  return parts;
}

std::string Quote(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool Unquote(const std::string& line, size_t* pos, std::string* name) {
  if (line.empty() || line[0] != '"') return false;
  size_t i = 1;
  for (; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    *name += line[i];
  }
  if (i >= line.size()) return false;
  *pos = i + 1;
  return true;
}

// One value as its line of the file, with the line end.
std::string FormatLine(const std::string& name, const SettingsValue& value) {
  std::string out = Quote(name) + "=";
  char hex[16];
  if (value.type == ValueType::Dword && value.data.size() == 4) {
    std::uint32_t v = value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                      static_cast<std::uint32_t>(value.data[3]) << 24;
    std::snprintf(hex, sizeof hex, "%08x", v);
    return out + "dword:" + hex + "\n";
  }
  out += value.type == ValueType::Binary
             ? "hex:"
             : "hex(" + std::to_string(static_cast<std::uint32_t>(value.type)) + "):";
  for (size_t i = 0; i < value.data.size(); ++i) {
    std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", value.data[i]);
    out += hex;
  }
  return out + "\n";
}

// The value name a line sets, or nullopt for a comment or a line that names none.
std::optional<std::string> LineName(const std::string& line) {
  std::string name;
  size_t pos = 0;
  if (!Unquote(line, &pos, &name) || pos >= line.size() || line[pos] != '=') return std::nullopt;
  return name;
}

// `old` with `values` set: a value's first line is replaced where it stands and its later
// duplicates go; new values come at the end. Every other line, comments and lines this store
// cannot read included, stays as it was.
std::string Merge(const std::string& old, const SettingsValues& values) {
  std::string out = old.empty() ? "; zemra settings\n" : "";
  std::set<std::string> written;
  size_t start = 0;
  while (start < old.size()) {
    size_t end = old.find('\n', start);
    end = end == std::string::npos ? old.size() : end + 1;
    const std::string line = old.substr(start, end - start);
    start = end;
    std::optional<std::string> name = LineName(line);
    auto it = name ? values.find(*name) : values.end();
    if (it == values.end()) {
      out += line;
      if (out.back() != '\n') out += '\n';
    } else if (written.insert(*name).second) {
      out += FormatLine(it->first, it->second);
    }
  }
  for (const auto& [name, value] : values) {
    if (!written.count(name)) out += FormatLine(name, value);
  }
  return out;
}

bool ParseHexBytes(const std::string& text, std::vector<std::uint8_t>* bytes) {
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    char* end = nullptr;
    unsigned long v = std::strtoul(item.c_str(), &end, 16);
    if (*end != '\0' || v > 0xff) return false;
    bytes->push_back(static_cast<std::uint8_t>(v));
  }
  return true;
}

SettingsValues Parse(std::istream& in) {
  SettingsValues values;
  std::string line;
  while (std::getline(in, line)) {
    std::string name;
    size_t pos = 0;
    if (!Unquote(line, &pos, &name) || pos >= line.size() || line[pos] != '=') continue;
    std::string rest = line.substr(pos + 1);
    SettingsValue value;
    if (rest.rfind("dword:", 0) == 0) {
      char* end = nullptr;
      std::uint32_t v = static_cast<std::uint32_t>(std::strtoul(rest.c_str() + 6, &end, 16));
      value.type = ValueType::Dword;
      value.data = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                    static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    } else if (rest.rfind("hex:", 0) == 0) {
      value.type = ValueType::Binary;
      if (!ParseHexBytes(rest.substr(4), &value.data)) continue;
    } else if (rest.rfind("hex(", 0) == 0) {
      size_t close = rest.find("):");
      if (close == std::string::npos) continue;
      value.type = static_cast<ValueType>(std::strtoul(rest.c_str() + 4, nullptr, 10));
      if (!ParseHexBytes(rest.substr(close + 2), &value.data)) continue;
    } else {
      continue;
    }
    values[name] = std::move(value);
  }
  return values;
}

// A key file holds a 72-byte record, an effect list of a few hundred bytes and a number;
// written out as hex that stays well under this.
constexpr std::size_t kMaxKeyFileSize = 64 * 1024;

// An open folder, closed with the object; -1 when it could not be opened.
class Folder {
 public:
  explicit Folder(int fd) : fd_(fd) {}
  Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Folder& operator=(Folder&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Folder() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

class FileSettingsStore : public SettingsStore {
 public:
  explicit FileSettingsStore(std::string root) : root_(std::move(root)) {}

  std::optional<SettingsValues> ReadKey(const std::string& key) override {
    std::vector<std::string> parts = KeyParts(key);
    int error = 0;
    Folder folder = OpenKeyFolder(parts, false, &error);
    if (folder.fd() < 0) return std::nullopt;
    std::optional<std::string> text = ReadSmallFileAt(folder.fd(), parts.back() + ".reg", kMaxKeyFileSize);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    return Parse(in);
  }

  int WriteKey(const std::string& key, const SettingsValues& values) override {
    std::vector<std::string> parts = KeyParts(key);
    if (parts.empty()) return EINVAL;
    if (root_.empty()) return ENOENT;
    int error = 0;
    Folder folder = OpenKeyFolder(parts, true, &error);
    if (folder.fd() < 0) return error;
    // A link in the file's place counts as no file: it is replaced, and nothing of whatever
    // it points to finds its way into our file.
    const std::string name = parts.back() + ".reg";
    int readError = 0;
    std::optional<std::string> old = ReadSmallFileAt(folder.fd(), name, kMaxKeyFileSize, &readError);
    // Anything else we cannot read whole (too large, not a plain file) is kept, not lost.
    if (!old && readError != ENOENT && readError != ELOOP) return readError;
    const std::string text = Merge(old.value_or(std::string()), values);
    // A file that reads would not take back is not written: the old one stays readable.
    if (text.size() > kMaxKeyFileSize) return EFBIG;
    return ReplaceFileAt(folder.fd(), name, text, 0600);
  }

 private:
  // The folder that holds the key's file, made when `create` is set. The root is the user's
  // choice and may be a link; below it no link is followed, so a planted one cannot send the
  // file elsewhere.
  Folder OpenKeyFolder(const std::vector<std::string>& parts, bool create, int* error) const {
    // Without a home for the settings there are none: never a folder of the system's.
    if (parts.empty() || root_.empty()) return Folder(-1);
    if (create && mkdir(root_.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = errno;
      return Folder(-1);
    }
    Folder folder(open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (size_t i = 0; folder.fd() >= 0 && i + 1 < parts.size(); ++i) {
      if (create && mkdirat(folder.fd(), parts[i].c_str(), 0700) != 0 && errno != EEXIST) {
        *error = errno;
        return Folder(-1);
      }
      folder = Folder(openat(folder.fd(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (folder.fd() < 0) *error = errno;
    return folder;
  }

  std::string root_;
};

}  // namespace

std::unique_ptr<SettingsStore> CreateFileSettingsStore(const std::string& root) {
  return std::make_unique<FileSettingsStore>(root);
}

}  // namespace platform::posix
