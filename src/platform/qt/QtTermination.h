#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a call on the GUI thread, so a screen saver that the
// session stops still ends its run properly (and removes its temporary files).

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace platform::qt {

class QtTermination : public QObject {
 public:
  QtTermination();
  ~QtTermination() override;
  // Installs the signal handlers on first use; an empty handler puts the defaults back.
  void SetHandler(std::function<void()> handler);

 private:
  void OnSignal();
  std::function<void()> handler_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform::qt
