/*
 * Runs bodies on detached threads and counts the ones still running in state shared with those
 * threads, so that WaitAll can wait, up to a grace period, for the count to fall to zero.
 */
#include "platform/WorkerThreads.h"

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

struct WorkerThreads::Count {
  std::mutex mutex;
  std::condition_variable done;
  int live = 0;
};

WorkerThreads::WorkerThreads() : count_(std::make_shared<Count>()) {}

void WorkerThreads::Start(std::function<void()> body) {
  auto finished = [count = count_] {
    std::lock_guard lock(count->mutex);
    --count->live;
    count->done.notify_all();
  };
  {
    std::lock_guard lock(count_->mutex);
    // The count goes up before the thread exists, so a concurrent WaitAll cannot see zero while
    // this body is about to run.
    ++count_->live;
  }
  try {
    std::thread([body = std::move(body), finished] {
      // Nobody joins this thread; an error leaving it would end the process.
      try {
        if (body) body();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "thread ended by an error: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "thread ended by an error\n");
      }
      finished();
    }).detach();
  } catch (const std::system_error&) {
    // The thread never started, so the count is taken back before the error goes on.
    finished();
    throw;
  }
}

void WorkerThreads::WaitAll(std::chrono::milliseconds grace) {
  std::unique_lock lock(count_->mutex);
  count_->done.wait_for(lock, grace, [this] { return count_->live == 0; });
}

}  // namespace platform
