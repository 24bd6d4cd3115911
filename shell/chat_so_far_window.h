// The chat so far: a window of its own beside the main window that shows the
// transcript as it grows, each answer followed by where it came from, as a
// text that can be read, selected and copied (and read by screen readers);
// Esc closes it. It only reads the transcript, on the main thread, as the
// transcript changes, and changes nothing of it.
#pragma once

#include <QWidget>
#include <cstddef>

#include "shell/chat_state.h"

class QPlainTextEdit;

namespace parlivo {

class ChatSoFarWindow : public QWidget {
 public:
  ChatSoFarWindow(ChatState& state, QWidget* mainWindow);

  // Shows the window, or brings it forward, with the keyboard in its text.
  void Open();
  // The transcript changed: pairs added are shown after the others; an
  // emptied or carried-over transcript is shown anew.
  void TranscriptChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void PlaceBeside();
  void ShowAll();
  void ShowFrom(std::size_t pair);

  ChatState& state_;
  QWidget* mainWindow_;
  QPlainTextEdit* text_;
  std::size_t shownPairs_ = 0;
  bool shownUtf8_ = false;  // the transcript's codec when its text was shown
};

}  // namespace parlivo
