#pragma once
// The worker threads a window system starts: detached, and counted, so that the system can
// give them a moment to end when it goes away.

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class WorkerThreads {
 public:
  WorkerThreads();

  // Runs `body` on a detached thread. An error leaving it is reported on the standard error
  // stream rather than ending the process. Throws std::system_error when no thread can start.
  void Start(std::function<void()> body);

  // Waits up to `grace` for every thread started to end.
  void WaitAll(std::chrono::milliseconds grace);

 private:
  struct Count;
  std::shared_ptr<Count> count_;  // shared with the threads, which may outlive us
};

}  // namespace platform
