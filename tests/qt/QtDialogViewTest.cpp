// Dialog forms as Qt Widgets, offscreen: a design becomes native controls at their places,
// the user's actions (and only those) reach the core as events, keys work as people expect.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/QtDialogView.h"

namespace {

using namespace platform;
using platform::qt::QtDialogViews;

// Control ids of the test form.
enum : ControlId {
  // Builds a small settings form from a DialogDesign through QtDialogViews and checks the Qt
  // widgets it yields against that design. Each widget is found by the object name "control"
  // followed by its control id. A fixture records every DialogEvent the view delivers, so tests
  // can assert that only user actions produce events and the core's own setters do not. Modal runs
  // are driven by zero-delay timers that play the user once the form shows, while a ten-second
  // timer ends any form left open and marks the run as timed out. Keys are sent straight to a
  // widget or to whichever widget has the focus.
  kTabs = 1,
  kPageA,
  kPageB,
  kGroup,
  kCaption,
  kLink,
  kBox,
  kCombo,
  kEdit,
  kSlider,
  kList,
  kMemo,
  kImage,
  kBevel,
  kPanel,
  kOk,
  kCancel,
  // Menu command ids continue from 100, so kSave is 100 and kAbout 101, clear of every control id
  // above.
  kSave = 100,
  kAbout,
};

// Fills only id, kind, parent, bounds and caption; per-kind fields such as maxLength or isDefault
// are set afterwards on the returned design.
ControlDesign Control(ControlId id, ControlKind kind, ControlId parent, gfx::Rect bounds,
                      std::string caption = {}) {
  ControlDesign design;
  design.id = id;
  design.kind = kind;
  design.parent = parent;
  design.bounds = bounds;
  design.caption = std::move(caption);
  return design;
}

// A small settings form: two pages, one of them with a group, and OK/Cancel below.
DialogDesign Design(bool withCancel = true) {
  DialogDesign d;
  d.name = "Tftest";
  d.caption = "Test Settings";
  d.clientWidth = 400;
  d.clientHeight = 300;
  d.border = FormBorder::Single;
  // Two top-level menus with one item each; the first test expects exactly File, Save, Help, About
  // ... in this order.
  d.menu = {{"File", {{kSave, "Save"}}}, {"Help", {{kAbout, "About ..."}}}};
  using K = ControlKind;
  // Order matters twice: the Tab walk follows this design order, and the tweaks below address
  // controls by position, e.g. index 8 is kEdit and 15 is kOk.
  d.controls = {
      Control(kPanel, K::Panel, kFormId, {0, 0, 100, 300}),
      Control(kImage, K::Image, kPanel, {0, 0, 100, 300}),
      Control(kTabs, K::TabControl, kFormId, {104, 4, 396, 260}),
      Control(kPageA, K::TabPage, kTabs, {}, "General"),
      Control(kCaption, K::Label, kPageA, {8, 8, 120, 24}, "Run screensaver on "),
      Control(kCombo, K::ComboBox, kPageA, {124, 8, 280, 30}),
      Control(kGroup, K::GroupBox, kPageA, {8, 40, 280, 120}, "Close Event"),
      Control(kBox, K::CheckBox, kGroup, {8, 20, 200, 40}, "Mouse move"),
      Control(kEdit, K::Edit, kGroup, {8, 44, 40, 68}, "A"),
      Control(kSlider, K::TrackBar, kPageA, {8, 170, 200, 200}),
      Control(kPageB, K::TabPage, kTabs, {}, "Transition Effects"),
      Control(kList, K::CheckList, kPageB, {8, 8, 280, 150}),
      Control(kLink, K::Label, kPageB, {8, 160, 200, 176}, "http://example.com"),
      Control(kMemo, K::Memo, kPageB, {8, 180, 280, 220}),
      Control(kBevel, K::Bevel, kFormId, {104, 264, 396, 266}),
      Control(kOk, K::Button, kFormId, {230, 270, 305, 295}, "OK"),
  };
  // Indices into the list above: 8 is kEdit, 9 kSlider, 12 kLink, 13 kMemo, 15 kOk; inserting a
  // control earlier in the list moves these onto other controls.
  d.controls[8].maxLength = 1;
  d.controls[9].minimum = 1;
  d.controls[9].maximum = 100;
  d.controls[12].link = true;
  d.controls[13].readOnly = true;
  d.controls[15].isDefault = true;
  // Cancel is appended last, so the indices above hold either way; Design(false) gives a form with
  // no cancel button for the Escape test.
  if (withCancel) {
    ControlDesign cancel = Control(kCancel, K::Button, kFormId, {315, 270, 390, 295}, "Cancel");
    cancel.isCancel = true;
    d.controls.push_back(cancel);
  }
  return d;
}

template <class T>
T* Widget(QDialog* form, ControlId id) {
  return form->findChild<T*>(QString("control%1").arg(id));
}

// Converts Qt's position and size into the design's left, top, right, bottom, e.g. QRect(8, 44)
// sized 32x24 becomes {8, 44, 40, 68}.
gfx::Rect Geometry(QWidget* widget) {
  const QRect r = widget->geometry();
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Press and release are delivered synchronously; text carries the typed character, as the "z" in
// the edit test.
void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// The keys reach the widget that has the focus, as the user's would.
void KeyToFocus(QDialog* form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Falls back to the form when no widget has the focus, so the key still lands in the dialog.
  QWidget* focus = QApplication::focusWidget();
  Key(focus ? focus : form, key, modifiers);
}

// Several passes rather than one, so events posted while handling earlier ones are processed as
// well.
void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

class QtDialogViewTest : public ::testing::Test {
 protected:
  // The handler records each event before handing it to onEvent, so a test may react, for instance
  // by ending a modal run, and Kinds still sees the event.
  void Make(const DialogDesign& design) {
    view = views.CreateView(design, nullptr);
    form = QtDialogViews::FormOf(*view);
    ASSERT_NE(form, nullptr);
    view->SetEventHandler([this](const DialogEvent& e) {
      events.push_back(e);
      if (onEvent) onEvent(e);
    });
  }

  // Runs the form modally; `user` plays the user once the form shows. A watchdog ends a form
  // that the user's actions did not close, as a cancel.
  ModalResult RunModal(std::function<void()> user) {
    // A zero-delay timer fires only once ShowModal's event loop runs, so user() acts on a form
    // that is already shown.
    QTimer::singleShot(0, form, [this, user] {
      form->activateWindow();
      Settle();
      user();
    });
    // timedOut lets a test tell this watchdog ending apart from a cancel the user caused.
    QTimer::singleShot(10000, form, [this] {
      timedOut = true;
      form->done(0);
    });
    return view->ShowModal();
  }

  // Keeps the recorded order, so comparing with {Change, CloseUp} checks the sequence as well as
  // the kinds; events of other ids are dropped.
  std::vector<DialogEventKind> Kinds(ControlId id) const {
    std::vector<DialogEventKind> kinds;
    for (const DialogEvent& e : events)
      if (e.id == id) kinds.push_back(e.kind);
    return kinds;
  }

  // views is declared before view, so view is destroyed first and views outlives every view it
  // made.
  QtDialogViews views;
  std::unique_ptr<DialogView> view;
  QDialog* form = nullptr;
  std::vector<DialogEvent> events;
  std::function<void(const DialogEvent&)> onEvent;
  bool timedOut = false;
};

// ---- the form and its controls ----------------------------------------------------------------

TEST_F(QtDialogViewTest, EveryControlIsANativeWidgetAtItsDesignedPlaceWithItsCaption) {
  // Kept as a copy so the loop below can compare each widget with its designed bounds.
  const DialogDesign design = Design();
  Make(design);
  EXPECT_EQ(form->objectName(), "Tftest");
  EXPECT_EQ(form->windowTitle(), "Test Settings");
  EXPECT_EQ(view->ClientRect(), (gfx::Rect{0, 0, 400, 300}));
  QWidget* client = form->findChild<QWidget*>("client");
  ASSERT_NE(client, nullptr);
  // Sizes are read only after showing and settling, so the menu bar has its final height.
  form->show();
  Settle();
  EXPECT_EQ(client->size(), QSize(400, 300));
  QMenuBar* bar = form->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  // The menu bar lies above the client area, which keeps its designed size.
  EXPECT_EQ(form->height(), 300 + bar->height());
  EXPECT_EQ(client->y(), bar->height());

  struct Expected {
    ControlId id;
    const char* className;
    ControlId parent;
  };
  // Expected Qt class and parent of each control; controls whose parent is kFormId sit in the
  // client widget, not in the dialog itself.
  const Expected expected[] = {
      {kPanel, "QFrame", kFormId},    {kImage, "QLabel", kPanel},    {kTabs, "QTabWidget", kFormId},
      {kCaption, "QLabel", kPageA},   {kCombo, "QComboBox", kPageA}, {kGroup, "QGroupBox", kPageA},
      {kBox, "QCheckBox", kGroup},    {kEdit, "QLineEdit", kGroup},  {kSlider, "QSlider", kPageA},
      {kList, "QListWidget", kPageB}, {kLink, "QLabel", kPageB},     {kMemo, "QPlainTextEdit", kPageB},
      {kBevel, "QFrame", kFormId},    {kOk, "QPushButton", kFormId}, {kCancel, "QPushButton", kFormId},
  };
  for (const Expected& e : expected) {
    QWidget* widget = Widget<QWidget>(form, e.id);
    ASSERT_NE(widget, nullptr) << e.id;
    EXPECT_TRUE(widget->inherits(e.className)) << e.id << " is a " << widget->metaObject()->className();
    const ControlDesign* designed = nullptr;
    for (const ControlDesign& c : design.controls)
      if (c.id == e.id) designed = &c;
    // Both the widget's geometry and the view's Bounds must equal the design, in the parent's
    // coordinates.
    EXPECT_EQ(Geometry(widget), designed->bounds) << e.id;
    EXPECT_EQ(view->Bounds(e.id), designed->bounds) << e.id;
    QWidget* parent = e.parent == kFormId ? client : Widget<QWidget>(form, e.parent);
    EXPECT_EQ(widget->parentWidget(), parent) << e.id;
  }

  // Captions byte for byte, trailing blanks included.
  EXPECT_EQ(view->Text(kCaption), "Run screensaver on ");
  EXPECT_EQ(view->Text(kBox), "Mouse move");
  EXPECT_EQ(view->Text(kGroup), "Close Event");
  EXPECT_EQ(view->Text(kPageB), "Transition Effects");
  EXPECT_EQ(view->Text(kOk), "OK");
  // For an edit, the design's caption is its initial text.
  EXPECT_EQ(view->Text(kEdit), "A");
  auto* tabs = Widget<QTabWidget>(form, kTabs);
  EXPECT_EQ(tabs->tabText(0), "General");
  EXPECT_EQ(tabs->tabText(1), "Transition Effects");
  QStringList menus;
  for (QAction* top : bar->actions()) {
    menus << top->text();
    for (QAction* item : top->menu()->actions()) menus << item->text();
  }
  EXPECT_EQ(menus, (QStringList{"File", "Save", "Help", "About ..."}));

  EXPECT_EQ(Widget<QLineEdit>(form, kEdit)->maxLength(), 1);
  auto* slider = Widget<QSlider>(form, kSlider);
  EXPECT_EQ(slider->minimum(), 1);
  EXPECT_EQ(slider->maximum(), 100);
  // A page step moves the slider by one unit.
  EXPECT_EQ(slider->pageStep(), 1);
  EXPECT_TRUE(Widget<QPlainTextEdit>(form, kMemo)->isReadOnly());
  EXPECT_TRUE(Widget<QPushButton>(form, kOk)->isDefault());
  // Only the control flagged isDefault becomes the default button; isCancel does not make Cancel
  // default.
  EXPECT_FALSE(Widget<QPushButton>(form, kCancel)->isDefault());
}

TEST_F(QtDialogViewTest, TextsFromTheProjectStayTextAndEveryControlReadsBackWhatWasSet) {
  Make(Design());
  // Markup and a bare ampersand must read back unchanged and be shown as plain text, not rendered.
  const std::string markup = "<b>Bold & Co</b> <img src=x>";
  view->SetText(kCaption, markup);
  view->SetText(kLink, markup);
  view->SetText(kMemo, "line one\nline <i>two</i>");
  view->SetText(kFormId, "Harbour - Screensaver Settings");
  view->SetText(kPageB, "Effects");
  view->SetText(kEdit, "Q");
  EXPECT_EQ(view->Text(kCaption), markup);
  EXPECT_EQ(Widget<QLabel>(form, kCaption)->textFormat(), Qt::PlainText);
  EXPECT_EQ(Widget<QLabel>(form, kLink)->textFormat(), Qt::PlainText);
  EXPECT_EQ(view->Text(kMemo), "line one\nline <i>two</i>");
  EXPECT_EQ(form->windowTitle(), "Harbour - Screensaver Settings");
  EXPECT_EQ(view->Text(kPageB), "Effects");
  EXPECT_EQ(view->Text(kEdit), "Q");
  // UTF-8 in and out: one character, whatever its bytes.
  view->SetText(kEdit, "\xC3\xA9");
  EXPECT_EQ(view->Text(kEdit), "\xC3\xA9");

  view->SetChecked(kBox, true);
  EXPECT_TRUE(view->IsChecked(kBox));
  view->SetItems(kCombo, {"Entire virtual screen", "Monitor 1 : (0,0,640*480)"});
  // Setting items leaves no selection, which reads as -1.
  EXPECT_EQ(view->ItemIndex(kCombo), -1);
  view->SetItemIndex(kCombo, 1);
  EXPECT_EQ(view->ItemIndex(kCombo), 1);
  // Index 2 is out of range for two items, so the selection clears to -1 instead of staying at 1.
  view->SetItemIndex(kCombo, 2);
  EXPECT_EQ(view->ItemIndex(kCombo), -1);
  EXPECT_EQ(view->Items(kCombo),
            (std::vector<std::string>{"Entire virtual screen", "Monitor 1 : (0,0,640*480)"}));
  // 250 lies above the designed maximum of 100, so the position is clamped to 100.
  view->SetPosition(kSlider, 250);
  EXPECT_EQ(view->Position(kSlider), 100);
  view->SetPosition(kSlider, 20);
  EXPECT_EQ(view->Position(kSlider), 20);

  // A kind mismatch or an unknown id does nothing and reads as empty.
  view->SetChecked(kEdit, true);
  view->SetText(999, "x");
  EXPECT_FALSE(view->IsChecked(kEdit));
  EXPECT_EQ(view->Text(999), "");
  // On a check box, ItemIndex reads as -1 and Position as 0.
  EXPECT_EQ(view->ItemIndex(kBox), -1);
  EXPECT_EQ(view->Position(kBox), 0);

  // The core's own changes are no user's: no event at all.
  EXPECT_TRUE(events.empty());
}

TEST_F(QtDialogViewTest, CheckListOf161ItemsReadsBackTheChecksThatWereSetOrClicked) {
  Make(Design());
  std::vector<std::string> names;
  for (int i = 0; i < 161; ++i) names.push_back("Effect " + std::to_string(i));
  view->SetItems(kList, names);
  EXPECT_EQ(view->Items(kList), names);
  for (int i = 0; i < 161; ++i) EXPECT_FALSE(view->IsItemChecked(kList, i));
  for (int i : {0, 7, 100, 160}) view->SetItemChecked(kList, i, true);
  // Index 161 is one past the last item and is ignored, so the checked set stays the four above.
  view->SetItemChecked(kList, 161, true);
  std::vector<int> checked;
  for (int i = 0; i < 161; ++i)
    if (view->IsItemChecked(kList, i)) checked.push_back(i);
  EXPECT_EQ(checked, (std::vector<int>{0, 7, 100, 160}));
  EXPECT_TRUE(events.empty());

  // The user: Space on the current item flips its check and reports which item it was.
  form->show();
  form->activateWindow();
  // The list lies on the second page, which must be active before it can take the focus.
  view->SetActivePage(kTabs, kPageB);
  auto* list = Widget<QListWidget>(form, kList);
  list->setFocus();
  list->setCurrentRow(7);
  Settle();
  Key(list, Qt::Key_Space);
  // Item 7 was checked before, so Space unchecks it, and the single event names item 7.
  EXPECT_FALSE(view->IsItemChecked(kList, 7));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, DialogEventKind::Change);
  EXPECT_EQ(events[0].id, kList);
  EXPECT_EQ(events[0].item, 7);

  // New items replace the old ones, none checked.
  view->SetItems(kList, {"a", "b"});
  EXPECT_EQ(view->Items(kList).size(), 2u);
  EXPECT_FALSE(view->IsItemChecked(kList, 0));
}

TEST_F(QtDialogViewTest, PagesHideFromTheTabRowAndControlsKeepTheirOwnState) {
  Make(Design());
  view->SetVisible(kPageB, false);
  EXPECT_FALSE(view->IsVisible(kPageB));
  EXPECT_TRUE(view->IsVisible(kPageA));
  auto* tabs = Widget<QTabWidget>(form, kTabs);
  // Hiding a page hides its tab instead of removing it; tab index 1 is the second page.
  EXPECT_FALSE(tabs->isTabVisible(1));
  view->SetVisible(kPageB, true);
  EXPECT_TRUE(tabs->isTabVisible(1));

  view->SetActivePage(kTabs, kPageB);
  EXPECT_EQ(view->ActivePage(kTabs), kPageB);
  // kBox is not a page of kTabs, so the active page stays kPageB.
  view->SetActivePage(kTabs, kBox);
  EXPECT_EQ(view->ActivePage(kTabs), kPageB);

  view->SetEnabled(kGroup, false);
  EXPECT_FALSE(view->IsEnabled(kGroup));
  // IsEnabled reports the control's own flag, true for kBox, while Qt disables the widget along
  // with its group box.
  EXPECT_TRUE(view->IsEnabled(kBox));
  EXPECT_FALSE(Widget<QCheckBox>(form, kBox)->isEnabled());
  view->SetEnabled(kGroup, true);
  view->SetEnabled(kCombo, false);
  EXPECT_FALSE(view->IsEnabled(kCombo));

  view->SetVisible(kPanel, false);
  EXPECT_FALSE(view->IsVisible(kPanel));
  view->SetBounds(kTabs, {4, 4, 296, 260});
  EXPECT_EQ(view->Bounds(kTabs), (gfx::Rect{4, 4, 296, 260}));
  // After this, the form's width equals the new client width of 300, and ClientRect reports the
  // new size.
  view->SetClientSize(300, 300);
  form->show();
  Settle();
  EXPECT_EQ(view->ClientRect(), (gfx::Rect{0, 0, 300, 300}));
  EXPECT_EQ(form->width(), 300);
}

TEST_F(QtDialogViewTest, ImagesShowTheGivenPixels) {
  Make(Design());
  // A 4x2 bitmap of one colour with its bottom-right pixel blue, so both the fill and a single
  // pixel are checked at their places.
  gfx::Bitmap picture(4, 2, gfx::MakePixel(0x30, 0x20, 0x10));
  picture.SetPixel(3, 1, gfx::MakePixel(0, 0, 0xFF));
  view->SetImage(kImage, picture);
  auto* image = Widget<QLabel>(form, kImage);
  const QImage shown = image->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(4, 2));
  EXPECT_EQ(shown.pixel(0, 0), qRgb(0x30, 0x20, 0x10));
  EXPECT_EQ(shown.pixel(3, 1), qRgb(0, 0, 0xFF));
  // An empty bitmap clears the label's pixmap.
  view->SetImage(kImage, gfx::Bitmap());
  EXPECT_TRUE(image->pixmap().isNull());
}

// ---- the user's actions ---------------------------------------------------------------------

TEST_F(QtDialogViewTest, UserActionsReachTheCoreAsEvents) {
  Make(Design());
  // Items and index are set before showing and make no events; only the actions below do.
  view->SetItems(kCombo, {"one", "two", "three"});
  view->SetItemIndex(kCombo, 0);
  form->show();
  form->activateWindow();
  Settle();

  // click() toggles the box as a user's click would, giving exactly one Click event.
  Widget<QCheckBox>(form, kBox)->click();
  EXPECT_TRUE(view->IsChecked(kBox));
  EXPECT_EQ(Kinds(kBox), (std::vector{DialogEventKind::Click}));

  auto* edit = Widget<QLineEdit>(form, kEdit);
  edit->setFocus();
  // Selecting all lets the typed "z" replace "A" within the edit's one-character maximum.
  edit->selectAll();
  Key(edit, Qt::Key_Z, Qt::NoModifier, "z");
  EXPECT_EQ(Kinds(kEdit), (std::vector{DialogEventKind::Change}));

  // A choice in the open list: the change, then the close-up.
  auto* combo = Widget<QComboBox>(form, kCombo);
  // Opening the popup first makes the index change a choice from the open list, so hiding it adds
  // CloseUp after Change.
  combo->showPopup();
  Settle();
  combo->setCurrentIndex(2);
  combo->hidePopup();
  Settle();
  EXPECT_EQ(Kinds(kCombo), (std::vector{DialogEventKind::Change, DialogEventKind::CloseUp}));
  EXPECT_EQ(view->ItemIndex(kCombo), 2);

  // The action moves the slider by its page step of 1 and reports one Change.
  Widget<QSlider>(form, kSlider)->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Kinds(kSlider), (std::vector{DialogEventKind::Change}));

  view->SetActivePage(kTabs, kPageB);
  auto* link = Widget<QLabel>(form, kLink);
  // The link is a plain-text label, so the click is made of raw press and release events at a
  // point inside it.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), link->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), link->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(link, &press);
  QApplication::sendEvent(link, &release);
  EXPECT_EQ(Kinds(kLink), (std::vector{DialogEventKind::Click}));

  QMenuBar* bar = form->findChild<QMenuBar*>();
  // The second top-level menu is Help, and its first item is About, reported as a Menu event with
  // kAbout as id.
  bar->actions()[1]->menu()->actions()[0]->trigger();
  EXPECT_EQ(Kinds(kAbout), (std::vector{DialogEventKind::Menu}));
}

TEST_F(QtDialogViewTest, TabWalksTheControlsInDesignOrderAndSkipsHiddenPages) {
  Make(Design());
  form->show();
  form->activateWindow();
  Settle();
  // The walk starts at the tab control; eight presses go once round page one and the buttons, then
  // wrap from kCancel back to kTabs and kCombo.
  Widget<QTabWidget>(form, kTabs)->setFocus();
  Settle();
  std::vector<ControlId> walked;
  for (int i = 0; i < 8; ++i) {
    KeyToFocus(form, Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ControlId id = -1;
    // Climbs from the focused widget to the nearest ancestor that carries a control id, since
    // focus may rest on an inner child of a control; -1 stays if none has one.
    for (QWidget* w = focus; w != nullptr && id < 0; w = w->parentWidget()) id = QtDialogViews::IdOf(w);
    walked.push_back(id);
  }
  // The second page's list, link and memo are not shown, so Tab passes them by.
  EXPECT_EQ(walked, (std::vector<ControlId>{kCombo, kBox, kEdit, kSlider, kOk, kCancel, kTabs, kCombo}));
}

TEST_F(QtDialogViewTest, EnterPressesTheDefaultButtonAndEscapeTheCancelButton) {
  Make(Design());
  // This core ends the run itself on an OK or Cancel click; Enter and Escape only click the
  // buttons.
  onEvent = [this](const DialogEvent& e) {
    if (e.kind != DialogEventKind::Click) return;
    if (e.id == kOk) view->EndModal(ModalResult::Ok);
    if (e.id == kCancel) view->EndModal(ModalResult::Cancel);
  };
  // Enter in an edit, with a check box focused, and Escape anywhere.
  EXPECT_EQ(RunModal([this] {
              Widget<QLineEdit>(form, kEdit)->setFocus();
              KeyToFocus(form, Qt::Key_Return);
            }),
            ModalResult::Ok);
  EXPECT_EQ(Kinds(kOk).size(), 1u);
  EXPECT_EQ(RunModal([this] {
              Widget<QCheckBox>(form, kBox)->setFocus();
              // Keypad Enter carries the keypad modifier, as a real keypad key would.
              KeyToFocus(form, Qt::Key_Enter, Qt::KeypadModifier);
            }),
            ModalResult::Ok);
  // In the check list and the read-only memo as well.
  for (ControlId id : {kList, kMemo}) {
    EXPECT_EQ(RunModal([this, id] {
                view->SetActivePage(kTabs, kPageB);
                Widget<QWidget>(form, id)->setFocus();
                KeyToFocus(form, Qt::Key_Return);
              }),
              ModalResult::Ok)
        << id;
  }
  EXPECT_EQ(RunModal([this] {
              Widget<QLineEdit>(form, kEdit)->setFocus();
              KeyToFocus(form, Qt::Key_Escape);
            }),
            ModalResult::Cancel);
  // Cancel was clicked exactly once, by the Escape run.
  EXPECT_EQ(Kinds(kCancel).size(), 1u);
  EXPECT_FALSE(timedOut);
  EXPECT_FALSE(form->isVisible());

  // A core that refuses OK (validation) keeps the form open.
  onEvent = nullptr;
  // With no handler the OK click ends nothing, so the form stays visible until close() ends the
  // run with Cancel.
  EXPECT_EQ(RunModal([this] {
              KeyToFocus(form, Qt::Key_Return);
              Settle();
              EXPECT_TRUE(form->isVisible());
              form->close();
            }),
            ModalResult::Cancel);
  EXPECT_FALSE(timedOut);
}

TEST_F(QtDialogViewTest, WithoutACancelButtonEscapeAndTheCloseButtonEndWithCancel) {
  Make(Design(false));
  // Escape with no cancel button and the close button both end with Cancel, and neither makes an
  // event.
  EXPECT_EQ(RunModal([this] { KeyToFocus(form, Qt::Key_Escape); }), ModalResult::Cancel);
  EXPECT_EQ(RunModal([this] { form->close(); }), ModalResult::Cancel);
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(events.empty());
}

TEST_F(QtDialogViewTest, ANestedFormStaysAboveItsOwnerCentredOnItAndMessagesAreModalText) {
  Make(Design());
  DialogDesign about;
  about.name = "Tfabout";
  about.caption = "About";
  about.clientWidth = 200;
  about.clientHeight = 100;
  // The box is centred on its owner's frame, checked to within 2 pixels below.
  about.placement = FormPlacement::OwnerCenter;
  about.controls = {Control(1, ControlKind::Button, kFormId, {60, 60, 140, 85}, "OK")};
  about.controls[0].isDefault = true;
  // Passing view.get() as owner makes the box's form a child of the main form.
  std::unique_ptr<DialogView> box = views.CreateView(about, view.get());
  QDialog* boxForm = QtDialogViews::FormOf(*box);
  EXPECT_EQ(boxForm->parentWidget(), form);
  // Any event, here the click of the box's default OK button, ends the box with Ok.
  box->SetEventHandler([&box](const DialogEvent&) { box->EndModal(ModalResult::Ok); });

  QRect ownerFrame;
  QPoint boxCentre;
  QString messageText;
  Qt::TextFormat messageFormat = Qt::AutoText;
  QWidget* messageParent = nullptr;
  // Timers nest in order: the first acts once the box's loop is running, the one inside it once
  // the message box's loop is running, so each acts on the window then on top.
  const ModalResult result = RunModal([&] {
    ownerFrame = form->frameGeometry();
    QTimer::singleShot(0, boxForm, [&] {
      boxCentre = boxForm->frameGeometry().center();
      QTimer::singleShot(0, boxForm, [&] {
        // The message box is found as the active modal widget while ShowMessage waits for it to be
        // dismissed.
        auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(message, nullptr);
        messageText = message->text();
        messageFormat = message->textFormat();
        messageParent = message->parentWidget();
        // Return dismisses the message so ShowMessage returns; the next Return then presses the
        // box's default OK.
        Key(message, Qt::Key_Return);
      });
      box->ShowMessage("Harbour", "Please specified a key to close screensaver.", MessageKind::Warning);
      Key(boxForm, Qt::Key_Return);
    });
    EXPECT_EQ(box->ShowModal(), ModalResult::Ok);
    // Closing the main form ends the outer run, which reads as Cancel.
    form->close();
  });
  EXPECT_EQ(result, ModalResult::Cancel);
  EXPECT_FALSE(timedOut);
  // A Manhattan distance of at most 2, e.g. a centre off by (1, 1), allows for rounding of odd
  // sizes.
  EXPECT_LE((boxCentre - ownerFrame.center()).manhattanLength(), 2);
  EXPECT_EQ(messageText, "Please specified a key to close screensaver.");
  EXPECT_EQ(messageFormat, Qt::PlainText);
  EXPECT_EQ(messageParent, boxForm);
}

}  // namespace
