#pragma once
// Dialog forms kept in memory. A test plays the user: while a form is modal, the backend's
// script runs with the form, and the script clicks, types, selects and reads back as a user
// would see it. User actions on a control that is disabled or hidden (itself or a container
// of it) do nothing and return false, as a real form would not let them through.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/DialogView.h"

namespace platform::fake {

class FakeDialogViews;

class FakeDialogView : public DialogView {
 public:
  FakeDialogView(FakeDialogViews& views, const DialogDesign& design, DialogView* owner);
  ~FakeDialogView() override;

  // ---- DialogView ----
  void SetEventHandler(std::function<void(const DialogEvent&)> handler) override;
  void SetText(ControlId id, const std::string& text) override;
  std::string Text(ControlId id) const override;
  void SetVisible(ControlId id, bool visible) override;
  bool IsVisible(ControlId id) const override;
  void SetEnabled(ControlId id, bool enabled) override;
  bool IsEnabled(ControlId id) const override;
  void SetBounds(ControlId id, const gfx::Rect& bounds) override;
  gfx::Rect Bounds(ControlId id) const override;
  void SetClientSize(std::int32_t width, std::int32_t height) override;
  gfx::Rect ClientRect() const override;
  void SetChecked(ControlId id, bool checked) override;
  bool IsChecked(ControlId id) const override;
  void SetItems(ControlId id, const std::vector<std::string>& items) override;
  std::vector<std::string> Items(ControlId id) const override;
  void SetItemIndex(ControlId id, int index) override;
  int ItemIndex(ControlId id) const override;
  void SetItemChecked(ControlId id, int index, bool checked) override;
  bool IsItemChecked(ControlId id, int index) const override;
  void SetPosition(ControlId id, int position) override;
  int Position(ControlId id) const override;
  void SetActivePage(ControlId tabControl, ControlId pageId) override;
  ControlId ActivePage(ControlId tabControl) const override;
  void SetImage(ControlId id, const gfx::Bitmap& picture) override;
  ModalResult ShowModal() override;
  void EndModal(ModalResult result) override;
  void ShowMessage(const std::string& caption, const std::string& text, MessageKind kind) override;

  // ---- The user's side ----
  // A button or link clicked, or a check box clicked (its check flips first).
  bool Click(ControlId id);
  // The text of an Edit or Memo replaced as by typing, cut at `maxLength` characters.
  bool Type(ControlId id, const std::string& text);
  // A ComboBox item picked from its list: Change when the choice differs, then CloseUp.
  bool Select(ControlId id, int index);
  // A CheckList item's box clicked to `checked`.
  bool CheckItem(ControlId id, int index, bool checked);
  // A TrackBar dragged to `position` (clamped).
  bool Slide(ControlId id, int position);
  // A tab clicked.
  bool SelectPage(ControlId tabControl, ControlId pageId);
  // A menu item chosen; false when the design has no such item.
  bool ChooseMenu(ControlId id);
  // The close button: a modal form ends with Cancel.
  void CloseByUser();

  // ---- Read back ----
  const DialogDesign& Design() const { return design_; }
  DialogView* Owner() const { return owner_; }
  bool IsModal() const { return modal_; }
  int TimesShown() const { return timesShown_; }
  const gfx::Bitmap& Image(ControlId id) const;
  // Whether the user can reach the control: it and every container of it are visible.
  bool IsShowing(ControlId id) const;
  // The control's design with its current bounds (its caption is the one designed).
  const ControlDesign* Control(ControlId id) const;

 private:
  struct State {
    ControlDesign design;
    std::string text;
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    std::vector<std::string> items;
    std::vector<bool> itemChecked;
    int itemIndex = -1;
    int position = 0;
    ControlId activePage = 0;
    gfx::Bitmap image;
  };

  State* Find(ControlId id, ControlKind kind);
  const State* Find(ControlId id, ControlKind kind) const;
  State* Reachable(ControlId id, ControlKind kind);
  void Raise(const DialogEvent& event);

  FakeDialogViews& views_;
  DialogDesign design_;
  DialogView* owner_;
  std::map<ControlId, State> controls_;
  std::function<void(const DialogEvent&)> handler_;
  std::int32_t clientWidth_;
  std::int32_t clientHeight_;
  bool modal_ = false;
  ModalResult result_ = ModalResult::None;
  int timesShown_ = 0;
};

struct FakeMessage {
  std::string caption;
  std::string text;
  MessageKind kind;
  const FakeDialogView* owner;
};

class FakeDialogViews : public DialogViews {
 public:
  // Plays the user while `view` is modal. When it returns without the form having ended, the
  // user closes the form (Cancel). Without a script every form is closed at once.
  std::function<void(FakeDialogView& view)> onModal;
  // Every message box shown, in order.
  std::vector<FakeMessage> messages;
  // The views alive now, in the order they were made.
  std::vector<FakeDialogView*> views;
  // Every design asked for, in order (names), alive or not.
  std::vector<std::string> created;

  std::unique_ptr<DialogView> CreateView(const DialogDesign& design, DialogView* owner) override;
  // The newest live view of the design `name`; null when none.
  FakeDialogView* Find(const std::string& name) const;
};

}  // namespace platform::fake
