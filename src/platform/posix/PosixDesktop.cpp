// The desktop's services that the dialogs use: the opener of web addresses and the size of
// the installed memory.

#include <unistd.h>

#include "platform/posix/Posix.h"

namespace platform::posix {

bool OpenUrl(const std::string& url) {
  // The address is the opener's one argument: no shell ever reads it.
  const std::string opener = FindProgram("xdg-open");
  return !opener.empty() && StartDetached(opener, {url});
}

std::uint64_t TotalPhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace platform::posix
