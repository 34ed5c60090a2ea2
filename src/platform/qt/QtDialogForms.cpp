/*
 * Builds the settings dialog and the about box from Qt widgets, keeping each control in a public
 * pointer of its form and giving it an object name so that other code can find it and reach it.
 * The settings form puts a menu bar over a client area of fixed size. That area holds a banner
 * column, a tab widget with three pages and an OK/Cancel strip. Each page is built by its own
 * method, and the tab order is linked only after every control exists. The about box places its
 * controls by absolute geometry inside its fixed size and paints its own default picture. Small
 * helpers make labels, check boxes, buttons, drop-down lists and edits with the settings these
 * share.
 */
#include "platform/qt/QtDialogForms.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace platform::qt {

namespace {

// A single border with the system menu and a close button only: no resizing, no minimising.
const Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                     Qt::MSWindowsFixedSizeDialogHint;

// kMargin and kSpacing are pixel gaps for layout margins and spacing; kButtonWidth and
// kButtonHeight are the minimum size of each button made by Button, and the exact size of the
// about box's OK button.
constexpr int kMargin = 6;
constexpr int kSpacing = 4;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;

// Texts that come from the project are shown as they are: markup in them stays text.
QLabel* Label(const char* name, const QString& text, QWidget* parent) {
  // The parent takes ownership, so Qt deletes the label with its form; callers keep the pointer
  // but must not delete it.
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QCheckBox* CheckBox(const char* name, const char* caption, QWidget* parent) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(name);
  return box;
}

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  // A minimum rather than a fixed size, so a longer caption can still widen the button; btntoggle
  // later raises its own minimum to 110.
  button->setMinimumSize(kButtonWidth, kButtonHeight);
  return button;
}

QComboBox* DropDownList(const char* name, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  // Long monitor lines must not widen the fixed-size form.
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // This policy makes the combo ask for room for 12 characters whatever its items are, and
  // Expanding lets the grid column widen it to the space it is given.
  combo->setMinimumContentsLength(12);
  combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return combo;
}

QLineEdit* Edit(const char* name, const char* text, int width, QWidget* parent) {
  auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
  edit->setObjectName(name);
  // A fixed width per edit: 28 pixels for the one-character key, 48 for the runtime in minutes.
  edit->setFixedWidth(width);
  return edit;
}

// A text that may be long (names, addresses) takes the room it gets instead of asking for more.
void Yielding(QLabel* label) { label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); }

}  // namespace

// ---- the link label ------------------------------------------------------------------------

QtLinkLabel::QtLinkLabel(QWidget* parent) : QLabel(parent) {
  // Plain text keeps Qt from turning the address into a rich-text link; clicks instead reach
  // onClick through the two event overrides below.
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  // TabFocus lets the keyboard reach the label so that Space can activate it in keyPressEvent,
  // while a mouse click does not move focus to it.
  setFocusPolicy(Qt::TabFocus);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  QPalette palette = this->palette();
  // The dark blue WindowText colour and the underline give the look of a link without using rich
  // text.
  palette.setColor(QPalette::WindowText, QColor(0, 0, 0xCC));
  setPalette(palette);
}

void QtLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Acting on release only while the pointer is still inside the label means a press that is
  // dragged off does nothing; without onClick set, QLabel handles the event as usual.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) {
    onClick();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void QtLinkLabel::keyPressEvent(QKeyEvent* event) {
  // Only Space activates the label; every other key, and Space while onClick is unset, falls
  // through so that Tab navigation keeps working.
  if (event->key() == Qt::Key_Space && onClick) {
    onClick();
    return;
  }
  QLabel::keyPressEvent(event);
}

// ---- the settings dialog -------------------------------------------------------------------

QtSettingsForm::QtSettingsForm() : QDialog(nullptr, kDialogFlags) {
  setObjectName("Tfconfigure");
  setWindowTitle("Screensaver Settings");
  // Closing this dialog does not count toward quitting the application when its last window
  // closes.
  setAttribute(Qt::WA_QuitOnClose, false);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // SetFixedSize makes the dialog exactly the size its layout asks for, the menu bar plus the
  // fixed client, so the user cannot resize it.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  // Must come before setMenuBar, because BuildMenu is what creates pmmain.
  BuildMenu();
  outer->setMenuBar(pmmain);

  client = new QWidget(this);
  client->setObjectName("client");
  // 512 by 354 pixels; afterwards only SetBannerVisible changes the client's width.
  client->setFixedSize(kClientWidth, kClientHeight);
  outer->addWidget(client);

  banner = new QFrame(client);
  banner->setObjectName("banner");
  banner->setFixedWidth(kBannerWidth);
  banner->setFrameShape(QFrame::NoFrame);
  imgbanner = Label("imgbanner", QString(), banner);
  // Scaled contents stretch the banner picture to the 151-pixel column and its full height.
  imgbanner->setScaledContents(true);
  auto* bannerLayout = new QVBoxLayout(banner);
  bannerLayout->setContentsMargins(0, 0, 0, 0);
  bannerLayout->addWidget(imgbanner);

  pcmain = new QTabWidget(client);
  pcmain->setObjectName("pcmain");
  // Each Build method sets the member pointers that SetTabOrder reads later, so the pages must be
  // built before the constructor ends.
  TabSheet2 = BuildGeneralPage();
  tstransition = BuildTransitionPage();
  tsauthor = BuildPublisherPage();
  pcmain->addTab(TabSheet2, "General");
  pcmain->addTab(tstransition, "Transition Effects");
  pcmain->addTab(tsauthor, "Publisher");
  pcmain->setCurrentWidget(TabSheet2);

  btnok = Button("btnok", "OK", client);
  btncancel = Button("btncancel", "Cancel", client);
  // As the default button, OK is pressed by Enter anywhere in the dialog.
  btnok->setDefault(true);
  auto* strip = new QHBoxLayout;
  strip->setSpacing(kMargin);
  strip->addStretch(1);
  strip->addWidget(btnok);
  strip->addWidget(btncancel);

  auto* right = new QVBoxLayout;
  right->setContentsMargins(kMargin + 2, kMargin + 2, kMargin + 2, kMargin + 2);
  right->setSpacing(kMargin + 2);
  right->addWidget(pcmain, 1);
  right->addLayout(strip);

  auto* columns = new QHBoxLayout(client);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(0);
  columns->addWidget(banner);
  // The banner has a fixed width, and the stretch of 1 gives the right column whatever width is
  // left.
  columns->addLayout(right, 1);

  // Called last, because every pointer in its list must already point to a widget.
  SetTabOrder();
}

void QtSettingsForm::BuildMenu() {
  pmmain = new QMenuBar(this);
  pmmain->setObjectName("pmmain");
  // NoRole keeps each action in the menu it is added to, instead of letting Qt choose a menu role
  // from its caption, such as "Exit" or "About ...".
  auto item = [](QMenu* menu, const char* name, const char* caption) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(name);
    action->setMenuRole(QAction::NoRole);
    return action;
  };
  QMenu* file = pmmain->addMenu("File");
  Save1 = item(file, "Save1", "Save");
  Exit1 = item(file, "Exit1", "Exit");
  QMenu* action = pmmain->addMenu("Action");
  Visitwebsite1 = item(action, "Visitwebsite1", "Visit website");
  QMenu* help = pmmain->addMenu("Help");
  About1 = item(help, "About1", "About ...");
}

QWidget* QtSettingsForm::BuildGeneralPage() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet2");

  lbscreen = Label("lbscreen", "Run screensaver on ", page);
  cmbscreen = DropDownList("cmbscreen", page);
  lbscreenmode = Label("lbscreenmode", "For slide show only", page);
  cmbscreenmode = DropDownList("cmbscreenmode", page);
  // The order of the items fixes each mode's index, 0 to 3.
  cmbscreenmode->addItems({"Different images on dual monitors", "Display same image on dual monitors",
                           "Clone mode", "Cross screens"});
  lbscreen->setBuddy(cmbscreen);
  lbscreenmode->setBuddy(cmbscreenmode);
  auto* screens = new QGridLayout;
  screens->setSpacing(kSpacing);
  screens->addWidget(lbscreen, 0, 0);
  screens->addWidget(cmbscreen, 0, 1);
  screens->addWidget(lbscreenmode, 1, 0);
  screens->addWidget(cmbscreenmode, 1, 1);
  screens->setColumnStretch(1, 1);

  GroupBox1 = new QGroupBox("Close Event", page);
  GroupBox1->setObjectName("GroupBox1");
  ckbany = CheckBox("ckbany", "Any following events", GroupBox1);
  ckbmousemove = CheckBox("ckbmousemove", "Mouse move", GroupBox1);
  ckbmouseleftclick = CheckBox("ckbmouseleftclick", "Mouse left click", GroupBox1);
  ckbmouserightclick = CheckBox("ckbmouserightclick", "Mouse right click", GroupBox1);
  ckbmousedblclick = CheckBox("ckbmousedblclick", "Mouse double clicks", GroupBox1);
  ckbesc = CheckBox("ckbesc", "ESC key", GroupBox1);
  ckbenter = CheckBox("ckbenter", "Enter key", GroupBox1);
  ckbspecifiedkey = CheckBox("ckbspecifiedkey", "A specified key", GroupBox1);
  // One character at most, "A" until the view fills it in.
  edtkey = Edit("edtkey", "A", 28, GroupBox1);
  edtkey->setMaxLength(1);
  auto* key = new QHBoxLayout;
  key->setSpacing(kSpacing);
  key->addWidget(ckbspecifiedkey);
  key->addWidget(edtkey);
  key->addStretch(1);
  auto* events = new QGridLayout(GroupBox1);
  events->setContentsMargins(kMargin, kSpacing, kMargin, kSpacing);
  events->setHorizontalSpacing(kMargin * 2);
  events->setVerticalSpacing(1);
  // ckbany spans both columns of row 0. The mouse events fill column 0, rows 1 to 4, and the keys
  // fill column 1, with the specified key and its edit sharing row 3.
  events->addWidget(ckbany, 0, 0, 1, 2);
  events->addWidget(ckbmousemove, 1, 0);
  events->addWidget(ckbmouseleftclick, 2, 0);
  events->addWidget(ckbmouserightclick, 3, 0);
  events->addWidget(ckbmousedblclick, 4, 0);
  events->addWidget(ckbesc, 1, 1);
  events->addWidget(ckbenter, 2, 1);
  events->addLayout(key, 3, 1);

  lbthreshold = Label("lbthreshold", "Mouse threshold", page);
  tbthreshold = new QSlider(Qt::Horizontal, page);
  tbthreshold->setObjectName("tbthreshold");
  tbthreshold->setRange(1, 100);
  // With a page step of 1, a click beside the handle moves it by one, as an arrow key does; the
  // ticks mark every 10 of the range 1 to 100.
  tbthreshold->setPageStep(1);
  tbthreshold->setTickPosition(QSlider::TicksBelow);
  tbthreshold->setTickInterval(10);
  lbthreshold->setBuddy(tbthreshold);
  auto* threshold = new QHBoxLayout;
  threshold->setSpacing(kMargin);
  threshold->addWidget(lbthreshold);
  threshold->addWidget(tbthreshold, 1);

  ckbmute = CheckBox("ckbmute", "Mute background sound", page);
  ckbmaxtime = CheckBox("ckbmaxtime", "Screensaver maximum runtime ", page);
  edtmaxtime = Edit("edtmaxtime", "60", 48, page);
  lbminutes = Label("lbminutes", "minutes.", page);
  auto* maxTime = new QHBoxLayout;
  maxTime->setSpacing(kSpacing);
  maxTime->addWidget(ckbmaxtime);
  maxTime->addWidget(edtmaxtime);
  maxTime->addWidget(lbminutes);
  maxTime->addStretch(1);

  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kSpacing);
  layout->setSpacing(kSpacing);
  layout->addLayout(screens);
  layout->addWidget(GroupBox1);
  layout->addLayout(threshold);
  layout->addWidget(ckbmute);
  layout->addLayout(maxTime);
  // The final stretch keeps the controls packed at the top when the page is taller than they need.
  layout->addStretch(1);
  return page;
}

QWidget* QtSettingsForm::BuildTransitionPage() {
  auto* page = new QWidget;
  page->setObjectName("tstransition");
  ckbeffect = CheckBox("ckbeffect", "Only use following selected transition effects", page);
  ckbeffects = new QListWidget(page);
  ckbeffects->setObjectName("ckbeffects");
  ckbeffects->setSelectionMode(QAbstractItemView::SingleSelection);
  ckbeffects->setUniformItemSizes(true);
  btnselectall = Button("btnselectall", "Select all", page);
  btntoggle = Button("btntoggle", "Toggle selection", page);
  // 30 pixels wider than other buttons, 110 in all, so that "Toggle selection" fits.
  btntoggle->setMinimumWidth(kButtonWidth + 30);
  ckbrandom = CheckBox("ckbrandom", "Run randomly", page);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(kMargin);
  buttons->addWidget(btnselectall);
  buttons->addWidget(btntoggle);
  buttons->addStretch(1);
  // The stretch pushes ckbrandom to the right end of the row.
  buttons->addWidget(ckbrandom);

  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(kSpacing);
  layout->addWidget(ckbeffect);
  layout->addWidget(ckbeffects, 1);
  layout->addLayout(buttons);
  return page;
}

QWidget* QtSettingsForm::BuildPublisherPage() {
  auto* page = new QWidget;
  page->setObjectName("tsauthor");
  auto* publisher = Label("lbpublisher", "Publisher : ", page);
  lbauthor = Label("lbauthor", QString(), page);
  auto* home = Label("lbhomecaption", "Home :", page);
  lbhome = new QtLinkLabel(page);
  lbhome->setObjectName("lbhome");
  auto* email = Label("lbemailcaption", "Email : ", page);
  lbemail = Label("lbemail", QString(), page);
  // The cast gives the initializer list one element type; all three value labels then give up
  // width rather than widen the fixed form.
  for (QLabel* label : {lbauthor, static_cast<QLabel*>(lbhome), lbemail}) Yielding(label);
  // The address can be selected and copied with the mouse, while the home label reacts to clicks
  // instead.
  lbemail->setTextInteractionFlags(Qt::TextSelectableByMouse);
  memprojectdesc = new QPlainTextEdit(page);
  memprojectdesc->setObjectName("memprojectdesc");
  memprojectdesc->setReadOnly(true);
  // Tab moves focus on to OK, as SetTabOrder links it, rather than staying in the text.
  memprojectdesc->setTabChangesFocus(true);

  auto* layout = new QGridLayout(page);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setHorizontalSpacing(kMargin);
  layout->setVerticalSpacing(kMargin);
  layout->addWidget(publisher, 0, 0);
  layout->addWidget(lbauthor, 0, 1);
  layout->addWidget(home, 1, 0);
  layout->addWidget(lbhome, 1, 1);
  layout->addWidget(email, 2, 0);
  layout->addWidget(lbemail, 2, 1);
  layout->addWidget(memprojectdesc, 3, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  // Row 3, the description, takes all the height left over.
  layout->setRowStretch(3, 1);
  return page;
}

// Tab walks the page row, the open page's controls top to bottom and left to right, then OK
// and Cancel; controls of hidden pages are passed over.
void QtSettingsForm::SetTabOrder() {
  const std::vector<QWidget*> order = {pcmain,
                                       cmbscreen,
                                       cmbscreenmode,
                                       ckbany,
                                       ckbmousemove,
                                       ckbmouseleftclick,
                                       ckbmouserightclick,
                                       ckbmousedblclick,
                                       ckbesc,
                                       ckbenter,
                                       ckbspecifiedkey,
                                       edtkey,
                                       tbthreshold,
                                       ckbmute,
                                       ckbmaxtime,
                                       edtmaxtime,
                                       ckbeffect,
                                       ckbeffects,
                                       btnselectall,
                                       btntoggle,
                                       ckbrandom,
                                       lbhome,
                                       memprojectdesc,
                                       btnok,
                                       btncancel};
  // Links neighbouring pairs, so the 25 widgets give 24 calls: pcmain to cmbscreen, and so on up
  // to btnok to btncancel.
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void QtSettingsForm::SetBannerVisible(bool visible) {
  banner->setVisible(visible);
  // For example, hiding the banner narrows the client to 512 − 151 = 361 pixels, and the
  // fixed-size layout shrinks the dialog to match.
  client->setFixedWidth(visible ? kClientWidth : kClientWidth - kBannerWidth);
}

void QtSettingsForm::SetPageVisible(QWidget* page, bool visible) {
  const int index = pcmain->indexOf(page);
  // indexOf gives -1 for a widget that is not a page of pcmain; such a call does nothing.
  if (index >= 0) pcmain->setTabVisible(index, visible);
}

void QtSettingsForm::keyPressEvent(QKeyEvent* event) {
  // Only a bare Esc is handled; with modifiers the key goes to QDialog. Clicking btncancel emits
  // its clicked signal, so whatever is connected to it runs, rather than a plain reject.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    btncancel->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---- the about box ---------------------------------------------------------------------------

QtAboutForm::QtAboutForm() : QDialog(nullptr, kDialogFlags) {
  setObjectName("Tfabout");
  setAttribute(Qt::WA_QuitOnClose, false);
  // 377 by 167 pixels, with no layout: each child is placed below with setGeometry.
  setFixedSize(kClientWidth, kClientHeight);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(8, 8, 105, 105);
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Sunken);
  Panel1->setAutoFillBackground(true);
  QPalette grey = Panel1->palette();
  grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  Panel1->setPalette(grey);
  img = Label("img", QString(), Panel1);
  // Centres the 100-pixel label in the 105-pixel panel at an offset of 2 (5 / 2 in integers);
  // AlignCenter then centres the 96-pixel picture inside the label.
  img->setGeometry((105 - 100) / 2, (105 - 100) / 2, 100, 100);
  img->setAlignment(Qt::AlignCenter);
  img->setPixmap(BuiltInPicture());

  const int textLeft = 124;
  // 377 − 124 − 8 = 245 pixels for each text label.
  const int textWidth = kClientWidth - textLeft - 8;
  lbproduct = Label("lbproduct", "Screensaver", this);
  QFont bold = lbproduct->font();
  bold.setBold(true);
  bold.setPixelSize(15);
  lbproduct->setFont(bold);
  lbproduct->setGeometry(textLeft, 10, textWidth, 20);
  lbversion = Label("lbversion", "Version", this);
  lbversion->setGeometry(textLeft, 36, textWidth, 18);
  lbcopyright = Label("lbcopyright", QString(), this);
  lbcopyright->setGeometry(textLeft, 58, textWidth, 54);
  lbcopyright->setWordWrap(true);
  lbcopyright->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(8, 121, kClientWidth - 16, 2);

  Button1 = Button("Button1", "OK", this);
  // Right-aligned with an 8-pixel margin: x = 377 − 8 − 80 = 289, at y = 132.
  Button1->setGeometry(kClientWidth - 8 - kButtonWidth, 132, kButtonWidth, kButtonHeight);
  Button1->setDefault(true);
  Label4 = Label("Label4", "Memory available to Windows : ", this);
  // adjustSize first, so that the label's height is known before it is centred against the button:
  // y = 132 + (25 − height) / 2.
  Label4->adjustSize();
  Label4->move(8, 132 + (kButtonHeight - Label4->height()) / 2);
  lbmeory = Label("lbmeory", "1024 M", this);
  // Starts just right of Label4 and stretches up to 8 pixels short of the OK button, at the same
  // top and height as Label4.
  lbmeory->setGeometry(Label4->geometry().right() + 1, Label4->y(),
                       Button1->x() - Label4->geometry().right() - 8, Label4->height());
}

QPixmap QtAboutForm::BuiltInPicture() {
  // A screen on a stand with a sunrise on it: a screen saver's picture.
  QPixmap picture(96, 96);
  // A transparent fill lets the panel's grey show around the drawing.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(40, 40, 48), 3));
  painter.setBrush(QColor(70, 70, 80));
  painter.drawRoundedRect(QRectF(6, 10, 84, 60), 5, 5);
  QLinearGradient sky(0, 16, 0, 64);
  sky.setColorAt(0, QColor(30, 60, 150));
  sky.setColorAt(1, QColor(250, 170, 80));
  painter.setPen(Qt::NoPen);
  painter.setBrush(sky);
  painter.drawRect(QRectF(12, 16, 72, 48));
  painter.setBrush(QColor(255, 230, 120));
  // The sun, centred at y 60 with radius 12, is drawn before the ground strip that starts at y 58,
  // so the ground covers its lower part.
  painter.drawEllipse(QPointF(48, 60), 12, 12);
  painter.setBrush(QColor(40, 90, 60));
  painter.drawRect(QRectF(12, 58, 72, 6));
  painter.setBrush(QColor(70, 70, 80));
  painter.drawRect(QRectF(42, 70, 12, 12));
  painter.drawRoundedRect(QRectF(26, 80, 44, 7), 3, 3);
  // Ends the painting before the pixmap is returned.
  painter.end();
  return picture;
}

void QtAboutForm::CentreOver(QWidget* owner) {
  QRect area;
  // A visible owner's frame geometry includes its decorations; otherwise the primary screen's free
  // area is used. With neither, the area stays invalid and the box is not moved.
  if (owner != nullptr && owner->isVisible()) {
    area = owner->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  // Uses the fixed 377 by 167 size: an owner centred at (600, 400) puts the box's top-left corner
  // at (412, 317).
  if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
}

}  // namespace platform::qt
