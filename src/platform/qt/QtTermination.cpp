#include "platform/qt/QtTermination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace platform::qt {

namespace {

int pipeFds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe work here: one byte into the pipe the GUI thread watches.
void OnSignalReceived(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(pipeFds[1], &byte, 1);
}

}  // namespace

QtTermination::QtTermination() = default;

QtTermination::~QtTermination() {
  if (notifier_) {
    for (int sig : kSignals) signal(sig, SIG_DFL);
  }
}

void QtTermination::SetHandler(std::function<void()> handler) {
  handler_ = std::move(handler);
  if (!handler_) {
    for (int sig : kSignals) signal(sig, SIG_DFL);
    return;
  }
  if (pipeFds[0] < 0 && pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  if (!notifier_) {
    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnSignal(); });
  }
  struct sigaction action {};
  action.sa_handler = OnSignalReceived;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
}

void QtTermination::OnSignal() {
  char buffer[16];
  while (read(pipeFds[0], buffer, sizeof buffer) > 0) {
  }
  if (handler_) handler_();
}

}  // namespace platform::qt
