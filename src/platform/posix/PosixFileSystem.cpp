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

// Why `st` is no folder of ours for private files; empty when it is one.
std::string UnsafeFolderReason(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != geteuid()) return "it belongs to another user";
  if ((st.st_mode & 077) != 0) return "it is open to other users";
  return {};
}

// Makes `path` a private folder, or checks the one that is there; the reason when unsafe.
std::string MakePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
  // lstat: a planted link to a folder of ours must not pass as ours.
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return std::strerror(errno);
  return UnsafeFolderReason(st);
}

// Without trailing slashes: "link/" would resolve the link before any check saw it.
std::string FolderName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

FolderEntry Refused(std::string reason) { return {FolderEntry::kRefused, std::move(reason)}; }

[[noreturn]] void Fail(const std::string& path, int error) {
  throw Exception("Cannot create file \"" + path + "\". " + std::strerror(error));
}

class PosixFileWriter : public FileWriter {
 public:
  PosixFileWriter(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~PosixFileWriter() override {
    if (fd_ < 0) return;
    close(fd_);
    unlink(path_.c_str());
  }

  void Write(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(path_, errno);
      done += static_cast<std::size_t>(n);
    }
  }

  void Commit() override {
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
      int error = errno;
      unlink(path_.c_str());
      Fail(path_, error);
    }
  }

 private:
  std::string path_;
  int fd_;
};

class PosixFileSystem : public FileSystem {
 public:
  ~PosixFileSystem() override {
    for (auto& [path, fd] : held_) close(fd);
  }

  FolderEntry EnterFolder(const std::string& name) override {
    const std::string path = FolderName(name);
    std::lock_guard guard(mutex_);
    if (held_.count(path)) return {FolderEntry::kEntered, {}};
    if (path.empty()) return Refused("no folder was named");
    // A run that ends removes its folder under its lock; if that happened between our
    // steps, the folder we opened is gone and we make it again.
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (std::string reason = MakePrivateFolder(path); !reason.empty()) return Refused(reason);
      int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) continue;
      if (fd < 0) return Refused(std::strerror(errno));
      struct stat held {
      }, now{};
      std::string unsafe = fstat(fd, &held) != 0 ? std::strerror(errno) : UnsafeFolderReason(held);
      if (!unsafe.empty()) {
        close(fd);
        return Refused(unsafe);
      }
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return {FolderEntry::kInUse, {}};
        return Refused(std::strerror(error));
      }
      if (lstat(path.c_str(), &now) == 0 && SameFile(held, now)) {
        RemoveEntries(fd);  // nobody else lives in it: what is there is stale
        held_[path] = fd;
        return {FolderEntry::kEntered, {}};
      }
      close(fd);
    }
    return Refused("it kept changing while it was entered");
  }

  void LeaveFolder(const std::string& name, bool remove) override {
    const std::string path = FolderName(name);
    std::lock_guard guard(mutex_);
    auto it = held_.find(path);
    if (it == held_.end()) return;
    int fd = it->second;
    held_.erase(it);
    // Removed while still locked, so a run that starts meanwhile never finds it half gone.
    if (remove) {
      RemoveEntries(fd);
      rmdir(path.c_str());
    }
    close(fd);
  }

  std::unique_ptr<FileWriter> CreateWriter(const std::string& path) override {
    // Replace by unlink and exclusive create: a link planted under the name is removed,
    // never written through.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) Fail(path, errno);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) Fail(path, errno);
    return std::make_unique<PosixFileWriter>(path, fd);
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
  std::mutex mutex_;
  std::map<std::string, int> held_;
};

}  // namespace

}  // namespace platform::posix

namespace platform {

std::unique_ptr<FileSystem> CreateLocalFileSystem() { return std::make_unique<posix::PosixFileSystem>(); }

}  // namespace platform
