#include "platform/qt/QtBackend.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>

#include "platform/posix/Posix.h"
#include "platform/qt/QtDisplay.h"
#include "platform/qt/QtPictureDecoder.h"
#include "platform/qt/QtTermination.h"
#include "platform/qt/QtTextRenderer.h"
#include "platform/qt/QtWindowSystem.h"

namespace platform::qt {

namespace {

class QtSystem : public System {
 public:
  std::string ProgramPath() override { return posix::ProgramPath(); }
  std::uint32_t TickCount() override { return posix::TickCount(); }

  std::string TempFolder() override {
    if (base_.empty()) base_ = posix::PrivateBaseFolder();
    return base_;
  }

  std::unique_ptr<InstanceLock> CreateInstanceLock(const std::string& name, bool* alreadyExists) override {
    return posix::LockInFolder(TempFolder(), name, alreadyExists);
  }

  void OnTerminationRequest(std::function<void()> handler) override {
    termination_.SetHandler(std::move(handler));
  }

  // X11 has no system-wide flag for a running screen saver.
  void SetScreenSaverRunning(bool) override {}

  void ShowErrorMessage(const std::string& title, const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    if (!QApplication::instance()) return;
    QMessageBox::critical(nullptr, QString::fromStdString(title), QString::fromStdString(text));
  }

 private:
  std::string base_;
  QtTermination termination_;
};

}  // namespace

struct QtBackend::Impl {
  QtSystem system;
  std::unique_ptr<FileSystem> files = posix::CreateFileSystem();
  std::unique_ptr<SettingsStore> settings = posix::CreateFileSettingsStore(posix::ConfigHome());
  QtPictureDecoder decoder;
  QtDisplay display;
  QtTextRenderer text;
  QtWindowSystem windows;
};

QtBackend::QtBackend() : impl_(std::make_unique<Impl>()) {}
QtBackend::~QtBackend() = default;

Services QtBackend::services() {
  return {&impl_->system,  impl_->files.get(), impl_->settings.get(), &impl_->decoder,
          &impl_->display, &impl_->windows,    &impl_->text};
}

}  // namespace platform::qt
