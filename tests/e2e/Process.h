#pragma once
// Runs the real binary as a child process with a chosen environment.

#include <map>
#include <string>
#include <vector>

namespace zt {

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string output;  // stdout and stderr together
};

// Runs `argv` with the current environment plus `env`, waits up to `timeoutSeconds`.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         int timeoutSeconds = 60);

}  // namespace zt
