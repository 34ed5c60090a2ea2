#pragma once
// The Linux/X11 backend over Qt 6. The entry file makes one and installs it.

#include <memory>

#include "platform/Services.h"

namespace platform::qt {

class QtBackend {
 public:
  QtBackend();
  ~QtBackend();
  Services services();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::qt
