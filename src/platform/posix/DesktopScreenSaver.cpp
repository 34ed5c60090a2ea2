// The desktop's screen saver on Linux is xscreensaver: its preferences file names the program
// it runs, its settings program is where the user looks at the choice, and it starts the
// chosen program with the id of the window to draw in.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/Posix.h"
#include "platform/posix/XScreenSaverFile.h"

namespace platform::posix {

std::uint32_t WindowIdFromText(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = hex ? text + 2 : text;
  if (!std::isxdigit(static_cast<unsigned char>(*digits))) return 0;
  char* end = nullptr;
  errno = 0;
  const unsigned long long id = std::strtoull(digits, &end, hex ? 16 : 10);
  if (errno != 0 || *end != '\0' || id > 0xFFFFFFFFull) return 0;
  return static_cast<std::uint32_t>(id);
}

std::uint32_t HostWindowFromEnvironment() { return WindowIdFromText(std::getenv("XSCREENSAVER_WINDOW")); }

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    start = end + 1;
    // Only absolute folders: a relative one would run whatever lies in the current folder.
    if (folder.empty() || folder[0] != '/') continue;
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
  // Everything exec needs is made before fork: the child only calls what is safe there.
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // A grandchild in a session of its own: it outlives us and never becomes our zombie.
    setsid();
    if (fork() != 0) _exit(0);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string SetDefaultScreenSaver(const std::string& programPath) {
  return ChooseXScreenSaver(HomeFolder(), programPath);
}

std::string OpenScreenSaverSettings() {
  for (const char* name : {"xscreensaver-settings", "xscreensaver-demo"}) {
    const std::string program = FindProgram(name);
    if (program.empty()) continue;
    if (StartDetached(program)) return "started " + program;
    return "cannot start " + program + ": " + std::strerror(errno);
  }
  return "no screen-saver settings program is installed (xscreensaver-settings, xscreensaver-demo)";
}

}  // namespace platform::posix
