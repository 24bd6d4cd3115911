#include "platform/qt_dialogs.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace parlivo {
namespace {

// The program's texts are 8-bit; they are shown as Latin-1 and never as markup.
void PrepareBox(QMessageBox& box, QMessageBox::Icon icon, std::string_view text) {
  box.setWindowTitle(QGuiApplication::applicationDisplayName());
  box.setIcon(icon);
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace

void QtDialogs::ShowMessage(std::string_view text) {
  QMessageBox box(parent_);
  PrepareBox(box, QMessageBox::NoIcon, text);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

bool QtDialogs::ConfirmYesCancel(std::string_view text, int x, int y) {
  QMessageBox box(parent_);
  PrepareBox(box, QMessageBox::Question, text);
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::Cancel);
  box.move(x, y);  // a moved box is not centred on its parent when shown
  return box.exec() == QMessageBox::Yes;
}

void QtDialogs::ShowIoError(int code) {
  QMessageBox box(parent_);
  PrepareBox(box, QMessageBox::Critical, "I/O error " + std::to_string(code));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

}  // namespace parlivo
