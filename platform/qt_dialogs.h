// The message boxes of the main window, as Qt message boxes with plain text.
#pragma once

#include "platform/host.h"

class QWidget;

namespace parlivo {

class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent) : parent_(parent) {}
  void ShowMessage(std::string_view text) override;
  bool ConfirmYesCancel(std::string_view text, int x, int y) override;
  void ShowIoError(int code) override;

 private:
  QWidget* parent_;
};

}  // namespace parlivo
