// The settings dialog and the about box on the Qt backend, offscreen: the real forms with their
// captions and sizes, readable, walked with Tab, ended with Enter and Escape, storing into the
// settings file only on OK.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/AboutDialog.h"
#include "dialogs/ConfigureDialog.h"
#include "platform/posix/Posix.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtDialogView.h"
#include "support/TestSupport.h"
#include "transitions/EffectCatalogue.h"

namespace {

using platform::ControlId;
using platform::qt::QtDialogViews;
using T = Tfconfigure;

// Key the fixture's user settings are saved under; Stored() sets the same key on a fresh object,
// so it reads back exactly what the dialog wrote.
const char* const kId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

// Runs five rounds of pending events, because handling one round (show, focus, layout) can post
// more events that a single pass would leave queued before the next check.
void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Press and release go through sendEvent, so their effect (a closed dialog, moved focus) has
// happened when this returns. When nothing has focus, the active modal dialog gets the key. A
// failed ASSERT only returns from this helper, and the test goes on with the failure recorded.
void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr) target = QApplication::activeModalWidget();
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(target, &release);
}

// Climbs from the focus widget through its parents to the first one the dialog view has an id for,
// since focus can sit on a widget inside a control, such as the tab bar inside a tab widget; -1
// when no ancestor has an id.
ControlId IdOfFocus() {
  for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
    const ControlId id = QtDialogViews::IdOf(w);
    if (id >= 0) return id;
  }
  return -1;
}

class QtSettingsDialog : public ::testing::Test {
 protected:
  // Replaces the settings service with a file store in the temporary directory, so a save lands in
  // dir/config where Stored() finds it. The project fields turn on the banner and the publisher
  // page, and the banner file is written as a single-colour 151x313 image whose size and colour
  // the first test checks.
  QtSettingsDialog() {
    platform::Services services = backend.services();
    services.settings = store.get();
    platform::Install(services);
    user.SetKey(kId);
    project.projectname = "Harbour";
    project.hasimagemedia = true;
    project.needauthorinfo = true;
    project.needpicture = true;
    project.dialogpicture = dir.File("banner.png");
    project.authorname = "Lumbrek <b>Studio</b> & Sons";
    project.authorwebsite = "https://example.com/harbour";
    project.authoremail = "info@example.com";
    project.projectdesc = "Harbour at dawn.\nSeven pictures of boats.";
    project.version = "1.2.3";
    project.copyright = "Copyright (c) 2026 Lumbrek Studio.";
    QImage banner(151, 313, QImage::Format_RGB32);
    banner.fill(QColor(20, 60, 140));
    banner.save(QString::fromStdString(project.dialogpicture));
  }

  // Installs empty services in the body, which runs before the members are destroyed, so the
  // services never point at this fixture's store after it is freed.
  ~QtSettingsDialog() override { platform::Install({}); }

  // The QDialog that carries the configure dialog's view.
  static QDialog* Form(Tfconfigure& dialog) { return QtDialogViews::FormOf(dialog.View()); }

  template <class W = QWidget>
  static W* Control(QDialog* form, ControlId id) {
    // Looks up the child by object name built from the id (id 12 gives "control12"), searching the
    // whole widget tree; the result is null when there is no such child or it is not a W.
    return form->findChild<W*>(QString("control%1").arg(id));
  }

  // The settings as the file holds them now; nullopt when nothing was written.
  std::optional<CSaverSettings> Stored() {
    CSaverSettings stored;
    stored.SetKey(kId);
    // A key with no value means the dialog never saved, which is told apart from a save that only
    // wrote default values.
    if (!store->ReadKey(stored.RegistryKey).has_value()) return std::nullopt;
    stored.Load();
    return stored;
  }

  // Runs the settings dialog as the configure mode does; `user` plays the user once it shows.
  void RunDialog(std::function<void(QDialog*)> userActions) {
    // ShowSettingsDialog blocks in its modal loop, so the actions run from a zero-delay timer once
    // that loop is running and the form is the active modal widget; activating and settling it
    // first lets keys reach its focus widget.
    QTimer::singleShot(0, [this, userActions] {
      auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      form->activateWindow();
      Settle();
      userActions(form);
    });
    // A dialog the actions did not close fails the test rather than hanging it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Each done(0) ends the topmost modal dialog, so several calls also end a message box opened
    // over the form and then the form itself, letting ShowSettingsDialog return.
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      timedOut = true;
      for (int i = 0; i < 5; ++i) {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->done(0);
      }
    });
    watchdog.start(15000);
    // Returns once the dialog has ended, closed by the actions or by the watchdog.
    ShowSettingsDialog(&user, &project, nullptr);
  }

  zt::TempDir dir;
  std::unique_ptr<platform::SettingsStore> store =
      platform::posix::CreateFileSettingsStore(dir.File("config"));
  platform::qt::QtBackend backend;
  CSaverSettings user;
  CZemraGlobeSettings project;
  bool timedOut = false;
};

// Every caption is shown whole: its text (with a check box's box) fits its control.
void ExpectReadable(QWidget* widget, const std::string& what) {
  // A caption counts as readable when its trimmed text width plus an allowance fits the control's
  // width and a line's ascent plus descent fits its height. The allowance is the indicator width
  // plus label spacing for a check box (text 100 px, indicator 13, spacing 4 needs at least 117)
  // and 8 px for a push button. Word-wrapped or empty labels, and other widget types, are not
  // checked.
  QString text;
  int extra = 0;
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (label->wordWrap() || label->text().isEmpty()) return;
    text = label->text();
  } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    text = box->text();
    extra = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
            box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    text = button->text();
    extra = 8;
  } else {
    return;
  }
  const QFontMetrics metrics(widget->font());
  EXPECT_LE(metrics.horizontalAdvance(text.trimmed()) + extra, widget->width())
      << what << ": " << text.toStdString();
  EXPECT_LE(metrics.ascent() + metrics.descent(), widget->height()) << what;
}

// The dialog is built and shown directly rather than through RunDialog, so the form can be
// inspected without the modal loop.
TEST_F(QtSettingsDialog, TheFormHasItsDesignedSizeCaptionsAndPagesAndEveryCaptionIsReadable) {
  Tfconfigure dialog(&user, &project, nullptr);
  QDialog* form = Form(dialog);
  form->show();
  Settle();
  EXPECT_EQ(form->windowTitle(), "Harbour - Screensaver Settings");
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMinMaxButtonsHint);
  QWidget* client = form->findChild<QWidget*>("client");
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->size(), QSize(512, 354));
  QMenuBar* bar = form->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  // The form is the client area plus the menu bar above it; with a 22 px bar this is 512x376.
  EXPECT_EQ(form->size(), QSize(512, 354 + bar->height()));
  // Centred on the screen.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The allowed offset from the screen centre grows with the menu bar's height, which the client's
  // designed size does not include.
  EXPECT_LE((form->geometry().center() - screen.center()).manhattanLength(), 2 + bar->height());

  QWidget* banner = Control(form, T::pnlbanner);
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->geometry(), QRect(0, 0, 151, 313));
  auto* image = Control<QLabel>(form, T::imgbanner);
  EXPECT_FALSE(image->pixmap().isNull());
  // The pixel must be the colour the constructor filled, which shows the banner file was loaded
  // rather than some other pixmap shown.
  EXPECT_EQ(image->pixmap().toImage().pixel(10, 10), qRgb(20, 60, 140));

  auto* pages = Control<QTabWidget>(form, T::pcmain);
  ASSERT_EQ(pages->count(), 3);
  EXPECT_EQ(pages->tabText(0), "General");
  EXPECT_EQ(pages->tabText(1), "Transition Effects");
  EXPECT_EQ(pages->tabText(2), "Publisher");
  // The page shown first is TabSheet2, whatever order the tabs are listed in.
  EXPECT_EQ(pages->currentWidget(), Control(form, T::TabSheet2));

  QStringList menus;
  for (QAction* top : bar->actions()) {
    menus << top->text();
    for (QAction* item : top->menu()->actions()) menus << item->text();
  }
  // Top-level titles and their items are flattened in menu order, so the expected list also checks
  // that each item sits under its menu.
  EXPECT_EQ(menus, (QStringList{"File", "Save", "Exit", "Action", "Visit website", "Help", "About ..."}));

  // The texts are compared exactly, so the trailing spaces in some captions are part of what is
  // checked.
  const std::pair<ControlId, const char*> captions[] = {
      {T::lbscreen, "Run screensaver on "},
      {T::lbscreenmode, "For slide show only"},
      {T::ckbany, "Any following events"},
      {T::ckbmousemove, "Mouse move"},
      {T::ckbmouseleftclick, "Mouse left click"},
      {T::ckbmouserightclick, "Mouse right click"},
      {T::ckbmousedblclick, "Mouse double clicks"},
      {T::ckbesc, "ESC key"},
      {T::ckbenter, "Enter key"},
      {T::ckbspecifiedkey, "A specified key"},
      {T::lbthreshold, "Mouse threshold"},
      {T::ckbmute, "Mute background sound"},
      {T::ckbmaxtime, "Screensaver maximum runtime "},
      {T::lbminutes, "minutes."},
      {T::ckbeffect, "Only use following selected transition effects"},
      {T::btnselectall, "Select all"},
      {T::btntoggle, "Toggle selection"},
      {T::ckbrandom, "Run randomly"},
      {T::lbpublisher, "Publisher : "},
      {T::lbhomecaption, "Home :"},
      {T::lbemailcaption, "Email : "},
      {T::btnok, "OK"},
      {T::btncancel, "Cancel"},
  };
  for (const auto& [id, caption] : captions) EXPECT_EQ(dialog.View().Text(id), caption) << id;
  EXPECT_EQ(Control<QGroupBox>(form, T::GroupBox1)->title(), "Close Event");
  EXPECT_EQ(Control<QLineEdit>(form, T::edtkey)->maxLength(), 1);
  EXPECT_EQ(Control<QLineEdit>(form, T::edtmaxtime)->text(), "60");
  // The publisher's texts stay text.
  EXPECT_EQ(Control<QLabel>(form, T::lbauthor)->text(), "Lumbrek <b>Studio</b> & Sons");
  // Plain text format makes the markup and ampersand in the author name show as written instead of
  // being interpreted.
  EXPECT_EQ(Control<QLabel>(form, T::lbauthor)->textFormat(), Qt::PlainText);

  auto* modes = Control<QComboBox>(form, T::cmbscreenmode);
  QStringList modeItems;
  for (int i = 0; i < modes->count(); ++i) modeItems << modes->itemText(i);
  EXPECT_EQ(modeItems, (QStringList{"Different images on dual monitors",
                                    "Display same image on dual monitors", "Clone mode", "Cross screens"}));
  auto* screens = Control<QComboBox>(form, T::cmbscreen);
  // At least the entire-screen entry and one monitor; the monitor entry is built from the primary
  // screen's geometry, so a screen at 0,0 of 800x600 reads "Monitor 1 : (0,0,800*600)".
  ASSERT_GE(screens->count(), 2);
  EXPECT_EQ(screens->itemText(0), "Entire virtual screen");
  EXPECT_EQ(screens->itemText(1), QString("Monitor 1 : (%1,%2,%3*%4)")
                                      .arg(screen.left())
                                      .arg(screen.top())
                                      .arg(screen.width())
                                      .arg(screen.height()));

  // Each page in turn: every control readable and inside its page.
  for (int page = 0; page < pages->count(); ++page) {
    // findChildren returns the controls of every page, so only the visible ones, those on the
    // current page, are checked on each pass.
    pages->setCurrentIndex(page);
    Settle();
    for (QWidget* widget : form->findChildren<QWidget*>()) {
      const ControlId id = QtDialogViews::IdOf(widget);
      if (id < 0 || !widget->isVisible()) continue;
      ExpectReadable(widget, "control " + std::to_string(id));
      // Geometry is in the parent's coordinates, so containment in the parent's rect means no part
      // is clipped.
      EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry()))
          << "control " << id << " leaves its parent";
    }
  }
}

TEST_F(QtSettingsDialog, WithoutABannerThePagesTakeItsPlaceAndTheFormNarrows) {
  // With no banner, image media or author info, the form loses the banner's 151 px width, becoming
  // 361 wide, and only the first tab remains.
  project.needpicture = false;
  project.hasimagemedia = false;
  project.needauthorinfo = false;
  Tfconfigure dialog(&user, &project, nullptr);
  QDialog* form = Form(dialog);
  form->show();
  Settle();
  EXPECT_EQ(form->findChild<QWidget*>("client")->size(), QSize(512 - 151, 354));
  EXPECT_EQ(form->width(), 512 - 151);
  EXPECT_FALSE(Control(form, T::pnlbanner)->isVisible());
  EXPECT_EQ(Control(form, T::pcmain)->x(), 0);
  auto* pages = Control<QTabWidget>(form, T::pcmain);
  EXPECT_TRUE(pages->isTabVisible(0));
  EXPECT_FALSE(pages->isTabVisible(1));
  EXPECT_FALSE(pages->isTabVisible(2));
  for (ControlId button : {T::btnok, T::btncancel}) {
    QWidget* widget = Control(form, button);
    // The buttons' bottom-right corners, mapped into the form, must stay inside it after the form
    // narrows.
    EXPECT_TRUE(form->rect().contains(widget->mapTo(form, widget->rect().bottomRight()))) << button;
  }
}

TEST_F(QtSettingsDialog, TabWalksTheGeneralPageInReadingOrderThenOkAndCancel) {
  Tfconfigure dialog(&user, &project, nullptr);
  QDialog* form = Form(dialog);
  form->show();
  form->activateWindow();
  Settle();
  // The walk starts from the tab widget, so the first Tab goes to the first control of the General
  // page.
  Control<QTabWidget>(form, T::pcmain)->setFocus();
  Settle();
  std::vector<ControlId> walked;
  // Eighteen presses cover the seventeen controls in the tab order and one more, which must come
  // back to the tab widget and so shows the order is a closed loop.
  for (int i = 0; i < 18; ++i) {
    Key(Qt::Key_Tab);
    walked.push_back(IdOfFocus());
  }
  const std::vector<ControlId> expected = {T::cmbscreen,
                                           T::cmbscreenmode,
                                           T::ckbany,
                                           T::ckbmousemove,
                                           T::ckbmouseleftclick,
                                           T::ckbmouserightclick,
                                           T::ckbmousedblclick,
                                           T::ckbesc,
                                           T::ckbenter,
                                           T::ckbspecifiedkey,
                                           T::edtkey,
                                           T::tbthreshold,
                                           T::ckbmute,
                                           T::ckbmaxtime,
                                           T::edtmaxtime,
                                           T::btnok,
                                           T::btncancel,
                                           T::pcmain};
  EXPECT_EQ(walked, expected);
}

TEST_F(QtSettingsDialog, TheEffectListHoldsAll161EffectsAndStoresTheUsersChecks) {
  // Saved before the dialog runs, so the dialog starts with exactly effects 0, 5 and 160 checked.
  user.TransitionEffects = "0;5;160;";
  user.Save();
  RunDialog([this](QDialog* form) {
    auto* list = Control<QListWidget>(form, T::ckbeffects);
    ASSERT_EQ(list->count(), kEffectCount);
    std::vector<int> checked;
    for (int i = 0; i < list->count(); ++i) {
      EXPECT_EQ(list->item(i)->text().toStdString(), EffectName(i)) << i;
      if (list->item(i)->checkState() == Qt::Checked) checked.push_back(i);
    }
    EXPECT_EQ(checked, (std::vector<int>{0, 5, 160}));
    // Switches to the effects page so the toggle button and the list are on the visible page.
    Control<QTabWidget>(form, T::pcmain)->setCurrentIndex(1);
    Settle();
    // Toggle, then the user clicks item 7 off again, then OK with Enter.
    Control<QPushButton>(form, T::btntoggle)->click();
    list->item(7)->setCheckState(Qt::Unchecked);
    list->setFocus();
    Key(Qt::Key_Return);
  });
  EXPECT_FALSE(timedOut);
  const auto stored = Stored();
  ASSERT_TRUE(stored.has_value());
  std::string expected;
  for (int i = 0; i < kEffectCount; ++i)
    if (i != 0 && i != 5 && i != 7 && i != 160) expected += std::to_string(i) + ";";
  EXPECT_EQ(stored->TransitionEffects, expected);
}

TEST_F(QtSettingsDialog, EnterStoresTheDialogEscapeStoresNothingAndABadEntryKeepsItOpen) {
  // Escape after a change: nothing reaches the file.
  RunDialog([](QDialog* form) {
    Control<QCheckBox>(form, T::ckbmute)->click();
    Control<QLineEdit>(form, T::edtmaxtime)->setFocus();
    Key(Qt::Key_Escape);
  });
  EXPECT_FALSE(timedOut);
  EXPECT_FALSE(Stored().has_value());
  // The in-memory settings keep their value too, so cancelling changed neither the file nor the
  // object passed to the dialog.
  EXPECT_EQ(user.MusicOn, 1);

  // A specified key without a key: the message, the dialog stays; then a key and Enter.
  QString message;
  RunDialog([&message](QDialog* form) {
    Control<QCheckBox>(form, T::ckbmute)->click();
    Control<QCheckBox>(form, T::ckbspecifiedkey)->click();
    Control<QLineEdit>(form, T::edtkey)->clear();
    // The message box runs its own modal loop inside the Enter below, so it is answered from a
    // zero-delay timer that fires within that loop; `message` is captured by reference and filled
    // before RunDialog returns.
    QTimer::singleShot(0, [&message] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      message = box->text();
      box->done(QMessageBox::Ok);
    });
    Control<QCheckBox>(form, T::ckbany)->setFocus();
    Key(Qt::Key_Return);
    // After the box closes the form must still be open, since the missing key blocked the OK.
    EXPECT_TRUE(form->isVisible());
    Control<QLineEdit>(form, T::edtkey)->setText("Q");
    Control<QLineEdit>(form, T::edtmaxtime)->setFocus();
    Key(Qt::Key_Return);
  });
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(message, "Please specified a key to close screensaver.");
  const auto stored = Stored();
  ASSERT_TRUE(stored.has_value());
  // This run started from a fresh dialog, as the first stored nothing, so its one click on the
  // mute box turned music from 1 to 0.
  EXPECT_EQ(stored->MusicOn, 0);
  EXPECT_EQ(stored->CloseOnKey, 1);
  EXPECT_EQ(stored->CloseKey, 'Q');
  EXPECT_EQ(stored->EffectSpeed, 0);
}

TEST_F(QtSettingsDialog, TheAboutBoxSitsOverTheDialogWithItsTextsAndEndsWithEnterOrEscape) {
  Tfconfigure dialog(&user, &project, nullptr);
  QDialog* form = Form(dialog);
  form->show();
  Settle();
  // The same sequence runs once ended with Return and once with Escape.
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    // A QPointer becomes null when the about box is deleted, which tells a destroyed box from a
    // merely hidden one.
    QPointer<QDialog> about;
    bool shown = false;
    QTimer::singleShot(0, [&] {
      about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // Records that the box was found before the ASSERT, since a failed ASSERT only leaves this
      // lambda and the check below would otherwise pass unnoticed.
      shown = about != nullptr;
      ASSERT_NE(about, nullptr);
      about->activateWindow();
      Settle();
      EXPECT_EQ(about->windowTitle(), "About Harbour");
      EXPECT_EQ(about->parentWidget(), form);
      EXPECT_EQ(about->size(), QSize(377, 167));
      // The frame centres of the about box and the form may differ by at most 4 px in total.
      EXPECT_LE((about->frameGeometry().center() - form->frameGeometry().center()).manhattanLength(), 4);
      auto text = [about](int id) { return about->findChild<QLabel*>(QString("control%1").arg(id))->text(); };
      EXPECT_EQ(text(Tfabout::lbproduct), "Harbour");
      EXPECT_EQ(text(Tfabout::lbversion), "Version : 1.2.3");
      EXPECT_EQ(text(Tfabout::lbcopyright), "Copyright (c) 2026 Lumbrek Studio.");
      EXPECT_EQ(text(Tfabout::Label4), "Memory available to Windows : ");
      EXPECT_EQ(text(Tfabout::lbmeory).toStdString(),
                std::to_string(platform::posix::TotalPhysicalMemory() / 1048576u) + " M");
      EXPECT_FALSE(about->findChild<QLabel*>(QString("control%1").arg(Tfabout::img))->pixmap().isNull());
      for (QWidget* widget : about->findChildren<QWidget*>())
        if (QtDialogViews::IdOf(widget) >= 0)
          ExpectReadable(widget, "about " + widget->objectName().toStdString());
      // Ending the box here lets its modal loop return, and with it the trigger() call below.
      Key(key);
    });
    // The menu item, as the user chooses it.
    for (QAction* top : form->findChild<QMenuBar*>()->actions())
      for (QAction* item : top->menu()->actions())
        if (item->text() == "About ...") item->trigger();
    // trigger() runs the about handler synchronously, so by now the timer has inspected and closed
    // the box.
    EXPECT_TRUE(shown);
    // Ended and gone; the settings dialog is still up.
    EXPECT_TRUE(about.isNull());
    EXPECT_TRUE(form->isVisible());
  }
}

}  // namespace
