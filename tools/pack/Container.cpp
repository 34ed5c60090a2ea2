// The appended part of a screen saver and the file that carries it.
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>

#include "ContainerSink.h"
#include "Pack.h"

namespace pack {
namespace {

// The trailer is two 4-byte offsets followed by the 38-character project id that IsProjectId
// demands: 4 + 4 + 38 = 46.
constexpr std::uint64_t kTrailerSize = 46;
// The largest value a 32-bit field can hold; the whole file's size is compared against it.
constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

// Writes the low 32 bits least significant byte first, so 0x01020304 goes out as 04 03 02 01.
// Higher bits are dropped, which is why EmitContainer checks the total size before writing
// anything.
void PutU32(const Sink& sink, std::uint64_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 24)};
  sink(bytes, 4);
}

}  // namespace

// Reads errno when it is called, so it must be called right after the failing operation, before
// anything else can change errno.
std::string SysError(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\": " + std::strerror(errno);
}

// Streams the container, so a large project is not copied once more in memory.
void EmitContainer(const Project& project, std::uint64_t runtimeSize, const Sink& sink) {
  // An empty id gets a fresh random one. An id given by the project is checked exactly as written.
  const std::string id = project.projectId.empty() ? NewProjectId() : project.projectId;
  if (!IsProjectId(id))
    throw PackError("project id \"" + id + "\" is not of the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
  const std::vector<std::uint8_t> database = BuildDatabase(project);

  // The trailer's offsets and every length field are 32 bits wide; the whole file must fit them
  // or the runtime could not reach its end.
  std::uint64_t offset = runtimeSize;
  // The layout is the runtime, then each blob as a length and its bytes, then the database as a
  // length and its bytes, then the trailer. With runtimeSize 1000 and blobs of 10 and 20 bytes,
  // first = 1000 and dbOffset = 1000 + 14 + 24 = 1038.
  const std::uint64_t first = offset;
  for (const auto& blob : project.blobs) offset += 4 + blob.size();
  const std::uint64_t dbOffset = offset;
  // Continuing the example, a 500-byte database gives a total of 1038 + 4 + 500 + 46 = 1588.
  const std::uint64_t total = dbOffset + 4 + database.size() + kTrailerSize;
  // The check runs before the first call to sink, so a project that is too large sends the sink
  // nothing.
  if (total > kMaxOffset)
    throw PackError("the screen saver would be " + std::to_string(total) +
                    " bytes; the container's 32-bit offsets allow at most " +
                    std::to_string(kMaxOffset));

  for (const auto& blob : project.blobs) {
    PutU32(sink, blob.size());
    // An empty blob is written as its zero length alone.
    if (!blob.empty()) sink(blob.data(), blob.size());
  }
  PutU32(sink, database.size());
  sink(database.data(), database.size());
  // The trailer order is the offset of the first blob's length field, then the database's length
  // field, then the id text.
  PutU32(sink, first);
  PutU32(sink, dbOffset);
  sink(id.data(), id.size());
}

// Returns the blob's zero-based position, which stays valid because blobs are only ever appended.
int Project::AddBlob(std::vector<std::uint8_t> bytes) {
  blobs.push_back(std::move(bytes));
  return static_cast<int>(blobs.size() - 1);
}

int Project::AddFile(const std::string& path) {
  std::error_code ec;
  // This test comes before opening the file, so a folder or missing path gets its own message
  // rather than an errno text.
  if (!std::filesystem::is_regular_file(path, ec))
    throw PackError("\"" + path + "\" is not a readable file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError(SysError("cannot open", path));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  // Only bad() counts as failure, because reaching end-of-file is how the read normally stops.
  if (in.bad()) throw PackError(SysError("cannot read", path));
  return AddBlob(std::move(bytes));
}

std::string NewProjectId() {
  std::random_device device;
  std::array<std::uint8_t, 16> b;
  // Four 32-bit draws fill the 16 bytes.
  for (std::size_t i = 0; i < b.size(); i += 4) {
    std::uint32_t r = device();
    std::memcpy(&b[i], &r, 4);
  }
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4: random
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char* hex = "0123456789ABCDEF";
  std::string id = "{";
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Dashes go before bytes 4, 6, 8 and 10, which gives byte groups of 4, 2, 2, 2 and 6, or
    // 8-4-4-4-12 hex digits. With the braces that is 38 characters, so the result passes
    // IsProjectId.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += hex[b[i] >> 4];
    id += hex[b[i] & 0x0F];
  }
  id += '}';
  return id;
}

bool IsProjectId(const std::string& text) {
  // Positions 0 and 37 are the braces and 9, 14, 19 and 24 are dashes. Hex digits of either case
  // are accepted.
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

}  // namespace pack
