/*
 * Gathers small POSIX helpers: the program's path, a millisecond tick, private per-user folders, a
 * single-instance lock, and the user's home and config folders. PrivateBaseFolder picks a base
 * from the environment and passes it through EnsurePrivateFolder, which creates the folder or
 * checks the existing one. LockInFolder joins its folder and name directly, so the folder needs a
 * trailing '/', as PrivateBaseFolder returns it. ConfigHome builds on HomeFolder, which falls back
 * to the password database.
 */
#include "platform/posix/Posix.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::posix {

std::string ProgramPath() {
  char buffer[PATH_MAX];
  // readlink writes no terminator, so the string is built from the returned length n; a failure
  // (-1) or an empty result gives an empty path.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

std::uint32_t TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  std::uint64_t ms =
      static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  // CLOCK_BOOTTIME also counts time spent suspended; truncating to 32 bits wraps after 2^32 ms,
  // about 49.7 days.
  return static_cast<std::uint32_t>(ms);
}

namespace {

// Why a folder's status makes it unfit to hold our files; empty when it is fit.
const char* UnfitFolderReason(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != geteuid()) return "it belongs to another user";
  // 077 keeps only the group and other bits: mode 0755 leaves 055, so the folder is refused.
  if ((st.st_mode & 077) != 0) return "it is open to other users";
  return "";
}

bool Fail(std::string* reason, const std::string& text) {
  if (reason) *reason = text;
  return false;
}

}  // namespace

bool EnsurePrivateFolder(const std::string& path, std::string* reason) {
  if (path.empty()) return Fail(reason, "no folder is named");
  // EEXIST is accepted because whatever is already there is checked below rather than trusted.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return Fail(reason, std::strerror(errno));
  // lstat: a planted link to a folder of ours must not pass as ours.
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return Fail(reason, std::strerror(errno));
  const char* unfit = UnfitFolderReason(st);
  // A fit folder short-circuits to true; otherwise Fail stores the reason and returns false.
  return *unfit == '\0' || Fail(reason, unfit);
}

std::string PrivateBaseFolder(std::string* problem) {
  std::string base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    base = std::string(runtime) + "/zemra";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string root = (tmp && *tmp == '/') ? tmp : "/tmp";
    base = root + "/zemra-" + std::to_string(geteuid());
  }
  std::string reason;
  if (!EnsurePrivateFolder(base, &reason)) {
    if (problem) *problem = "\"" + base + "/\": " + reason;
    return {};
  }
  // The trailing slash lets callers append a file name directly.
  return base + "/";
}

namespace {

class FlockLock : public InstanceLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}
  ~FlockLock() override {
    // Closing the descriptor releases its flock; -1 marks a lock that was never taken.
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<InstanceLock> LockInFolder(const std::string& folder, const std::string& name,
                                           bool* alreadyExists) {
  *alreadyExists = false;
  std::string path = folder + name + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  // A failed open still yields a lock object, holding -1, with alreadyExists left false.
  if (fd < 0) return std::make_unique<FlockLock>(-1);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *alreadyExists = (errno == EWOULDBLOCK);
    close(fd);
    return std::make_unique<FlockLock>(-1);
  }
  return std::make_unique<FlockLock>(fd);
}

namespace {

// The home folder the password database gives this user; empty when it has none.
std::string HomeFromPasswordDatabase() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 4096);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the buffer is too small. From 4096 it doubles up to 1 MiB; an ERANGE at that
    // size falls through and returns empty.
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return {};
    return found->pw_dir;
  }
}

}  // namespace

std::string HomeFolder() {
  // A relative or empty HOME is ignored in favour of the database.
  if (const char* variable = std::getenv("HOME"); variable && *variable == '/') return variable;
  // Never a shared folder such as /tmp in its place: others could plant or read the settings.
  return HomeFromPasswordDatabase();
}

std::string ConfigHome() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') return config;
  const std::string home = HomeFolder();
  // No home gives an empty result, never a bare "/.config".
  return home.empty() ? std::string() : home + "/.config";
}

}  // namespace platform::posix
