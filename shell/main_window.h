// The main window, Form1: every control at its place, each widget bound to its
// model in the chat state. Handlers are thin: they read the widget into the
// model, call the program's handler over the chat state, and the bindings
// write the result back.
//
// Its files, one step each: shell/main_window.cpp makes the window and answers
// its events; shell/main_window_controls.cpp makes the widgets from the layout
// (shell/form1_layout.h); shell/main_window_connects.cpp binds them to their
// models and connects them to the handlers.
#pragma once

#include <QWidget>
#include <memory>

#include "shell/chat_state.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTimer;

namespace parlivo {

class Thelpform;
class QtDialogs;
class QtPictureLoader;
class QtAnswerMenu;
class ChatSoFarWindow;
class QtDesktop;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  TForm1(ChatState& state, Thelpform& help);
  ~TForm1() override;

  ChatState& State() { return state_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The widgets, their timers, tab order and accelerators, as the layout gives them.
  void CreateControls();
  void CreateTimers();
  // Each widget follows its model.
  void BindModels();
  // What the user does to a widget reaches its model...
  void ConnectUserInput();
  // ...and then the control's handler, which reads the model.
  void ConnectHandlers();
  void MakeAnswerMenu();
  void FormActivate();
  void Button3Click();
  void Button9Click();
  // Runs a whole chat (Chat or Monologue); the window may not close under it.
  void RunChat(void (*handler)(ChatState&));

  ChatState& state_;
  Thelpform& help_;
  std::unique_ptr<QtDialogs> dialogs_;
  std::unique_ptr<QtPictureLoader> pictures_;
  std::unique_ptr<QtDesktop> desktop_;
  QtAnswerMenu* answerMenu_ = nullptr;    // the answer's menus, owned by the window
  ChatSoFarWindow* chatSoFar_ = nullptr;  // the window of the chat so far, owned by the window
  bool chatRunning_ = false;
  bool closeAfterChat_ = false;
  bool shownOnce_ = false;

  QLabel *Label1, *Label3, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10, *Label11, *Label12,
      *Label13, *Label14, *Label15, *Label16, *Label17, *Image1;
  QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7, *Button8, *Button9;
  QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4;
  QFrame *GroupBox1, *GroupBox3;
  QScrollBar* ScrollBar1;
  QComboBox* DriveComboBox1;
  QListWidget *ListBox1, *ListBox2;
  QPlainTextEdit *workspace, *Memo2;
  QLineEdit* memo1;
  QTimer *Timer1, *Timer2, *imagetimer;
};

}  // namespace parlivo
