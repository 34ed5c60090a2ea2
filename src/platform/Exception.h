#pragma once
// The one exception type of the system: unexpected failures carry their message text up to
// the entry function, which shows it.

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};
