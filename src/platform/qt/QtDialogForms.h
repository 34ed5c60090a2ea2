#pragma once
// The settings dialog and the about box as Qt Widgets, at their designed sizes. Every control
// carries its design name as its object name; the view (QtDialogView) fills them and wires
// their events to the dialog logic. Texts from the project are shown as plain text, never as
// markup.

#include <QDialog>
#include <QLabel>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QAction;

namespace platform::qt {

// A label that reacts to a click, as a web address does.
class QtLinkLabel : public QLabel {
 public:
  explicit QtLinkLabel(QWidget* parent);

  std::function<void()> onClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

class QtSettingsForm : public QDialog {
 public:
  static constexpr int kClientWidth = 512;
  static constexpr int kClientHeight = 354;
  static constexpr int kBannerWidth = 151;

  QtSettingsForm();

  // The area below the menu bar; the designed client size.
  QWidget* client = nullptr;
  QMenuBar* pmmain = nullptr;
  QAction* Save1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* Visitwebsite1 = nullptr;
  QAction* About1 = nullptr;

  QFrame* banner = nullptr;
  QLabel* imgbanner = nullptr;
  QTabWidget* pcmain = nullptr;
  QWidget* TabSheet2 = nullptr;
  QWidget* tstransition = nullptr;
  QWidget* tsauthor = nullptr;
  QPushButton* btnok = nullptr;
  QPushButton* btncancel = nullptr;

  QLabel* lbscreen = nullptr;
  QComboBox* cmbscreen = nullptr;
  QLabel* lbscreenmode = nullptr;
  QComboBox* cmbscreenmode = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QCheckBox* ckbany = nullptr;
  QCheckBox* ckbmousemove = nullptr;
  QCheckBox* ckbmouseleftclick = nullptr;
  QCheckBox* ckbmouserightclick = nullptr;
  QCheckBox* ckbmousedblclick = nullptr;
  QCheckBox* ckbesc = nullptr;
  QCheckBox* ckbenter = nullptr;
  QCheckBox* ckbspecifiedkey = nullptr;
  QLineEdit* edtkey = nullptr;
  QLabel* lbthreshold = nullptr;
  QSlider* tbthreshold = nullptr;
  QCheckBox* ckbmute = nullptr;
  QCheckBox* ckbmaxtime = nullptr;
  QLineEdit* edtmaxtime = nullptr;
  QLabel* lbminutes = nullptr;

  QCheckBox* ckbeffect = nullptr;
  QListWidget* ckbeffects = nullptr;
  QPushButton* btnselectall = nullptr;
  QPushButton* btntoggle = nullptr;
  QCheckBox* ckbrandom = nullptr;

  QLabel* lbauthor = nullptr;
  QtLinkLabel* lbhome = nullptr;
  QLabel* lbemail = nullptr;
  QPlainTextEdit* memprojectdesc = nullptr;

  // Hides or shows the banner; the form narrows or widens by the banner's width.
  void SetBannerVisible(bool visible);
  // Hides or shows a page of pcmain (a hidden page leaves the tab row).
  void SetPageVisible(QWidget* page, bool visible);

 protected:
  // Esc presses Cancel, so the logic's cancel runs as for a click.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* BuildGeneralPage();
  QWidget* BuildTransitionPage();
  QWidget* BuildPublisherPage();
  void BuildMenu();
  void SetTabOrder();
};

class QtAboutForm : public QDialog {
 public:
  static constexpr int kClientWidth = 377;
  static constexpr int kClientHeight = 167;

  QtAboutForm();

  QFrame* Panel1 = nullptr;
  QLabel* img = nullptr;
  QLabel* lbproduct = nullptr;
  QLabel* lbversion = nullptr;
  QLabel* lbcopyright = nullptr;
  QFrame* Bevel1 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* lbmeory = nullptr;
  QPushButton* Button1 = nullptr;

  // The picture shown until the publisher's replaces it.
  static QPixmap BuiltInPicture();
  // Centres the box over `owner`, or on the screen without one.
  void CentreOver(QWidget* owner);
};

}  // namespace platform::qt
