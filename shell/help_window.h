// The help window: a read-only text of how the chat works and what each control does.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace parlivo {

extern const char* const kHelpText;

class Thelpform : public QDialog {
  Q_OBJECT

 public:
  Thelpform();

 private:
  QPlainTextEdit* Memo1;
  QPushButton* Button1;
};

}  // namespace parlivo
