#pragma once
// Dialog forms with native controls: the settings dialog and the about box.
//
// The dialog's logic (what to load, validate and store, what each control does) lives in the
// core; a backend only builds the controls a DialogDesign describes and reports what the user
// does with them. The design maps onto a Win32 dialog template: every control has a numeric
// id, a kind that is one standard control class, a parent and a rectangle in that parent's
// client coordinates.
//
//   DialogDesign --DialogViews::CreateView--> DialogView --DialogEvent--> the core's handler
//
// Everything here belongs to the GUI thread. Calls the core makes on a view (SetText,
// SetChecked, SetItemIndex ...) never raise events; only the user's actions do.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gfx/Bitmap.h"
#include "gfx/Rect.h"

namespace platform {

// Ids are chosen by the core, unique within one design, and above 0; 0 names the form itself.
using ControlId = int;
inline constexpr ControlId kFormId = 0;

enum class ControlKind : std::uint8_t {
  Panel,       // a plain container; `lowered` gives it a sunken frame, `color` a background
  GroupBox,    // a framed container with the caption in its frame
  TabControl,  // shows one of its TabPage children at a time
  TabPage,     // a page of the TabControl named by `parent`; its caption is the tab's text
  Label,       // one line of static text (or several with `wordWrap`); `link` makes it a link
  CheckBox,    // a two-state check box with its caption on the right
  ComboBox,    // a drop-down list: the user picks an item and cannot type
  Edit,        // one line of text; `maxLength` above 0 limits its characters
  Memo,        // several lines, word-wrapped, with a vertical scroll bar; `readOnly`
  TrackBar,    // a horizontal slider from `minimum` to `maximum`, moved by `pageSize` per page
  CheckList,   // a list of text items, each with a check box, with a vertical scroll bar
  Button,      // a push button; `isDefault` answers Enter, `isCancel` answers Escape
  Image,       // a picture: scaled to the control with `stretch`, else centred at its size
  Bevel,       // a sunken separator line
};

struct ControlDesign {
  ControlId id = 0;
  ControlKind kind = ControlKind::Label;
  // kFormId: the form's client area; else a Panel, GroupBox or TabPage declared before. The
  // client area of a TabPage is the tab control's display area, below its tabs.
  ControlId parent = kFormId;
  gfx::Rect bounds;  // in the parent's client coordinates
  std::string caption;
  int maxLength = 0;                             // Edit: characters, 0 without limit
  int minimum = 0, maximum = 100, pageSize = 1;  // TrackBar
  bool readOnly = false;                         // Memo, Edit
  bool link = false;                             // Label: hand cursor, link colour, Click
  bool bold = false;                             // Label
  int fontHeight = 0;                            // Label: pixels; 0 is the form's font
  bool wordWrap = false;                         // Label
  bool stretch = false;                          // Image
  bool lowered = false;                          // Panel
  std::uint32_t color = 0xFFFFFFFFu;             // Panel: COLORREF; 0xFFFFFFFF the form's own
  bool isDefault = false;                        // Button
  bool isCancel = false;                         // Button
};

// A control of `kind` at (x, y), w x h in its parent's client area, with its caption.
inline ControlDesign MakeControl(ControlId id, ControlKind kind, ControlId parent, std::int32_t x,
                                 std::int32_t y, std::int32_t w, std::int32_t h,
                                 std::string caption = {}) {
  ControlDesign control;
  control.id = id;
  control.kind = kind;
  control.parent = parent;
  control.bounds = gfx::Rect::FromSize(x, y, w, h);
  control.caption = std::move(caption);
  return control;
}

// One item of a drop-down menu of the form's menu bar; its id is reported as a Menu event.
struct MenuItemDesign {
  ControlId id = 0;
  std::string caption;
};

struct MenuDesign {
  std::string caption;
  std::vector<MenuItemDesign> items;
};

enum class FormBorder : std::uint8_t {
  Dialog,  // a dialog frame, not resizable, close button only
  Single,  // a single fixed frame with only the system menu (no minimise or maximise)
};

enum class FormPlacement : std::uint8_t {
  ScreenCenter,  // centred on the primary monitor
  OwnerCenter,   // centred on the owner form (on the screen when there is none)
};

struct DialogDesign {
  std::string name;  // the form's design name ("Tfconfigure"), for the backend's object names
  std::string caption;
  std::int32_t clientWidth = 0;
  std::int32_t clientHeight = 0;  // the client area, without the menu bar
  FormBorder border = FormBorder::Dialog;
  FormPlacement placement = FormPlacement::ScreenCenter;
  std::vector<MenuDesign> menu;         // the menu bar; none when empty
  std::vector<ControlDesign> controls;  // parents before their children; in tab order
};

enum class DialogEventKind : std::uint8_t {
  Click,    // Button, CheckBox (after its check changed), Label with `link`
  Change,   // Edit or Memo text typed; TrackBar moved; ComboBox selection changed;
            // CheckList item's check changed (`item` says which)
  CloseUp,  // ComboBox: the drop-down list closed (after the Change of a new choice)
  Menu,     // a menu item was chosen; `id` is its MenuItemDesign id
};

struct DialogEvent {
  DialogEventKind kind = DialogEventKind::Click;
  ControlId id = 0;
  int item = -1;  // CheckList: the item whose check changed
};

// How a modal form ended. The user closing the form (close button, system menu, Escape
// without a cancel button) ends it with Cancel.
enum class ModalResult : int { None = 0, Ok = 1, Cancel = 2 };

enum class MessageKind : std::uint8_t { Information, Warning, Error };

// One form with its controls. The view owns its native widgets; destroying it closes them.
// A call naming an id the design does not hold, or a control of another kind, does nothing
// and reads as empty, unchecked, -1 or 0.
class DialogView {
 public:
  virtual ~DialogView() = default;

  // Receives every event of the user's; set before ShowModal. The handler may call any method
  // of the view, also EndModal and ShowModal of another view (a nested modal form).
  virtual void SetEventHandler(std::function<void(const DialogEvent&)> handler) = 0;

  // The form's caption (kFormId), a label's, check box's, button's, group's or tab page's
  // caption, or the text of an Edit or Memo. Memo lines are separated by "\n".
  virtual void SetText(ControlId id, const std::string& text) = 0;
  virtual std::string Text(ControlId id) const = 0;

  // Hiding a TabPage removes its tab; hiding a container hides its children with it.
  virtual void SetVisible(ControlId id, bool visible) = 0;
  virtual bool IsVisible(ControlId id) const = 0;
  virtual void SetEnabled(ControlId id, bool enabled) = 0;
  virtual bool IsEnabled(ControlId id) const = 0;

  // Moves and sizes a control, in its parent's client coordinates.
  virtual void SetBounds(ControlId id, const gfx::Rect& bounds) = 0;
  virtual gfx::Rect Bounds(ControlId id) const = 0;
  // The form's client size; the form keeps its placement rule (centred) when shown.
  virtual void SetClientSize(std::int32_t width, std::int32_t height) = 0;
  virtual gfx::Rect ClientRect() const = 0;  // (0, 0, width, height)

  // CheckBox.
  virtual void SetChecked(ControlId id, bool checked) = 0;
  virtual bool IsChecked(ControlId id) const = 0;

  // ComboBox and CheckList: the items replace the old ones (no selection, none checked).
  virtual void SetItems(ControlId id, const std::vector<std::string>& items) = 0;
  virtual std::vector<std::string> Items(ControlId id) const = 0;
  // ComboBox: -1 selects nothing; an index outside the items selects nothing as well.
  virtual void SetItemIndex(ControlId id, int index) = 0;
  virtual int ItemIndex(ControlId id) const = 0;

  // CheckList.
  virtual void SetItemChecked(ControlId id, int index, bool checked) = 0;
  virtual bool IsItemChecked(ControlId id, int index) const = 0;

  // TrackBar: clamped to its range.
  virtual void SetPosition(ControlId id, int position) = 0;
  virtual int Position(ControlId id) const = 0;

  // TabControl: shows the page `pageId` of it.
  virtual void SetActivePage(ControlId tabControl, ControlId pageId) = 0;
  virtual ControlId ActivePage(ControlId tabControl) const = 0;

  // Image: the view keeps its own copy of the pixels. An empty bitmap clears the image.
  virtual void SetImage(ControlId id, const gfx::Bitmap& picture) = 0;

  // Shows the form modally, owned by the form it was created with, and runs events until
  // EndModal or the user closes it. Returns the result; the view may be shown again.
  virtual ModalResult ShowModal() = 0;
  // Ends the modal loop of this form after the current event with `result`.
  virtual void EndModal(ModalResult result) = 0;

  // A modal message box with an OK button, owned by this form; returns when it is closed.
  virtual void ShowMessage(const std::string& caption, const std::string& text,
                           MessageKind kind = MessageKind::Information) = 0;
};

class DialogViews {
 public:
  virtual ~DialogViews() = default;
  // Builds the form of `design`, hidden. `owner` (may be null: the application) is the form
  // it stays above while it is modal and is centred on; it must outlive the view.
  virtual std::unique_ptr<DialogView> CreateView(const DialogDesign& design, DialogView* owner) = 0;
};

}  // namespace platform
