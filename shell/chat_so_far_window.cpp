#include "shell/chat_so_far_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QVBoxLayout>

#include "platform/qt_control_binders.h"
#include "platform/qt_fonts.h"
#include "platform/qt_names.h"
#include "shell/answer_menu.h"
#include "shell/transcript.h"

namespace parlivo {
namespace {

constexpr int kWidth = 420, kHeight = 400;
constexpr int kNarrowest = 300;  // still a readable line of the transcript
constexpr int kGap = 8;

}  // namespace

ChatSoFarWindow::ChatSoFarWindow(ChatState& state, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), state_(state), mainWindow_(mainWindow) {
  setObjectName(QStringLiteral("ChatSoFar"));
  setWindowTitle(QStringLiteral("The chat so far"));
  resize(kWidth, kHeight);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("ChatSoFarText"));
  text_->setAccessibleName(QStringLiteral("The chat so far"));
  text_->setReadOnly(true);
  // A caret that the keyboard moves, for selecting and for screen readers.
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setPlaceholderText(QStringLiteral("Nothing has been said yet."));
  text_->setFont(ProgramFont("System", 13, false));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
}

void ChatSoFarWindow::Open() {
  if (!isVisible()) {
    ShowAll();
    PlaceBeside();
    // The keyboard starts at the last pair, the newest of the chat.
    QTextCursor start(text_->document()->lastBlock());
    for (int up = 0; up < 2 && start.block().previous().isValid(); ++up)
      start.movePosition(QTextCursor::PreviousBlock);
    text_->setTextCursor(start);
    show();
    text_->ensureCursorVisible();
  }
  raise();
  activateWindow();
  text_->setFocus(Qt::ActiveWindowFocusReason);
}

// To the right of the main window, narrower where the screen leaves less
// room; over the main window's right part where even that is too little.
void ChatSoFarWindow::PlaceBeside() {
  const QRect main = mainWindow_->frameGeometry();
  const QRect screen = mainWindow_->screen() ? mainWindow_->screen()->availableGeometry() : QRect();
  int width = kWidth;
  QPoint at = main.topRight() + QPoint(kGap, 0);
  if (!screen.isEmpty()) {
    const int room = screen.right() - at.x();
    width = room >= kNarrowest ? std::min(kWidth, room) : kWidth;
    at.setX(std::min(at.x(), screen.right() - width));
    at.setY(std::max(at.y(), screen.top()));
  }
  resize(width, kHeight);
  move(at);
}

void ChatSoFarWindow::TranscriptChanged() {
  if (!isVisible()) return;  // read afresh when it opens
  const std::size_t pairs = TranscriptPairs(state_).size();
  if (pairs < shownPairs_ || state_.Form1.TranscriptCodec.utf8 != shownUtf8_) {
    ShowAll();
  } else if (pairs > shownPairs_) {
    ShowFrom(shownPairs_);
  }
}

void ChatSoFarWindow::ShowAll() {
  text_->clear();
  shownPairs_ = 0;
  shownUtf8_ = state_.Form1.TranscriptCodec.utf8;
  ShowFrom(0);
}

// Each pair as a paragraph of its lines, an empty line between pairs; an
// answer ends with the file and line it came from.
void ChatSoFarWindow::ShowFrom(std::size_t first) {
  const std::vector<TranscriptPair> pairs = TranscriptPairs(state_);
  const TextCodec& codec = state_.Form1.TranscriptCodec;
  for (std::size_t i = first; i < pairs.size(); ++i) {
    QString paragraph =
        ShownText(pairs[i].first, codec) + QLatin1Char('\n') + ShownText(pairs[i].second, codec);
    // The file's name is shown as names of the drive are: UTF-8 where it is.
    if (pairs[i].origin) paragraph += QStringLiteral("\nFrom ") + NameText(OriginText(*pairs[i].origin));
    if (i > 0) paragraph.prepend(QLatin1Char('\n'));
    text_->appendPlainText(paragraph);
  }
  shownPairs_ = pairs.size();
}

void ChatSoFarWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The keyboard goes back to the main window, to the control it left.
void ChatSoFarWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  mainWindow_->activateWindow();
}

}  // namespace parlivo
