#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/Exception.h"
#include "platform/posix/Posix.h"

namespace platform::posix {

namespace {

// Deletes every non-folder entry directly inside the open folder `dirFd`. unlinkat on a
// link removes the link itself, never its target.
void RemoveEntries(int dirFd) {
  int walkFd = dup(dirFd);
  if (walkFd < 0) return;
  DIR* dir = fdopendir(walkFd);
  if (!dir) {
    close(walkFd);
    return;
  }
  rewinddir(dir);
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat st {};
    if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) continue;
    unlinkat(dirFd, entry->d_name, 0);
  }
  closedir(dir);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class PosixFileSystem : public FileSystem {
 public:
  ~PosixFileSystem() override {
    for (auto& [path, fd] : held_) close(fd);
  }

  bool EnterFolder(const std::string& path) override {
    std::lock_guard guard(mutex_);
    if (held_.count(path)) return true;
    // A run that ends removes the folder under its exclusive lock; if that happened while
    // we waited, the folder we hold is gone and we make it again.
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!EnsurePrivateFolder(path)) return false;
      int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return false;
      struct stat held {}, now {};
      if (fstat(fd, &held) != 0 || held.st_uid != geteuid() || (held.st_mode & 077) != 0) {
        close(fd);
        return false;
      }
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        RemoveEntries(fd);  // nobody else lives in it: what is there is stale
        flock(fd, LOCK_SH);
      } else if (flock(fd, LOCK_SH) != 0) {
        close(fd);
        return false;
      }
      if (lstat(path.c_str(), &now) == 0 && SameFile(held, now)) {
        held_[path] = fd;
        return true;
      }
      close(fd);
    }
    return false;
  }

  void LeaveFolder(const std::string& path, bool remove) override {
    std::lock_guard guard(mutex_);
    auto it = held_.find(path);
    if (it == held_.end()) return;
    int fd = it->second;
    held_.erase(it);
    if (remove && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      RemoveEntries(fd);
      rmdir(path.c_str());
    }
    close(fd);
  }

  void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) override {
    // Replace by unlink and exclusive create: a link planted under the name is removed,
    // never written through.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) Fail(path);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) Fail(path);
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        int saved = errno;
        close(fd);
        errno = saved;
        Fail(path);
      }
      done += static_cast<size_t>(n);
    }
    if (close(fd) != 0) Fail(path);
  }

  bool FileExists(const std::string& path) override {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  std::FILE* OpenToAppend(const std::string& path) override {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    std::FILE* file = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) file = fdopen(fd, "ab");
    if (!file) close(fd);
    return file;
  }

 private:
  [[noreturn]] static void Fail(const std::string& path) {
    throw Exception("Cannot create file \"" + path + "\". " + std::strerror(errno));
  }

  std::mutex mutex_;
  std::map<std::string, int> held_;
};

}  // namespace

std::unique_ptr<FileSystem> CreateFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace platform::posix
