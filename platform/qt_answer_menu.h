// The answer's menus: a context menu on the answer area (Label3 and its
// frame), the same items after the editing items of the message line's own
// menu (the Menu key or Shift+F10 while typing), and the window's own menu
// wherever a control has none (in the idle layout too) with the items that
// need no answer: the chat so far and the setting for today's text. Ctrl+I
// gives "Where is this from?" at once, Ctrl+H the chat so far. The items call
// the toolkit-free handlers of shell/answer_menu.h; the answer's origin is
// shown beside the answer in a small window that assistive tools announce.
#pragma once

#include <QObject>
#include <functional>

#include "shell/chat_state.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QWidget;

namespace parlivo {

class QtAnswerMenu : public QObject {
 public:
  QtAnswerMenu(ChatState& state, QWidget* window, QLabel* answer, QFrame* answerBox, QLineEdit* message,
               std::function<void()> showChatSoFar);

  // The answer area changed: the items follow, and the origin shown of an
  // answer the menu no longer speaks of goes.
  void AnswerChanged();
  // "Where is this from?": the file, its line and its host path beside the answer.
  void ShowWhereFrom();
  // What could not be done, in the same place; it stays for its time whatever
  // the answer area shows, since it names what it is about.
  void Tell(const QString& text);

 protected:
  // Shift+F10 opens the menu of the control that has the focus, as the Menu key does.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddAnswerItems(QMenu* menu);
  void AddWindowItems(QMenu* menu);
  void PopUp(QMenu* menu, QWidget* over, const QPoint& at);
  void ShowBeside(const QString& text, bool aboutTheAnswer);

  ChatState& state_;
  QWidget* window_;
  QFrame* answerBox_;
  QLineEdit* message_;
  QAction *where_, *open_, *showInFolder_, *copy_, *chatSoFar_, *today_;
  QLabel* origin_;  // the window beside the answer
  QTimer* originTimer_;
  std::string originCaption_;    // the answer whose origin is shown
  bool aboutTheAnswer_ = false;  // what is shown goes with that answer
};

}  // namespace parlivo
