/*
 * Wraps one platform window in a form. The form's filter turns WM_CLOSE into Close and hands every
 * other message to FormProcedure.
 */
#include "show/Form.h"

#include "platform/Exception.h"
#include "platform/Services.h"

TForm::TForm(const platform::WindowOptions& options) {
  platform::WindowSystem* windows = platform::Current().windows;
  if (!windows) throw Exception("No window system");
  window_ = windows->CreateWindow(options);
  // The filter captures this, which is why the destructor removes it while the form still exists.
  procedureId_ = window_->InstallFilter([this](const platform::Message& message) -> std::optional<std::intptr_t> {
    if (message.id == platform::WM_CLOSE) {
      Close();
      return 0;
    }
    return FormProcedure(message);
  });
}

TForm::~TForm() { window_->RemoveFilter(procedureId_); }

std::optional<std::intptr_t> TForm::FormProcedure(const platform::Message&) { return std::nullopt; }

void TForm::Close() {
  // Close runs at most once. A refused query leaves the form open, and the next WM_CLOSE asks
  // again.
  if (closed_ || !FormCloseQuery()) return;
  closed_ = true;
  FormClose();
  window_->SetVisible(false);
  if (IsMainForm) platform::Current().windows->Quit();
}
