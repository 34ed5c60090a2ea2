// Small files of the user's that are read whole and replaced whole: never through a link,
// never blocking on a FIFO, and replaced so that a reader sees the old text or the new one.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/posix/Posix.h"

namespace platform::posix {

std::optional<std::string> ReadSmallFileAt(int folder, const std::string& name, std::size_t limit,
                                           int* error) {
  int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = errno;
    return std::nullopt;
  }
  struct stat st {};
  std::optional<std::string> text;
  int problem = EINVAL;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= limit) {
    std::string buffer(limit + 1, '\0');
    size_t done = 0;
    ssize_t n = 1;
    while (done < buffer.size() && n > 0) {
      n = read(fd, buffer.data() + done, buffer.size() - done);
      if (n < 0 && errno == EINTR)
        n = 1;
      else if (n > 0)
        done += static_cast<size_t>(n);
    }
    // A read error, or a file that grew past the cap while we read, leaves it unread.
    if (n >= 0 && done <= limit) text = buffer.substr(0, done);
    problem = n < 0 ? errno : EFBIG;
  } else if (S_ISREG(st.st_mode)) {
    problem = EFBIG;
  }
  close(fd);
  if (!text && error) *error = problem;
  return text;
}

namespace {

int WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// A new file beside `name` that nobody else can have made; its name goes to `tempName`.
int CreateTempAt(int folder, const std::string& name, mode_t mode, std::string* tempName) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    *tempName = "." + name + "." + std::to_string(random() % 1000000000u) + ".tmp";
    int fd = openat(folder, tempName->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

int ReplaceFileAt(int folder, const std::string& name, const std::string& text, mode_t mode) {
  std::string temp;
  int fd = CreateTempAt(folder, name, mode, &temp);
  if (fd < 0) return errno;
  // The umask may have taken bits the caller asked for; the mode is set as asked.
  int error = WriteAll(fd, text);
  if (error == 0 && fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  // rename replaces a link of that name itself, never what it points to.
  if (error == 0 && renameat(folder, temp.c_str(), folder, name.c_str()) != 0) error = errno;
  if (error != 0) {
    unlinkat(folder, temp.c_str(), 0);
    return error;
  }
  fsync(folder);
  return 0;
}

}  // namespace platform::posix
