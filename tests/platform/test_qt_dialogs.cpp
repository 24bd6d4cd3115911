/*
 * Checks the text, buttons, position and answer of the message boxes that QtDialogs opens. A
 * dialog call does not return until its box is closed, so each test first queues a callback with
 * WhenShown. The box's own event loop then runs that callback, which inspects the box and clicks
 * it away.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "platform/qt_dialogs.h"
#include "platform_test_support.h"

namespace parlivo {
namespace {

class Dialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::EnsureQtApplication(); }
  // Runs `look` on the message box once it is shown, then presses `button`.
  void WhenShown(QMessageBox::StandardButton button, std::function<void(QMessageBox&)> look) {
    // Must be queued before the dialog call, which would otherwise wait for a click that never
    // comes. Capturing by copy keeps `look` and `button` alive after WhenShown has returned.
    QTimer::singleShot(0, [=] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      look(*box);
      box->button(button)->click();
    });
  }
  QWidget window;
  QtDialogs dialogs{&window};
};

TEST_F(Dialogs, MessageIsPlainTextWithOk) {
  WhenShown(QMessageBox::Ok, [](QMessageBox& box) {
    EXPECT_EQ(box.text(), "No chat to print yet <b>");
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
  });
  dialogs.ShowMessage("No chat to print yet <b>");
}

TEST_F(Dialogs, ConfirmationStandsWhereAskedAndTellsTheAnswer) {
  // Yes must give true and Cancel false.
  for (const auto answer : {QMessageBox::Yes, QMessageBox::Cancel}) {
    WhenShown(answer, [](QMessageBox& box) {
      EXPECT_EQ(box.text(), "Remove keyword index?");
      EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::Cancel);
      EXPECT_EQ(box.pos(), QPoint(100, 310));
    });
    EXPECT_EQ(dialogs.ConfirmYesCancel("Remove keyword index?", 100, 310), answer == QMessageBox::Yes);
  }
}

TEST_F(Dialogs, InputOutputErrorNamesItsCode) {
  WhenShown(QMessageBox::Ok, [](QMessageBox& box) { EXPECT_EQ(box.text(), "I/O error 101"); });
  dialogs.ShowIoError(101);
}

}  // namespace
}  // namespace parlivo
