// "Show the chat so far" in the real window on Qt's offscreen platform: a
// window of its own that shows the transcript as it grows, each answer
// followed by where it came from, whose text can be selected and copied, and
// that Esc closes; the transcript and its printout stay as they were.
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QShortcut>

#include "shell/print_last_chat.h"
#include "window/answer_window.h"

namespace parlivo::testing {
namespace {

class ChatSoFar : public AnswerWindowTest {
 protected:
  QWidget* View() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() == QLatin1String("ChatSoFar")) return top;
    }
    return nullptr;
  }
  QPlainTextEdit* ViewText() {
    QWidget* view = View();
    return view ? view->findChild<QPlainTextEdit*>() : nullptr;
  }
  // An answer as the composer shows it: on display, then into the transcript.
  void Answer(const std::string& text) {
    ShowAnswer(false, text);
    AddTranscriptPair(state_, "Drive C:", text);
    QApplication::processEvents();
  }
};

TEST_F(ChatSoFar, ShowsTheTranscriptAsItGrowsWithWhereEachAnswerCameFrom) {
  QAction* show = Item(QStringLiteral("Show the chat so far"));
  ASSERT_NE(show, nullptr) << "no item Show the chat so far";
  EXPECT_EQ(show->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
  // No other shortcut of the window takes Ctrl+H (the accelerators are Alt+letters).
  for (QAction* action : form_->findChildren<QAction*>()) {
    if (action != show) {
      EXPECT_NE(action->shortcut(), show->shortcut()) << action->text().toStdString();
    }
  }
  for (QShortcut* shortcut : form_->findChildren<QShortcut*>()) EXPECT_NE(shortcut->key(), show->shortcut());

  ShowChat();
  Transmit("where are the cats");
  Answer("The cat sat on the mat.");
  const std::string transcript(state_.Form1.Memo2.Text());

  show->trigger();
  QApplication::processEvents();
  QWidget* view = View();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  EXPECT_TRUE(view->isWindow());
  EXPECT_EQ(view->windowTitle(), QStringLiteral("The chat so far"));
  QPlainTextEdit* text = ViewText();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_EQ(text->toPlainText(),
            QStringLiteral("Person:\nwhere are the cats\n\nDrive C:\nThe cat sat on the mat.\n"
                           "From c:\\notes\\cafe.txt, line 2"));

  // It grows with the chat, open as it is.
  Transmit("and the dog");
  Answer("The dog barked.");
  EXPECT_TRUE(text->toPlainText().endsWith(
      QStringLiteral("Person:\nand the dog\n\nDrive C:\nThe dog barked.\nFrom c:\\notes\\cafe.txt, line 2")))
      << text->toPlainText().toStdString();

  // Selected and copied as any text.
  text->selectAll();
  text->copy();
  EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("The dog barked.")));

  // The transcript and its printout are as they would be without the view.
  Button5Click(state_);
  std::vector<std::string> printed = parts_.printer.lines;
  std::vector<std::string> lines;
  for (long n = 1; n <= state_.Form1.Memo2.LineCount(); ++n) lines.emplace_back(state_.Form1.Memo2.Line(n));
  EXPECT_EQ(printed, lines);
  EXPECT_EQ(std::string(state_.Form1.Memo2.Text()).substr(0, transcript.size()), transcript);
  EXPECT_EQ(std::string(state_.Form1.Memo2.Text()).find("From "), std::string::npos);

  // Esc closes it.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(text, &esc);
  QApplication::processEvents();
  EXPECT_FALSE(view->isVisible());
}

// A new chat empties the transcript: the view begins again with it.
TEST_F(ChatSoFar, BeginsAgainWithANewChat) {
  ShowChat();
  Transmit("where are the cats");
  Answer("The cat sat on the mat.");
  QAction* show = Item(QStringLiteral("Show the chat so far"));
  ASSERT_NE(show, nullptr);
  show->trigger();
  QApplication::processEvents();
  ASSERT_NE(ViewText(), nullptr);
  state_.Form1.Memo2.Clear();
  QApplication::processEvents();
  EXPECT_EQ(ViewText()->toPlainText(), QString());
  Transmit("the owl");
  EXPECT_EQ(ViewText()->toPlainText(), QStringLiteral("Person:\nthe owl"));
}

}  // namespace
}  // namespace parlivo::testing
