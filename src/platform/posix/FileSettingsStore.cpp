// Settings keys as files: "Software\Lumbrek\Apps\{id}" lives in
// <root>/Software/Lumbrek/Apps/{id}.reg, one value per line, in a text form close to a
// registry export so a person can read it:
//
//   "data"=hex:05,00,00,00,...
//   "transition effects"=hex(2):30,3b,31,3b
//   "screenmode"=dword:00000000
//
// Binary and string values are kept as hex bytes, so they come back byte for byte.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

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

std::string Format(const SettingsValues& values) {
  std::string out = "; zemra settings\n";
  char hex[16];
  for (const auto& [name, value] : values) {
    out += Quote(name) + "=";
    if (value.type == ValueType::Dword && value.data.size() == 4) {
      std::uint32_t v = value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                        static_cast<std::uint32_t>(value.data[3]) << 24;
      std::snprintf(hex, sizeof hex, "%08x", v);
      out += std::string("dword:") + hex + "\n";
      continue;
    }
    out += value.type == ValueType::Binary
               ? "hex:"
               : "hex(" + std::to_string(static_cast<std::uint32_t>(value.type)) + "):";
    for (size_t i = 0; i < value.data.size(); ++i) {
      std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", value.data[i]);
      out += hex;
    }
    out += "\n";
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

// The text of the key file at `path`, or nullopt when it is not a regular file of ours to
// read: a link, a FIFO, a device or a folder counts as absent, and so does a file over the
// cap. Nothing here can block or read without end.
std::optional<std::string> ReadKeyFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> text;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) <= kMaxKeyFileSize) {
    std::string buffer(kMaxKeyFileSize + 1, '\0');
    size_t done = 0;
    ssize_t n = 1;
    while (done < buffer.size() && n > 0) {
      n = read(fd, buffer.data() + done, buffer.size() - done);
      if (n < 0 && errno == EINTR)
        n = 1;
      else if (n > 0)
        done += static_cast<size_t>(n);
    }
    // A read error, or a file that grew past the cap while we read, leaves it absent.
    if (n >= 0 && done <= kMaxKeyFileSize) text = buffer.substr(0, done);
  }
  close(fd);
  return text;
}

class FileSettingsStore : public SettingsStore {
 public:
  explicit FileSettingsStore(std::string root) : root_(std::move(root)) {}

  std::optional<SettingsValues> ReadKey(const std::string& key) override {
    std::string path = KeyFile(key);
    if (path.empty()) return std::nullopt;
    std::optional<std::string> text = ReadKeyFile(path);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    return Parse(in);
  }

  int WriteKey(const std::string& key, const SettingsValues& values) override {
    std::vector<std::string> parts = KeyParts(key);
    if (parts.empty()) return EINVAL;
    if (root_.empty()) return ENOENT;
    std::string folder = root_;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      folder += "/" + parts[i];
      if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    std::string path = folder + "/" + parts.back() + ".reg";

    SettingsValues merged = ReadKey(key).value_or(SettingsValues{});
    for (const auto& [name, value] : values) merged[name] = value;
    std::string text = Format(merged);

    // Write beside, then rename over: a crash leaves the old file or the new one.
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return errno;
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int error = errno;
        close(fd);
        unlink(temp.c_str());
        return error;
      }
      done += static_cast<size_t>(n);
    }
    int error = fsync(fd) == 0 ? 0 : errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) unlink(temp.c_str());
    return error;
  }

 private:
  std::string KeyFile(const std::string& key) const {
    std::vector<std::string> parts = KeyParts(key);
    // Without a home for the settings there are none: never a folder of the system's.
    if (parts.empty() || root_.empty()) return {};
    std::string path = root_;
    for (const std::string& part : parts) path += "/" + part;
    return path + ".reg";
  }

  std::string root_;
};

}  // namespace

std::unique_ptr<SettingsStore> CreateFileSettingsStore(const std::string& root) {
  return std::make_unique<FileSettingsStore>(root);
}

}  // namespace platform::posix
