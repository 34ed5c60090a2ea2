#pragma once
// Dialog forms with native Win32 controls. Each form is a dialog made from an in-memory
// template (CreateDialogIndirectParamW) when the view is made, hidden, and shown by a modal
// loop of our own: the core fills the controls before the form shows and reads them after it
// ended, so the window has to outlive the modal show, which DialogBoxIndirectParamW would not
// allow. Containers (panels, groups, tab pages) are child dialogs, so the dialog manager walks
// into them with Tab and their controls' notifications reach us.
//
// Every native control carries kControlIdBase + its design id as its control id; menu items
// carry the same numbers as their command ids.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/DialogView.h"

namespace platform::win32 {

class Win32DialogViews : public DialogViews {
 public:
  // `applicationOwner`: the window that forms made without an owner view belong to (the
  // window named on the command line), or 0. Initialises the common controls.
  explicit Win32DialogViews(std::uintptr_t applicationOwner = 0);
  ~Win32DialogViews() override;
  Win32DialogViews(const Win32DialogViews&) = delete;
  Win32DialogViews& operator=(const Win32DialogViews&) = delete;

  // The owner this process's command line names (see OwnerFromCommandLine).
  static std::uintptr_t CommandLineOwner();

  std::unique_ptr<DialogView> CreateView(const DialogDesign& design, DialogView* owner) override;

  // The window of a form made here (tests, and nested forms finding their owner); 0 otherwise.
  static std::uintptr_t FormOf(const DialogView& view);
  // The native window of a control or the form (kFormId); 0 for an unknown id.
  static std::uintptr_t WindowOf(const DialogView& view, ControlId id);

  // The font the forms use, in pixels high (negative: character height) for a form scaled by
  // `dpi`. Shared by every form made here and freed with this object.
  void* Font(bool bold, int pixelHeight, bool underline, int dpi);

 private:
  std::uintptr_t applicationOwner_;
  std::map<std::pair<int, int>, void*> fonts_;  // (flags, height) -> HFONT
};

inline constexpr int kControlIdBase = 1000;

// The window a configure command line ("/c <handle>", "/c:<handle>", "-C 1234") names as the
// dialog's owner; 0 for any other command line or no handle. The first word is the program.
std::uintptr_t OwnerFromCommandLine(const std::wstring& commandLine);

}  // namespace platform::win32
