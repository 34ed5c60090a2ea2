#include "platform/qt/QtTermination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>

namespace platform::qt {

namespace {

int pipeFds[2] = {-1, -1};
volatile sig_atomic_t requested = 0;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe work here: a flag for code that runs outside the event loop and
// one byte into the pipe the GUI thread watches.
void OnSignalReceived(int) {
  requested = 1;
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(pipeFds[1], &byte, 1);
}

}  // namespace

QtTermination::QtTermination() = default;

// The signal handlers stay: a request that comes while the process winds down must not kill
// it halfway through its clean-up. They only set the flag and fill the pipe, which outlive us.
QtTermination::~QtTermination() = default;

void QtTermination::Catch(std::function<void()> onRequest) {
  onRequest_ = std::move(onRequest);
  if (pipeFds[0] < 0) {
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnSignalReceived;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals) sigaction(sig, &action, nullptr);
  }
  AttachToEventLoop();
}

void QtTermination::AttachToEventLoop() {
  if (notifier_ || pipeFds[0] < 0 || QCoreApplication::instance() == nullptr) return;
  notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnSignal(); });
}

bool QtTermination::Requested() { return requested != 0; }

void QtTermination::OnSignal() {
  char buffer[16];
  while (read(pipeFds[0], buffer, sizeof buffer) > 0) {
  }
  if (onRequest_) onRequest_();
}

}  // namespace platform::qt
