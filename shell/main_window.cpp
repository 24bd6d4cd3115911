// The main window's start and its events: it is made as the layout gives it,
// bound and connected, and created (FormCreate); it fills the drive chooser
// when first shown, gives the first focus, runs a chat inside a click, and
// closes only once a running chat has ended.
#include "shell/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

#include "platform/qt_accessibility.h"
#include "platform/qt_answer_menu.h"
#include "platform/qt_control_binders.h"
#include "platform/qt_desktop.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_fonts.h"
#include "platform/qt_names.h"
#include "platform/qt_picture_loader.h"
#include "shell/areas.h"
#include "shell/chat_so_far_window.h"
#include "shell/form1_layout.h"
#include "shell/help_window.h"
#include "shell/session.h"

namespace parlivo {

TForm1::TForm1(ChatState& state, Thelpform& help) : QWidget(nullptr), state_(state), help_(help) {
  setObjectName(Latin1(kForm1.name));
  setWindowTitle(Latin1(kForm1.caption));
  // A fixed dialog frame with minimize and maximize but no system menu.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint);
  setFixedSize(kForm1.place.width, kForm1.place.height);
  move(kForm1.place.left, kForm1.place.top);
  setFont(ProgramFont(kForm1.font.face, kForm1.font.pixels, kForm1.font.bold));
  CreateControls();
  // Message boxes belong to this window, and pictures are shown in Image1.
  dialogs_ = std::make_unique<QtDialogs>(this);
  pictures_ = std::make_unique<QtPictureLoader>(Image1, state_.host.drives);
  state_.host.dialogs = dialogs_.get();
  state_.host.pictures = pictures_.get();
  MakeAnswerMenu();
  // The hidden text controls lay their lines out in the window font.
  state_.Form1.workspace.SetWidths(WidthsOf(font()));
  state_.Form1.Memo2.SetWidths(WidthsOf(font()));
  BindModels();
  ConnectUserInput();
  ConnectHandlers();
  FormCreate(state_);
  DescribeForAssistiveTools(this);
}

TForm1::~TForm1() = default;

// The answer's menus, the desktop that opens its file, and the window of the
// chat so far that they open. A host that brings no desktop of its own (a
// test's stand-in) keeps it.
void TForm1::MakeAnswerMenu() {
  if (!state_.host.desktop) {
    desktop_ = std::make_unique<QtDesktop>(state_.Form1.Codec);
    state_.host.desktop = desktop_.get();
  }
  chatSoFar_ = new ChatSoFarWindow(state_, this);
  answerMenu_ = new QtAnswerMenu(state_, this, Label3, GroupBox3, memo1, [this] { chatSoFar_->Open(); });
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // The chooser reports its first drive once when the window is first shown.
  const QSignalBlocker block(DriveComboBox1);
  DriveComboBox1->clear();
  for (const auto& drive : state_.host.drives->Drives()) {
    DriveComboBox1->addItem(QStringLiteral("%1: [%2]").arg(QChar(drive.letter)).arg(NameText(drive.label)),
                            static_cast<int>(drive.letter));
  }
  if (DriveComboBox1->count() > 0) {
    DriveComboBox1->setCurrentIndex(0);
    state_.Form1.DriveComboBox1.SetDrive(static_cast<char>(DriveComboBox1->itemData(0).toInt()));
    DriveComboBox1Change(state_);
  }
  FormActivate();
}

void TForm1::FormActivate() {
  if (Button1->isVisible() && Button1->isEnabled()) Button1->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm1::RunChat(void (*handler)(ChatState&)) {
  if (chatRunning_) return;
  chatRunning_ = true;
  handler(state_);
  chatRunning_ = false;
  FormActivate();
  if (closeAfterChat_) close();
}

// A close while a chat runs ends the chat first, as End Chat does; the window
// closes once the chat has returned, with the index saved.
void TForm1::closeEvent(QCloseEvent* event) {
  if (chatRunning_) {
    closeAfterChat_ = true;
    Button2Click(state_);
    event->ignore();
    return;
  }
  FormClose(state_);
  event->accept();
  QApplication::quit();
}

void TForm1::Button3Click() { close(); }

// The main window becomes the program's active form again when the help
// window closes (coming back from another program is no such moment).
void TForm1::Button9Click() {
  help_.exec();
  FormActivate();
}

// Enter presses the default button (Transmit in a chat, Chat outside one),
// or the button that has the focus; Esc presses Exit while it is shown.
void TForm1::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && focused->isVisible()) {
      focused->click();
    } else if (Button4->isVisible()) {
      Button4->click();
    } else if (Button1->isVisible()) {
      Button1->click();
    }
    return;
  }
  if (key == Qt::Key_Escape && Button3->isVisible()) {
    Button3->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace parlivo
