#pragma once
// The Windows backend over the Win32 API. The entry file makes one and installs it.

#include <memory>

#include "platform/Services.h"

namespace platform::win32 {

class Win32Backend {
 public:
  Win32Backend();
  ~Win32Backend();
  Services services();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::win32
