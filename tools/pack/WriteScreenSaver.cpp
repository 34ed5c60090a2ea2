// Writing a screen saver file: the runtime copied, the container appended, made executable and
// put in place atomically. POSIX only: the packer runs on Linux, also for Windows runtimes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>

#include "ContainerSink.h"
#include "Pack.h"

namespace pack {
namespace {

// Owns one POSIX descriptor and closes it when destroyed; copying is disabled so it is closed only
// once.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Returns close's result so writers can detect late write errors. Resetting to -1 makes a second
  // call, or the destructor, a no-op returning 0.
  int Close() {
    int rc = 0;
    if (fd_ >= 0) rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// write may store fewer bytes than asked, so the loop advances until everything is written,
// retrying calls interrupted by a signal.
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
  // st_size is taken before copying, so any growth or shrinkage during the copy shows up as a
  // mismatch.
  if (copied != static_cast<std::uint64_t>(st.st_size))
    throw PackError("runtime \"" + runtimePath + "\" changed while it was being copied");
  return copied;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // With the error_code overload, a failure such as a not-yet-existing output returns false, so a
  // fresh output path passes.
  return std::filesystem::equivalent(a, b, ec);
}
}  // namespace

void WriteScreenSaver(const std::string& runtimePath, const Project& project,
                      const std::string& outPath) {
  if (SameFile(runtimePath, outPath))
    throw PackError("the output \"" + outPath + "\" is the runtime itself");

  // mkstemp replaces the six X's in place, so temp then names the real file. Placing it beside
  // outPath keeps the later rename on one filesystem.
  std::string temp = outPath + ".XXXXXX";
  Fd out(::mkstemp(temp.data()));
  if (out.get() < 0) throw PackError(SysError("cannot create a file beside", outPath));
  try {
    const std::uint64_t runtimeSize = CopyRuntime(runtimePath, out.get(), temp);
    EmitContainer(project, runtimeSize, [&](const void* data, std::size_t size) {
      WriteAll(out.get(), data, size, temp);
    });
    if (::fchmod(out.get(), 0755) != 0) throw PackError(SysError("cannot make executable", temp));
    // fsync runs before rename so the data is on disk before the output name points at it.
    if (::fsync(out.get()) != 0) throw PackError(SysError("cannot write", temp));
    // The close result is checked because a write error may only be reported at close.
    if (out.Close() != 0) throw PackError(SysError("cannot write", temp));
    if (::rename(temp.c_str(), outPath.c_str()) != 0)
      throw PackError(SysError("cannot rename \"" + temp + "\" to", outPath));
  } catch (...) {
    // On any failure the descriptor is closed and the temporary file removed, then the original
    // exception is rethrown, so outPath is never replaced by a partial file.
    out.Close();
    ::unlink(temp.c_str());
    throw;
  }
}

}  // namespace pack
