// The appended part of a screen saver and the file that carries it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>

#include "Pack.h"

namespace pack {
namespace {

constexpr std::uint64_t kTrailerSize = 46;
constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

using Sink = std::function<void(const void* data, std::size_t size)>;

void PutU32(const Sink& sink, std::uint64_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 24)};
  sink(bytes, 4);
}

std::string SysError(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\": " + std::strerror(errno);
}

// Streams the container, so a large project is not copied once more in memory.
void EmitContainer(const Project& project, std::uint64_t runtimeSize, const Sink& sink) {
  const std::string id = project.projectId.empty() ? NewProjectId() : project.projectId;
  if (!IsProjectId(id))
    throw PackError("project id \"" + id + "\" is not of the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
  const std::vector<std::uint8_t> database = BuildDatabase(project);

  // The trailer's offsets and every length field are 32 bits wide; the whole file must fit them
  // or the runtime could not reach its end.
  std::uint64_t offset = runtimeSize;
  const std::uint64_t first = offset;
  for (const auto& blob : project.blobs) offset += 4 + blob.size();
  const std::uint64_t dbOffset = offset;
  const std::uint64_t total = dbOffset + 4 + database.size() + kTrailerSize;
  if (total > kMaxOffset)
    throw PackError("the screen saver would be " + std::to_string(total) +
                    " bytes; the container's 32-bit offsets allow at most " +
                    std::to_string(kMaxOffset));

  for (const auto& blob : project.blobs) {
    PutU32(sink, blob.size());
    if (!blob.empty()) sink(blob.data(), blob.size());
  }
  PutU32(sink, database.size());
  sink(database.data(), database.size());
  PutU32(sink, first);
  PutU32(sink, dbOffset);
  sink(id.data(), id.size());
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int Close() {
    int rc = 0;
    if (fd_ >= 0) rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

void WriteAll(int fd, const void* data, std::size_t size, const std::string& path) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw PackError(SysError("cannot write", path));
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Copies the runtime and returns how many bytes it had; a runtime that changes while we copy it
// is an error rather than a silently wrong offset.
std::uint64_t CopyRuntime(const std::string& runtimePath, int out, const std::string& tempPath) {
  Fd in(::open(runtimePath.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) throw PackError(SysError("cannot open runtime", runtimePath));
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) throw PackError(SysError("cannot stat runtime", runtimePath));
  if (!S_ISREG(st.st_mode)) throw PackError("runtime \"" + runtimePath + "\" is not a regular file");
  std::array<std::uint8_t, 65536> buffer;
  std::uint64_t copied = 0;
  for (;;) {
    ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw PackError(SysError("cannot read runtime", runtimePath));
    }
    if (n == 0) break;
    WriteAll(out, buffer.data(), static_cast<std::size_t>(n), tempPath);
    copied += static_cast<std::uint64_t>(n);
  }
  if (copied != static_cast<std::uint64_t>(st.st_size))
    throw PackError("runtime \"" + runtimePath + "\" changed while it was being copied");
  return copied;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

int Project::AddBlob(std::vector<std::uint8_t> bytes) {
  blobs.push_back(std::move(bytes));
  return static_cast<int>(blobs.size() - 1);
}

int Project::AddFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw PackError("\"" + path + "\" is not a readable file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError(SysError("cannot open", path));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) throw PackError(SysError("cannot read", path));
  return AddBlob(std::move(bytes));
}

std::string NewProjectId() {
  std::random_device device;
  std::array<std::uint8_t, 16> b;
  for (std::size_t i = 0; i < b.size(); i += 4) {
    std::uint32_t r = device();
    std::memcpy(&b[i], &r, 4);
  }
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4: random
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char* hex = "0123456789ABCDEF";
  std::string id = "{";
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += hex[b[i] >> 4];
    id += hex[b[i] & 0x0F];
  }
  id += '}';
  return id;
}

bool IsProjectId(const std::string& text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    const char c = text[i];
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (c != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

std::vector<std::uint8_t> BuildContainer(const Project& project, std::uint64_t runtimeSize) {
  std::vector<std::uint8_t> out;
  EmitContainer(project, runtimeSize, [&out](const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), p, p + size);
  });
  return out;
}

void WriteScreenSaver(const std::string& runtimePath, const Project& project,
                      const std::string& outPath) {
  if (SameFile(runtimePath, outPath))
    throw PackError("the output \"" + outPath + "\" is the runtime itself");

  std::string temp = outPath + ".XXXXXX";
  Fd out(::mkstemp(temp.data()));
  if (out.get() < 0) throw PackError(SysError("cannot create a file beside", outPath));
  try {
    const std::uint64_t runtimeSize = CopyRuntime(runtimePath, out.get(), temp);
    EmitContainer(project, runtimeSize, [&](const void* data, std::size_t size) {
      WriteAll(out.get(), data, size, temp);
    });
    if (::fchmod(out.get(), 0755) != 0) throw PackError(SysError("cannot make executable", temp));
    if (::fsync(out.get()) != 0) throw PackError(SysError("cannot write", temp));
    if (out.Close() != 0) throw PackError(SysError("cannot write", temp));
    if (::rename(temp.c_str(), outPath.c_str()) != 0)
      throw PackError(SysError("cannot rename \"" + temp + "\" to", outPath));
  } catch (...) {
    out.Close();
    ::unlink(temp.c_str());
    throw;
  }
}

}  // namespace pack
