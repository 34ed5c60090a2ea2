/*
 * Drives the fake dialog view through a small form built from a design: a tab page holding a group
 * holding a check box, one control of each other kind, and a File menu. The first test shows that
 * the program's own setters change state without raising events, while simulated user actions do
 * raise them, and only on visible, enabled, clickable controls. The second shows how modal forms
 * nest through the onModal hook.
 */
#include <gtest/gtest.h>

#include "platform/fake/FakeDialogView.h"

namespace {

using namespace platform;
using fake::FakeDialogView;
using fake::FakeDialogViews;

// Control ids start at 1. kSave is a menu command rather than a control, so ChooseMenu(kButton)
// below shows that a control id is not accepted as a command.
enum : ControlId {
  kTabs = 1,
  kPage,
  kGroup,
  kBox,
  kEdit,
  kCombo,
  kList,
  kButton,
  kLabel,
  kLink,
  kTrack,
  kSave = 50
};

DialogDesign Design() {
  auto make = [](ControlId id, ControlKind kind, ControlId parent) {
    ControlDesign c;
    c.id = id;
    c.kind = kind;
    c.parent = parent;
    c.bounds = gfx::Rect::FromSize(0, 0, 10, 10);
    return c;
  };
  DialogDesign d;
  d.name = "Form";
  d.clientWidth = 200;
  d.clientHeight = 100;
  d.menu = {{"File", {{kSave, "Save"}}}};
  d.controls = {make(kTabs, ControlKind::TabControl, kFormId), make(kPage, ControlKind::TabPage, kTabs),
                make(kGroup, ControlKind::GroupBox, kPage),    make(kBox, ControlKind::CheckBox, kGroup),
                make(kEdit, ControlKind::Edit, kFormId),       make(kCombo, ControlKind::ComboBox, kFormId),
                make(kList, ControlKind::CheckList, kFormId),  make(kButton, ControlKind::Button, kFormId),
                make(kLabel, ControlKind::Label, kFormId),     make(kLink, ControlKind::Label, kFormId),
                make(kTrack, ControlKind::TrackBar, kFormId)};
  // These indices follow the order of the list above: 4 is kEdit, 9 is kLink and 10 is kTrack. So
  // typing "abc" keeps "ab", the link label becomes clickable, and position 500 is clamped to 100.
  d.controls[4].maxLength = 2;
  d.controls[9].link = true;
  d.controls[10].minimum = 1;
  d.controls[10].maximum = 100;
  return d;
}

struct Recorder {
  std::vector<DialogEvent> events;
  std::vector<std::pair<DialogEventKind, ControlId>> Kinds() const {
    std::vector<std::pair<DialogEventKind, ControlId>> out;
    for (const auto& e : events) out.emplace_back(e.kind, e.id);
    return out;
  }
};

// The core's own calls raise nothing; the user's actions raise their events, and only on
// controls the user can reach.
TEST(FakeDialogView, UserActionsRaiseEventsOnReachableControlsOnly) {
  FakeDialogViews views;
  auto view = views.CreateView(Design(), nullptr);
  auto& form = static_cast<FakeDialogView&>(*view);
  Recorder rec;
  form.SetEventHandler([&](const DialogEvent& e) { rec.events.push_back(e); });

  // These setter calls, including the clamped out-of-range position, must leave the recorder
  // empty.
  form.SetChecked(kBox, true);
  form.SetItems(kCombo, {"a", "b"});
  form.SetItemIndex(kCombo, 1);
  form.SetItems(kList, {"x", "y", "z"});
  form.SetPosition(kTrack, 500);
  EXPECT_EQ(form.Position(kTrack), 100);
  EXPECT_TRUE(rec.events.empty());

  // The box was set checked above, so this click unchecks it.
  EXPECT_TRUE(form.Click(kBox));
  EXPECT_FALSE(form.IsChecked(kBox));
  EXPECT_TRUE(form.Type(kEdit, "abc"));
  EXPECT_EQ(form.Text(kEdit), "ab");
  EXPECT_TRUE(form.Select(kCombo, 1));  // the same choice: closes up only
  EXPECT_TRUE(form.Select(kCombo, 0));
  EXPECT_TRUE(form.CheckItem(kList, 2, true));
  EXPECT_FALSE(form.Click(kLabel));
  EXPECT_TRUE(form.Click(kLink));
  EXPECT_TRUE(form.ChooseMenu(kSave));
  EXPECT_FALSE(form.ChooseMenu(kButton));
  using K = DialogEventKind;
  // A Select on the current choice gives only CloseUp, while a new choice gives Change then
  // CloseUp. CheckItem gives one Change carrying the item, which events[5] checks as 2.
  EXPECT_EQ(rec.Kinds(), (std::vector<std::pair<K, ControlId>>{{K::Click, kBox},
                                                               {K::Change, kEdit},
                                                               {K::CloseUp, kCombo},
                                                               {K::Change, kCombo},
                                                               {K::CloseUp, kCombo},
                                                               {K::Change, kList},
                                                               {K::Click, kLink},
                                                               {K::Menu, kSave}}));
  EXPECT_EQ(rec.events[5].item, 2);

  rec.events.clear();
  // Hiding the page also hides the box two levels down through the group, so the box can no longer
  // be clicked.
  form.SetVisible(kPage, false);
  EXPECT_FALSE(form.Click(kBox));
  form.SetVisible(kPage, true);
  form.SetEnabled(kButton, false);
  EXPECT_FALSE(form.Click(kButton));
  EXPECT_TRUE(rec.events.empty());
}

TEST(FakeDialogView, ModalFormsNestAndEndWithTheirResult) {
  FakeDialogViews views;
  auto outer = views.CreateView(Design(), nullptr);
  std::vector<std::string> seen;
  // ShowModal calls onModal with the view. The outer view opens an inner form it owns, which ends
  // Cancel because the hook does nothing for it. The inner view is gone again once it leaves
  // scope, leaving one view.
  views.onModal = [&](FakeDialogView& view) {
    seen.push_back(view.Owner() ? "inner" : "outer");
    if (view.Owner() == nullptr) {
      auto inner = views.CreateView(Design(), &view);
      EXPECT_EQ(inner->ShowModal(), ModalResult::Cancel);  // closed by the user
      view.EndModal(ModalResult::Ok);
      view.EndModal(ModalResult::Cancel);  // the first end counts
    }
  };
  EXPECT_EQ(outer->ShowModal(), ModalResult::Ok);
  EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));
  EXPECT_EQ(views.views.size(), 1u);
  // Without the hook, a modal form ends at once as if the user closed it.
  views.onModal = {};
  EXPECT_EQ(outer->ShowModal(), ModalResult::Cancel);
}

}  // namespace
