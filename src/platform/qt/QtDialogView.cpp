/*
 * Builds a Qt dialog from a DialogDesign and lets the core drive it by control id. The constructor
 * makes one widget per designed control inside a fixed-size client area and records each in
 * `controls_` with its kind and designed parent. Setters and getters look a control up by id and
 * cast its widget according to that kind. User signals become DialogEvents through `Raise`. Any
 * setter that holds a `Quiet` guard bumps `quiet_`, so the signals its own changes fire are
 * dropped. `ShowModal` centres the form, runs it modally and maps the result to Ok or Cancel.
 */
#include "platform/qt/QtDialogView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <map>

namespace platform::qt {

namespace {

// The property under which every control widget, tab page and menu action stores its id; `IdOf`
// reads it back, so both sides must use this one constant.
const char* const kIdProperty = "zemraControlId";

// A dialog border: fixed size, a title with the system menu and a close button only.
const Qt::WindowFlags kFormFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                   Qt::MSWindowsFixedSizeDialogHint;

// The forms are laid out for the small dialog font of Windows (8 points, 11 pixels); a
// condensed sans serif of that height fits their captions where the desktop's wider default
// would cut them off.
QFont FormFont() {
  // Starting from the application font keeps its other attributes and replaces only the family
  // list and the size; Qt tries the families in order, and the first one installed wins.
  QFont font = QApplication::font();
  font.setFamilies({"DejaVu Sans Condensed", "Nimbus Sans", "Liberation Sans", "DejaVu Sans"});
  font.setPixelSize(11);
  return font;
}

// The explicit length makes a std::string with embedded zero bytes convert whole instead of
// stopping at the first zero; `S` converts back through UTF-8.
QString Q(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string S(const QString& text) { return text.toStdString(); }
// Rects carry edges, QRect carries origin and size: {10, 20, 110, 70} becomes QRect(10, 20, 100,
// 50). `FromQRect` adds the width rather than using QRect::right(), which is left + width - 1, so
// the round trip returns the same four numbers.
QRect ToQRect(const gfx::Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
gfx::Rect FromQRect(const QRect& r) {
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Red sits in the low byte, then green, then blue, and the top byte is ignored: 0x00FF8000 gives
// red 0x00, green 0x80, blue 0xFF.
QColor FromColorRef(std::uint32_t colorRef) {
  return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

// The form: Escape presses the cancel button, so the core hears of it as of a click.
class QtForm final : public QDialog {
 public:
  // With WA_QuitOnClose off, closing this form never counts towards Qt quitting the application
  // when its last window closes.
  explicit QtForm(QWidget* owner) : QDialog(owner, kFormFlags) { setAttribute(Qt::WA_QuitOnClose, false); }

  // A QPointer reads null once the button is deleted, so the Escape check never touches a
  // destroyed button.
  QPointer<QPushButton> cancelButton;

 protected:
  // Only a plain Escape with a visible, enabled cancel button is taken here. Any other key,
  // including Escape with no usable cancel button, goes to QDialog, which rejects the dialog on
  // Escape; `ShowModal` then reports Cancel.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && cancelButton &&
        cancelButton->isVisible() && cancelButton->isEnabled()) {
      cancelButton->click();
      return;
    }
    QDialog::keyPressEvent(event);
  }
};

// A label that is a link: hand cursor, link colour, a click (or Space when focused) reports.
class LinkLabel final : public QLabel {
 public:
  // With TabFocus the link can be reached with Tab, and that focus is what lets Space in
  // `keyPressEvent` reach it. The colour is set on WindowText, the role QLabel paints its text
  // with.
  explicit LinkLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0xCC));
    setPalette(palette);
  }

  std::function<void()> onClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The click fires on release, and only when the release lands inside the label, so a press
    // dragged off the label does not report. Returning early skips QLabel's own handling.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) {
      onClick();
      return;
    }
    QLabel::mouseReleaseEvent(event);
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Space && onClick) {
      onClick();
      return;
    }
    QLabel::keyPressEvent(event);
  }
};

// A drop-down list that reports when its list closes, after the choice made in it is applied
// (Qt applies the choice right after hiding the list).
class DropDownList final : public QComboBox {
 public:
  explicit DropDownList(QWidget* parent) : QComboBox(parent) {}

  // Set by `BuildList`; it is called from the event loop, never from inside `hidePopup`.
  std::function<void()> onCloseUp;

  void showPopup() override {
    // `open_` makes `hidePopup` report only a list that `showPopup` opened. A `hidePopup` call
    // without a shown list stays silent, and a second hide does not report again.
    open_ = true;
    QComboBox::showPopup();
  }

  void hidePopup() override {
    QComboBox::hidePopup();
    if (!open_) return;
    open_ = false;
    // The zero-delay timer runs `onCloseUp` after control returns to the event loop, so the choice
    // Qt applies after hiding the list, and its Change event, come first. Passing `this` as the
    // context drops the call if the box is deleted before then.
    if (onCloseUp) QTimer::singleShot(0, this, [this] { onCloseUp(); });
  }

 private:
  bool open_ = false;
};

}  // namespace

// Each 32-bit pixel is copied as a whole word, one row at a time, because the bitmap's rows and
// the image's scan lines are addressed separately. An empty picture yields a null QImage.
QImage ToQImage(const gfx::Bitmap& picture) {
  if (picture.IsEmpty()) return {};
  QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(picture.Row(y));
    auto* to = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    // The fourth byte is unused in our pictures; Qt wants it opaque.
    for (std::int32_t x = 0; x < picture.Width(); ++x) to[x] = from[x] | 0xFF000000u;
  }
  return image;
}

namespace {

// The view owns its form and maps every ControlId to the widget built for it. All state the core
// sees lives in the widgets themselves, so every getter reads straight from Qt.
class QtDialogView final : public DialogView {
 public:
  QtDialogView(const DialogDesign& design, DialogView* owner);
  ~QtDialogView() override;

  QDialog* Form() const { return form_; }

  void SetEventHandler(std::function<void(const DialogEvent&)> handler) override {
    handler_ = std::move(handler);
  }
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

 private:
  struct Control {
    // `kind` decides which widget class the code may cast `widget` to. `parent` is the designed
    // parent id, which `TabsOf` and `SetActivePage` use to pair pages with their tab control.
    ControlKind kind;
    QWidget* widget;
    ControlId parent;
  };

  // The control `id` when it is of `kind`; null otherwise.
  template <class T>
  T* Find(ControlId id, ControlKind kind) const {
    auto it = controls_.find(id);
    if (it == controls_.end() || it->second.kind != kind) return nullptr;
    // The static_cast holds only because `Build` makes one class per kind: ComboBox a QComboBox,
    // CheckList a QListWidget, TrackBar a QSlider, Image a QLabel, TabControl a QTabWidget,
    // CheckBox a QCheckBox. The kind test above keeps a wrong id from being cast.
    return static_cast<T*>(it->second.widget);
  }
  const Control* Find(ControlId id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
  }

  void BuildMenu(const std::vector<MenuDesign>& menu);
  QWidget* Build(const ControlDesign& design, QWidget* container);
  QWidget* BuildPanel(const ControlDesign& design, QWidget* container);
  QWidget* BuildLabel(const ControlDesign& design, QWidget* container);
  QWidget* BuildInput(const ControlDesign& design, QWidget* container);
  QWidget* BuildList(const ControlDesign& design, QWidget* container);
  QWidget* BuildButton(const ControlDesign& design, QWidget* container);
  QWidget* Container(ControlId parent) const;
  QTabWidget* TabsOf(ControlId page) const;
  void Place();
  void Raise(const DialogEvent& event);

  // Owned by this view and deleted in the destructor. It is also a Qt child of the owner's form,
  // and the QPointer reads null if Qt deletes it along with that owner.
  QPointer<QtForm> form_;
  // The parent of every top-level control; its fixed size is the design's client size, and
  // controls are placed in it at absolute positions.
  QWidget* client_ = nullptr;
  // Not owned; used only to find the owner's form for parenting and placement.
  DialogView* owner_;
  FormPlacement placement_;
  // One entry per built control. Menu items carry ids too but are not listed here, so the control
  // setters ignore them.
  std::map<ControlId, Control> controls_;
  std::function<void(const DialogEvent&)> handler_;
  int quiet_ = 0;  // above 0 while the core changes controls: their signals are not the user's
};

// While alive, the signals of the controls come from the core, not from the user.
class Quiet {
 public:
  explicit Quiet(int& counter) : counter_(counter) { ++counter_; }
  ~Quiet() { --counter_; }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  int& counter_;
};

QtDialogView::QtDialogView(const DialogDesign& design, DialogView* owner)
    : owner_(owner), placement_(design.placement) {
  // When the owner is a Qt view, its form becomes the Qt parent of the new form.
  QWidget* ownerForm = owner ? QtDialogViews::FormOf(*owner) : nullptr;
  form_ = new QtForm(ownerForm);
  form_->setObjectName(Q(design.name));
  form_->setFont(FormFont());
  form_->setWindowTitle(Q(design.caption));

  // Zero margins and SetFixedSize make the form exactly as large as the menu bar plus the client
  // area, and the user cannot resize it. The client area's origin is therefore the form's client
  // origin just below the menu.
  auto* layout = new QVBoxLayout(form_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  if (!design.menu.empty()) BuildMenu(design.menu);
  // `setMenuBar` places the bar above the layout's items instead of as one of them; `BuildMenu`
  // parents the bar to the form so `findChild` finds it here.
  if (QMenuBar* bar = form_->findChild<QMenuBar*>()) layout->setMenuBar(bar);
  client_ = new QWidget(form_);
  client_->setObjectName("client");
  client_->setFixedSize(design.clientWidth, design.clientHeight);
  layout->addWidget(client_);

  // Each widget joins the end of the form's focus chain as it is made, so Tab follows the
  // design's order, as a dialog template's does.
  for (const ControlDesign& control : design.controls) {
    // The form's own id and repeated ids are skipped, so the first entry with an id wins. A
    // control whose parent is unknown, or is not a container, gets no container and is dropped,
    // which means a parent must come before its children in `design.controls`.
    if (control.id == kFormId || controls_.count(control.id) != 0) continue;
    QWidget* container = Container(control.parent);
    if (container == nullptr) continue;
    QWidget* widget = Build(control, container);
    if (widget == nullptr) continue;
    // Id 12 becomes "control12".
    widget->setObjectName(QString("control%1").arg(control.id));
    widget->setProperty(kIdProperty, control.id);
    // A control is registered only when `Build` returned a widget, so a dropped entry leaves its
    // id free for a later entry.
    controls_[control.id] = {control.kind, widget, control.parent};
  }
}

// Deleting the form deletes every child widget with it. If Qt already deleted the form, `data()`
// is null and the delete does nothing.
QtDialogView::~QtDialogView() { delete form_.data(); }

void QtDialogView::BuildMenu(const std::vector<MenuDesign>& menu) {
  auto* bar = new QMenuBar(form_);
  bar->setObjectName("menu");
  for (const MenuDesign& design : menu) {
    QMenu* drop = bar->addMenu(Q(design.caption));
    for (const MenuItemDesign& item : design.items) {
      QAction* action = drop->addAction(Q(item.caption));
      action->setObjectName(QString("control%1").arg(item.id));
      action->setProperty(kIdProperty, item.id);
      // NoRole keeps Qt's caption-based heuristic from moving an item into a platform application
      // menu.
      action->setMenuRole(QAction::NoRole);
      const ControlId id = item.id;
      // Using the form as the context ends the connection when the form is destroyed.
      QObject::connect(action, &QAction::triggered, form_, [this, id] {
        Raise({DialogEventKind::Menu, id});
      });
    }
  }
}

QWidget* QtDialogView::Container(ControlId parent) const {
  // Top-level controls go into the client area, not into the form.
  if (parent == kFormId) return client_;
  const Control* control = Find(parent);
  if (control == nullptr) return nullptr;
  switch (control->kind) {
    case ControlKind::Panel:
    case ControlKind::GroupBox:
    case ControlKind::TabPage:
    // The tab widget is returned so that pages can be added to it; `Build` deletes any other kind
    // of widget placed there.
    case ControlKind::TabControl:  // for its pages only
      return control->widget;
    default:
      return nullptr;
  }
}

QTabWidget* QtDialogView::TabsOf(ControlId page) const {
  const Control* control = Find(page);
  if (control == nullptr || control->kind != ControlKind::TabPage) return nullptr;
  // The page's designed parent must be a registered tab control: page 7 with parent 5 gives the
  // QTabWidget of control 5, otherwise null.
  return Find<QTabWidget>(control->parent, ControlKind::TabControl);
}

QWidget* QtDialogView::Build(const ControlDesign& design, QWidget* container) {
  QWidget* widget = nullptr;
  switch (design.kind) {
    case ControlKind::Panel:
    case ControlKind::GroupBox:
    case ControlKind::Bevel:
    case ControlKind::TabControl:
      widget = BuildPanel(design, container);
      break;
    case ControlKind::TabPage: {
      // `addTab` reparents the page into the tab widget. The early return skips `setGeometry`
      // because the tab widget sizes its pages, and `SetBounds` refuses pages for the same reason.
      auto* tabs = qobject_cast<QTabWidget*>(container);
      if (tabs == nullptr) return nullptr;
      auto* page = new QWidget;
      tabs->addTab(page, Q(design.caption));
      return page;
    }
    case ControlKind::Label:
    case ControlKind::Image:
      widget = BuildLabel(design, container);
      break;
    case ControlKind::CheckBox:
    case ControlKind::Edit:
    case ControlKind::Memo:
    case ControlKind::TrackBar:
      widget = BuildInput(design, container);
      break;
    case ControlKind::ComboBox:
    case ControlKind::CheckList:
      widget = BuildList(design, container);
      break;
    case ControlKind::Button:
      widget = BuildButton(design, container);
      break;
  }
  // A Button whose parent is a TabControl, for example, is built here and then deleted; the null
  // return keeps the constructor from registering it.
  if (widget != nullptr && qobject_cast<QTabWidget*>(container) != nullptr) {
    delete widget;  // a tab control holds pages only
    return nullptr;
  }
  // Bounds are relative to the container: the client area, a panel, a group box or a tab page.
  if (widget != nullptr) widget->setGeometry(ToQRect(design.bounds));
  return widget;
}

QWidget* QtDialogView::BuildPanel(const ControlDesign& design, QWidget* container) {
  switch (design.kind) {
    case ControlKind::GroupBox:
      return new QGroupBox(Q(design.caption), container);
    case ControlKind::TabControl:
      return new QTabWidget(container);
    case ControlKind::Bevel: {
      auto* line = new QFrame(container);
      // The orientation follows the shape: 200 wide and 2 high gives a horizontal line, and a
      // square counts as horizontal because of the >= comparison.
      const bool across =
          design.bounds.right - design.bounds.left >= design.bounds.bottom - design.bounds.top;
      line->setFrameShape(across ? QFrame::HLine : QFrame::VLine);
      line->setFrameShadow(QFrame::Sunken);
      return line;
    }
    default: {
      auto* panel = new QFrame(container);
      if (design.lowered) panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      // A panel keeps its inherited background unless a colour is given. `setAutoFillBackground`
      // is what makes a QFrame paint its Window colour at all.
      if (design.color != 0xFFFFFFFFu) {
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, FromColorRef(design.color));
        panel->setPalette(palette);
        panel->setAutoFillBackground(true);
      }
      return panel;
    }
  }
}

QWidget* QtDialogView::BuildLabel(const ControlDesign& design, QWidget* container) {
  if (design.kind == ControlKind::Image) {
    auto* image = new QLabel(container);
    // With stretch the pixmap is scaled to the label's size; without it, the pixmap is centred at
    // its own size.
    image->setScaledContents(design.stretch);
    image->setAlignment(Qt::AlignCenter);
    return image;
  }
  QLabel* label;
  if (design.link) {
    auto* link = new LinkLabel(container);
    const ControlId id = design.id;
    link->onClick = [this, id] { Raise({DialogEventKind::Click, id}); };
    label = link;
  } else {
    label = new QLabel(container);
  }
  // Texts come from the project: markup in them is shown, not obeyed.
  label->setTextFormat(Qt::PlainText);
  label->setText(Q(design.caption));
  label->setWordWrap(design.wordWrap);
  // Wrapped labels start at the top left, while single-line labels are centred vertically within
  // their bounds.
  label->setAlignment(design.wordWrap ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter);
  // `fontHeight` is in pixels; zero or less keeps the form font's 11 pixels, and the font is
  // copied only when something actually changes.
  if (design.bold || design.fontHeight > 0) {
    QFont font = label->font();
    font.setBold(design.bold);
    if (design.fontHeight > 0) font.setPixelSize(design.fontHeight);
    label->setFont(font);
  }
  return label;
}

QWidget* QtDialogView::BuildInput(const ControlDesign& design, QWidget* container) {
  const ControlId id = design.id;
  switch (design.kind) {
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(Q(design.caption), container);
      // `clicked` fires on user clicks and `click()`, but not on `setChecked`, so checking a box
      // from the core reports nothing.
      QObject::connect(box, &QCheckBox::clicked, box, [this, id] { Raise({DialogEventKind::Click, id}); });
      return box;
    }
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(Q(design.caption), container);
      if (design.maxLength > 0) edit->setMaxLength(design.maxLength);
      edit->setReadOnly(design.readOnly);
      // `textEdited` fires only for user edits and never for `setText`, so Change events here come
      // from typing.
      QObject::connect(edit, &QLineEdit::textEdited, edit, [this, id] {
        Raise({DialogEventKind::Change, id});
      });
      return edit;
    }
    case ControlKind::Memo: {
      auto* memo = new QPlainTextEdit(container);
      memo->setPlainText(Q(design.caption));
      memo->setReadOnly(design.readOnly);
      memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      memo->setTabChangesFocus(true);
      // `textChanged` also fires on `setPlainText`, so it is the `Quiet` guard in `SetText` that
      // keeps the core's own updates from coming back as Change events.
      QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this, id] {
        Raise({DialogEventKind::Change, id});
      });
      return memo;
    }
    default: {
      auto* slider = new QSlider(Qt::Horizontal, container);
      // A maximum below the minimum collapses the range: min 10 and max 5 give 10..10.
      slider->setRange(design.minimum, std::max(design.minimum, design.maximum));
      slider->setPageStep(std::max(1, design.pageSize));
      slider->setTickPosition(QSlider::TicksBelow);
      // Aims for about ten tick intervals: 0..100 ticks every 10, and 0..5 gives 0, which is
      // raised to 1.
      slider->setTickInterval(std::max(1, (design.maximum - design.minimum) / 10));
      // `valueChanged` fires on `setValue` too, which is why `SetPosition` holds a `Quiet` guard.
      QObject::connect(slider, &QSlider::valueChanged, slider, [this, id] {
        Raise({DialogEventKind::Change, id});
      });
      return slider;
    }
  }
}

QWidget* QtDialogView::BuildList(const ControlDesign& design, QWidget* container) {
  const ControlId id = design.id;
  if (design.kind == ControlKind::ComboBox) {
    auto* combo = new DropDownList(container);
    // `currentIndexChanged` also fires on `clear`, `addItem` and `setCurrentIndex`; `SetItems` and
    // `SetItemIndex` stay quiet for that reason.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this, id] {
      Raise({DialogEventKind::Change, id});
    });
    combo->onCloseUp = [this, id] { Raise({DialogEventKind::CloseUp, id}); };
    return combo;
  }
  auto* list = new QListWidget(container);
  list->setUniformItemSizes(true);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // `itemChanged` fires on any change to an item's data, including `setCheckState` while
  // `SetItems` fills the list. The event carries the row as its third field.
  QObject::connect(list, &QListWidget::itemChanged, list, [this, id, list](QListWidgetItem* item) {
    Raise({DialogEventKind::Change, id, list->row(item)});
  });
  return list;
}

QWidget* QtDialogView::BuildButton(const ControlDesign& design, QWidget* container) {
  auto* button = new QPushButton(Q(design.caption), container);
  const ControlId id = design.id;
  QObject::connect(button, &QPushButton::clicked, button, [this, id] {
    Raise({DialogEventKind::Click, id});
  });
  // QDialog presses the default button when Enter is pressed in the form.
  if (design.isDefault) button->setDefault(true);
  // If several buttons are marked as cancel, the last one built is the one Escape presses.
  if (design.isCancel) form_->cancelButton = button;
  return button;
}

void QtDialogView::Raise(const DialogEvent& event) {
  if (quiet_ > 0 || !handler_) return;
  // The handler may replace itself; the one running stays alive until it returns.
  auto handler = handler_;
  handler(event);
}

// ---- texts, states and geometry ---------------------------------------------------------------

void QtDialogView::SetText(ControlId id, const std::string& text) {
  // The guard covers the whole call, including the form's title.
  Quiet quiet(quiet_);
  if (id == kFormId) {
    form_->setWindowTitle(Q(text));
    return;
  }
  const Control* control = Find(id);
  if (control == nullptr) return;
  QWidget* widget = control->widget;
  switch (control->kind) {
    case ControlKind::Label:
      static_cast<QLabel*>(widget)->setText(Q(text));
      break;
    case ControlKind::CheckBox:
    case ControlKind::Button:
      static_cast<QAbstractButton*>(widget)->setText(Q(text));
      break;
    case ControlKind::GroupBox:
      static_cast<QGroupBox*>(widget)->setTitle(Q(text));
      break;
    case ControlKind::Edit:
      static_cast<QLineEdit*>(widget)->setText(Q(text));
      break;
    case ControlKind::Memo:
      static_cast<QPlainTextEdit*>(widget)->setPlainText(Q(text));
      break;
    case ControlKind::TabPage:
      // A page has no text of its own; its caption is the tab text at the page's index in its tab
      // widget.
      if (QTabWidget* tabs = TabsOf(id)) tabs->setTabText(tabs->indexOf(widget), Q(text));
      break;
    default:
      break;
  }
}

std::string QtDialogView::Text(ControlId id) const {
  if (id == kFormId) return S(form_->windowTitle());
  const Control* control = Find(id);
  if (control == nullptr) return {};
  QWidget* widget = control->widget;
  switch (control->kind) {
    case ControlKind::Label:
      return S(static_cast<QLabel*>(widget)->text());
    case ControlKind::CheckBox:
    case ControlKind::Button:
      return S(static_cast<QAbstractButton*>(widget)->text());
    case ControlKind::GroupBox:
      return S(static_cast<QGroupBox*>(widget)->title());
    case ControlKind::Edit:
      return S(static_cast<QLineEdit*>(widget)->text());
    case ControlKind::Memo:
      return S(static_cast<QPlainTextEdit*>(widget)->toPlainText());
    case ControlKind::ComboBox:
      // For a combo box the text is the current item's text, or empty when no item is selected.
      return S(static_cast<QComboBox*>(widget)->currentText());
    case ControlKind::TabPage:
      if (QTabWidget* tabs = TabsOf(id)) return S(tabs->tabText(tabs->indexOf(widget)));
      return {};
    default:
      return {};
  }
}

void QtDialogView::SetVisible(ControlId id, bool visible) {
  const Control* control = Find(id);
  if (control == nullptr) return;
  Quiet quiet(quiet_);
  if (control->kind == ControlKind::TabPage) {
    // A hidden tab keeps its page in the tab widget; only the tab button goes away.
    if (QTabWidget* tabs = TabsOf(id)) tabs->setTabVisible(tabs->indexOf(control->widget), visible);
    return;
  }
  control->widget->setVisible(visible);
}

bool QtDialogView::IsVisible(ControlId id) const {
  // Only the form reports whether it is actually on screen. For a control, `isHidden` reports the
  // control's own flag, so a control inside a hidden container still counts as visible.
  if (id == kFormId) return form_->isVisible();
  const Control* control = Find(id);
  if (control == nullptr) return false;
  if (control->kind == ControlKind::TabPage) {
    QTabWidget* tabs = TabsOf(id);
    return tabs != nullptr && tabs->isTabVisible(tabs->indexOf(control->widget));
  }
  return !control->widget->isHidden();
}

void QtDialogView::SetEnabled(ControlId id, bool enabled) {
  const Control* control = Find(id);
  if (control == nullptr) return;
  if (control->kind == ControlKind::TabPage) {
    // A disabled page is a disabled tab: the page cannot be selected but stays in place.
    if (QTabWidget* tabs = TabsOf(id)) tabs->setTabEnabled(tabs->indexOf(control->widget), enabled);
    return;
  }
  control->widget->setEnabled(enabled);
}

bool QtDialogView::IsEnabled(ControlId id) const {
  const Control* control = Find(id);
  if (control == nullptr) return false;
  if (control->kind == ControlKind::TabPage) {
    QTabWidget* tabs = TabsOf(id);
    return tabs != nullptr && tabs->isTabEnabled(tabs->indexOf(control->widget));
  }
  // The control's own state; a disabled container greys it without changing it.
  return !control->widget->testAttribute(Qt::WA_ForceDisabled);
}

void QtDialogView::SetBounds(ControlId id, const gfx::Rect& bounds) {
  const Control* control = Find(id);
  // A page always fills its tab control's display area.
  if (control == nullptr || control->kind == ControlKind::TabPage) return;
  control->widget->setGeometry(ToQRect(bounds));
}

gfx::Rect QtDialogView::Bounds(ControlId id) const {
  // The form's bounds are its client area at the origin, not its window frame.
  if (id == kFormId) return ClientRect();
  const Control* control = Find(id);
  return control == nullptr ? gfx::Rect{} : FromQRect(control->widget->geometry());
}

void QtDialogView::SetClientSize(std::int32_t width, std::int32_t height) {
  // Negative sizes are clamped to zero. The layout's fixed-size constraint then resizes the form
  // around the new client size.
  client_->setFixedSize(std::max(0, width), std::max(0, height));
}

gfx::Rect QtDialogView::ClientRect() const { return {0, 0, client_->width(), client_->height()}; }

void QtDialogView::SetChecked(ControlId id, bool checked) {
  if (auto* box = Find<QCheckBox>(id, ControlKind::CheckBox)) {
    Quiet quiet(quiet_);
    box->setChecked(checked);
  }
}

bool QtDialogView::IsChecked(ControlId id) const {
  auto* box = Find<QCheckBox>(id, ControlKind::CheckBox);
  return box != nullptr && box->isChecked();
}

// ---- lists -----------------------------------------------------------------------------------

void QtDialogView::SetItems(ControlId id, const std::vector<std::string>& items) {
  Quiet quiet(quiet_);
  if (auto* combo = Find<QComboBox>(id, ControlKind::ComboBox)) {
    combo->clear();
    for (const std::string& item : items) combo->addItem(Q(item));
    // Without this, QComboBox would select the first item added; after `SetItems` nothing is
    // selected, and `ItemIndex` returns -1.
    combo->setCurrentIndex(-1);
  } else if (auto* list = Find<QListWidget>(id, ControlKind::CheckList)) {
    list->clear();
    for (const std::string& text : items) {
      auto* item = new QListWidgetItem(Q(text), list);
      // The flags leave out ItemIsEditable, so the user can check items but cannot rename them.
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
  }
}

std::vector<std::string> QtDialogView::Items(ControlId id) const {
  std::vector<std::string> items;
  if (auto* combo = Find<QComboBox>(id, ControlKind::ComboBox)) {
    for (int i = 0; i < combo->count(); ++i) items.push_back(S(combo->itemText(i)));
  } else if (auto* list = Find<QListWidget>(id, ControlKind::CheckList)) {
    for (int i = 0; i < list->count(); ++i) items.push_back(S(list->item(i)->text()));
  }
  return items;
}

void QtDialogView::SetItemIndex(ControlId id, int index) {
  Quiet quiet(quiet_);
  if (auto* combo = Find<QComboBox>(id, ControlKind::ComboBox)) {
    // An out-of-range index clears the selection: with 3 items, index 3 becomes -1.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
  } else if (auto* list = Find<QListWidget>(id, ControlKind::CheckList)) {
    list->setCurrentRow(index >= 0 && index < list->count() ? index : -1);
  }
}

int QtDialogView::ItemIndex(ControlId id) const {
  if (auto* combo = Find<QComboBox>(id, ControlKind::ComboBox)) return combo->currentIndex();
  if (auto* list = Find<QListWidget>(id, ControlKind::CheckList)) return list->currentRow();
  // Unknown ids and other kinds report -1, the same as a list with nothing selected.
  return -1;
}

void QtDialogView::SetItemChecked(ControlId id, int index, bool checked) {
  auto* list = Find<QListWidget>(id, ControlKind::CheckList);
  // Indexes outside 0..count-1 are ignored; `IsItemChecked` answers false for them.
  if (list == nullptr || index < 0 || index >= list->count()) return;
  Quiet quiet(quiet_);
  list->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool QtDialogView::IsItemChecked(ControlId id, int index) const {
  auto* list = Find<QListWidget>(id, ControlKind::CheckList);
  if (list == nullptr || index < 0 || index >= list->count()) return false;
  return list->item(index)->checkState() == Qt::Checked;
}

void QtDialogView::SetPosition(ControlId id, int position) {
  if (auto* slider = Find<QSlider>(id, ControlKind::TrackBar)) {
    Quiet quiet(quiet_);
    // QSlider clamps the value into its range, so `Position` may read back a different number.
    slider->setValue(position);
  }
}

int QtDialogView::Position(ControlId id) const {
  auto* slider = Find<QSlider>(id, ControlKind::TrackBar);
  return slider == nullptr ? 0 : slider->value();
}

void QtDialogView::SetActivePage(ControlId tabControl, ControlId pageId) {
  auto* tabs = Find<QTabWidget>(tabControl, ControlKind::TabControl);
  const Control* page = Find(pageId);
  // The page must belong to this very tab control, not merely be some registered page.
  if (tabs == nullptr || page == nullptr || page->kind != ControlKind::TabPage || page->parent != tabControl)
    return;
  Quiet quiet(quiet_);
  tabs->setCurrentWidget(page->widget);
}

ControlId QtDialogView::ActivePage(ControlId tabControl) const {
  auto* tabs = Find<QTabWidget>(tabControl, ControlKind::TabControl);
  if (tabs == nullptr || tabs->currentWidget() == nullptr) return 0;
  // A page's id comes from its property, which the constructor sets on pages as well; a tab widget
  // with no pages gives 0.
  return QtDialogViews::IdOf(tabs->currentWidget());
}

void QtDialogView::SetImage(ControlId id, const gfx::Bitmap& picture) {
  auto* image = Find<QLabel>(id, ControlKind::Image);
  if (image == nullptr) return;
  if (picture.IsEmpty()) {
    // An empty picture clears the label instead of showing a zero-size image.
    image->clear();
  } else {
    image->setPixmap(QPixmap::fromImage(ToQImage(picture)));
  }
}

// ---- modal show ------------------------------------------------------------------------------

// Centred on the primary monitor, or on the owner's form when it has one that shows.
void QtDialogView::Place() {
  // `adjustSize` applies the fixed-size layout before the form is shown, so the width and height
  // used for centring are already final.
  form_->adjustSize();
  QRect area;
  QDialog* owner = owner_ ? QtDialogViews::FormOf(*owner_) : nullptr;
  if (placement_ == FormPlacement::OwnerCenter && owner != nullptr && owner->isVisible()) {
    area = owner->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->geometry();
  }
  // The form's centre goes to the area's centre: a 1920x1080 screen has its centre at (959, 539),
  // so a 400x300 form moves to (759, 389).
  if (area.isValid()) form_->move(area.center() - QPoint(form_->width() / 2, form_->height() / 2));
}

ModalResult QtDialogView::ShowModal() {
  Place();
  // When the form closes, the window that was active gets the activation back and comes up
  // again, as a window does when its modal dialog ends.
  QPointer<QWidget> previous = QApplication::activeWindow();
  // `exec` runs a nested event loop, so event handlers, and `EndModal` from inside them, run
  // before it returns.
  const int result = form_->exec();
  if (previous && previous != form_ && previous->isVisible()) {
    previous->raise();
    previous->activateWindow();
  }
  // Any code other than Ok's, including the one QDialog uses for reject, maps to Cancel.
  if (result == static_cast<int>(ModalResult::Ok)) return ModalResult::Ok;
  // Closed by the user (close button, Escape without a cancel button) or ended with Cancel.
  return ModalResult::Cancel;
}

void QtDialogView::EndModal(ModalResult result) {
  // Every result other than Ok ends the form with Cancel's code, which keeps `exec` limited to two
  // values.
  form_->done(result == ModalResult::Ok ? static_cast<int>(ModalResult::Ok)
                                        : static_cast<int>(ModalResult::Cancel));
}

void QtDialogView::ShowMessage(const std::string& caption, const std::string& text, MessageKind kind) {
  const QMessageBox::Icon icon = kind == MessageKind::Error     ? QMessageBox::Critical
                                 : kind == MessageKind::Warning ? QMessageBox::Warning
                                                                : QMessageBox::Information;
  // Parenting the box to the form keeps it over this form. `exec` blocks until OK or close, and
  // plain-text format shows the message verbatim.
  QMessageBox box(icon, Q(caption), Q(text), QMessageBox::Ok, form_);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

std::unique_ptr<DialogView> QtDialogViews::CreateView(const DialogDesign& design, DialogView* owner) {
  return std::make_unique<QtDialogView>(design, owner);
}

QDialog* QtDialogViews::FormOf(const DialogView& view) {
  // A view made by another implementation is not a QtDialogView, so `dynamic_cast` yields null and
  // so does `FormOf`.
  const auto* ours = dynamic_cast<const QtDialogView*>(&view);
  return ours ? ours->Form() : nullptr;
}

ControlId QtDialogViews::IdOf(const QObject* widget) {
  if (widget == nullptr) return -1;
  const QVariant id = widget->property(kIdProperty);
  // Objects without the property, such as the client area or a menu, give -1.
  return id.isValid() ? id.toInt() : -1;
}

}  // namespace platform::qt
