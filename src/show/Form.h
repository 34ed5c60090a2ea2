#pragma once
// A form: one window whose messages reach the form's handlers. The form's own procedure is
// the first filter of its window, so hooks installed later see every message before it.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/WindowSystem.h"

class TForm {
 public:
  explicit TForm(const platform::WindowOptions& options);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  platform::Window& Window() { return *window_; }
  const platform::Window& Window() const { return *window_; }
  platform::WindowHandle Handle() const { return window_->Handle(); }

  // What a WM_CLOSE that reaches the form does: ask FormCloseQuery, then run FormClose and
  // hide the window; closing the main form ends the message loop.
  void Close();
  bool IsClosed() const { return closed_; }

  // The form whose closing ends the message loop.
  bool IsMainForm = false;

 protected:
  // The form's handling of a message no hook answered; nullopt gives the default treatment.
  virtual std::optional<std::intptr_t> FormProcedure(const platform::Message& message);
  virtual bool FormCloseQuery() { return true; }
  virtual void FormClose() {}

 private:
  std::unique_ptr<platform::Window> window_;
  int procedureId_ = 0;
  bool closed_ = false;
};
