#include "platform/qt/QtBackend.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/Posix.h"
#include "platform/qt/QtDialogView.h"
#include "platform/qt/QtDisplay.h"
#include "platform/qt/QtMedia.h"
#include "platform/qt/QtPictureDecoder.h"
#include "platform/qt/QtTermination.h"
#include "platform/qt/QtTextRenderer.h"
#include "platform/qt/QtWindowSystem.h"

namespace platform::qt {

namespace {

// The platform Qt is asked for: the one set for the process (tests run offscreen), else X11,
// which this backend speaks.
std::string PlatformName() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  return chosen != nullptr && *chosen != '\0' ? chosen : "xcb";
}

// Qt ends the process with a signal when its platform cannot start, so the X display is
// tried first, the way Qt would connect to it. The probe's connection is handed back open: a
// server whose last client leaves resets itself, and a connection made during that reset fails.
xcb_connection_t* ConnectToXDisplay(std::string* error) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    if (error) *error = "cannot open the display: DISPLAY is not set";
    return nullptr;
  }
  xcb_connection_t* connection = xcb_connect(name, nullptr);
  if (xcb_connection_has_error(connection) == 0) return connection;
  xcb_disconnect(connection);
  if (error) *error = "cannot open the display \"" + std::string(name) + "\"";
  return nullptr;
}

class QtSystem : public System {
 public:
  QtSystem(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i] ? argv[i] : "");
    if (args_.empty()) args_.emplace_back("zemra");
  }

  std::string ProgramPath() override { return posix::ProgramPath(); }
  std::uint32_t TickCount() override { return posix::TickCount(); }

  std::string TempFolder() override {
    if (base_.empty()) base_ = posix::PrivateBaseFolder(&baseProblem_);
    return base_;
  }

  std::string TempFolderProblem() override { return base_.empty() ? baseProblem_ : std::string(); }

  std::unique_ptr<InstanceLock> CreateInstanceLock(const std::string& name, bool* alreadyExists) override {
    return posix::LockInFolder(TempFolder(), name, alreadyExists);
  }

  bool OpenDisplay(std::string* error) override {
    if (QCoreApplication::instance() == nullptr) {
      const std::string platform = PlatformName();
      xcb_connection_t* probe = nullptr;
      if (platform.rfind("xcb", 0) == 0 && (probe = ConnectToXDisplay(error)) == nullptr) return false;
      MakeApplication(platform);
      if (probe) xcb_disconnect(probe);
    }
    termination_.AttachToEventLoop();
    return true;
  }

  void OnTerminationRequest(std::function<void()> handler) override {
    handler_ = std::move(handler);
    termination_.Catch([this] { OnRequest(); });
  }


  bool TerminationRequested() override { return QtTermination::Requested(); }

  std::string SetDefaultScreenSaver(const std::string& programPath) override {
    return posix::SetDefaultScreenSaver(programPath);
  }
  std::string OpenScreenSaverSettings() override { return posix::OpenScreenSaverSettings(); }
  std::uint32_t HostWindow() override { return posix::HostWindowFromEnvironment(); }

  // The password belongs to the user's login: the desktop's locker asks for it.
  void ChangeScreenSaverPassword(std::uintptr_t) override {}
  bool VerifyScreenSaverPassword(std::uintptr_t) override { return true; }

  // X11 has no system-wide flag for a running screen saver.
  void SetScreenSaverRunning(bool) override {}

  bool OpenUrl(const std::string& url) override { return posix::OpenUrl(url); }
  std::uint64_t TotalPhysicalMemory() override { return posix::TotalPhysicalMemory(); }

  void ShowErrorMessage(const std::string& title, const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    // A session that asked us to end is not kept waiting for a click.
    if (TerminationRequested() || !OpenDisplay(nullptr)) return;
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok);
    openBox_ = &box;
    box.exec();
    openBox_ = nullptr;
  }

 private:
  void MakeApplication(const std::string& platform) {
    std::vector<std::string> args = args_;
    args.insert(args.end(), {"-platform", platform});
    for (std::string& arg : args) argvStore_.push_back(arg);
    for (std::string& arg : argvStore_) argv_.push_back(arg.data());
    argv_.push_back(nullptr);
    argc_ = static_cast<int>(argvStore_.size());
    application_ = std::make_unique<QApplication>(argc_, argv_.data());
  }

  void OnRequest() {
    if (openBox_) openBox_->done(QMessageBox::Ok);
    if (handler_) handler_();
  }

  std::vector<std::string> args_;
  // The Qt application keeps references to its argument count and vector.
  std::vector<std::string> argvStore_;
  std::vector<char*> argv_;
  int argc_ = 0;
  std::unique_ptr<QApplication> application_;  // only when made here; outlives the notifier
  std::string base_;
  std::string baseProblem_;
  std::function<void()> handler_;
  QMessageBox* openBox_ = nullptr;
  QtTermination termination_;
};

}  // namespace

struct QtBackend::Impl {
  Impl(int argc, char** argv) : system(argc, argv) {}
  QtSystem system;  // first: it may own the Qt application, which must outlive the rest
  std::unique_ptr<FileSystem> files = CreateLocalFileSystem();
  std::unique_ptr<SettingsStore> settings = posix::CreateFileSettingsStore(posix::ConfigHome());
  QtPictureDecoder decoder;
  QtDisplay display;
  QtTextRenderer text;
  QtWindowSystem windows;
  QtDialogViews dialogs;
  QtMediaSystem media{windows};
};

QtBackend::QtBackend(int argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {}
QtBackend::QtBackend() : QtBackend(0, nullptr) {}
QtBackend::~QtBackend() = default;

Services QtBackend::services() {
  return {.system = &impl_->system,
          .files = impl_->files.get(),
          .settings = impl_->settings.get(),
          .decoder = &impl_->decoder,
          .display = &impl_->display,
          .windows = &impl_->windows,
          .text = &impl_->text,
          .media = &impl_->media,
          .dialogs = &impl_->dialogs};
}

}  // namespace platform::qt
