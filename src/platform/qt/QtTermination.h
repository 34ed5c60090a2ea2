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
  // Catches the signals from now on, for the rest of the process; `onRequest` runs on the GUI
  // thread for the requests that reach the event loop.
  void Catch(std::function<void()> onRequest);
  // Lets requests reach the GUI thread's event loop; needs the Qt application. Requests that
  // came before are delivered once the loop runs.
  void AttachToEventLoop();
  // True once a signal arrived. Any thread may ask.
  static bool Requested();

 private:
  void OnSignal();
  std::function<void()> onRequest_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform::qt
