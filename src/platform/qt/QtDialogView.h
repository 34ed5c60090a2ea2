#pragma once
// Dialog forms as Qt Widgets: a QDialog with a menu bar above a client area of the designed
// size, and one native widget per designed control at its designed place. Each widget carries
// the control's id as its object name ("control<id>"), the form the design's name.
//
// Texts from the project (publisher, description, names) are shown as plain text, never as
// markup; captions keep every character.

#include <memory>

#include "platform/DialogView.h"

class QDialog;
class QImage;
class QObject;

namespace platform::qt {

class QtDialogViews : public DialogViews {
 public:
  std::unique_ptr<DialogView> CreateView(const DialogDesign& design, DialogView* owner) override;

  // The native form of a view made here (tests, and nested forms finding their owner).
  static QDialog* FormOf(const DialogView& view);
  // The id of a control's widget, as found in the form; -1 for a widget that is no control.
  static ControlId IdOf(const QObject* widget);
};

// The pixels of `picture` as an opaque image of the same size.
QImage ToQImage(const gfx::Bitmap& picture);

}  // namespace platform::qt
