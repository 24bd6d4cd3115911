// What the window's widgets show of the program's bytes, on Qt's offscreen
// platform: drive names decoded as UTF-8 where they are UTF-8, and a message
// line that keeps a long text the program set while typing stays limited.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include "../platform/platform_test_support.h"
#include "platform/clock_random.h"
#include "platform/posix_drive_files.h"
#include "platform/qt_event_pump.h"
#include "shell/help_window.h"
#include "shell/main_window.h"
#include "support/fakes.h"

namespace parlivo::testing {
namespace {

class WindowTexts : public ::testing::Test {
 protected:
  WindowTexts() : drives_({{'c', home_.Path().string()}}) {
    for (const char* name : {"Attic", "caf\xC3\xA9", "men\xFC", "Pets"}) {
      std::filesystem::create_directories(home_.Path() / name);
    }
    parts_.Wire(state_, drives_, pump_, random_);
    form_ = std::make_unique<TForm1>(state_, help_);
    form_->show();
    QApplication::processEvents();
  }

  bool qtReady_ = (EnsureQtApplication(), true);  // before any widget
  TempFolder home_;
  PosixDriveFiles drives_;
  QtEventPump pump_;
  ClockRandom random_;
  WindowHostParts parts_;
  ChatState state_;
  Thelpform help_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(WindowTexts, AreaNamesShowAsUtf8WhereTheyAreAndByteForByteElsewhere) {
  auto* list = form_->findChild<QListWidget*>("ListBox2");
  ASSERT_NE(list, nullptr);
  QStringList shown;
  for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
  // The model keeps the bytes; only the widget decodes them.
  EXPECT_EQ(shown, (QStringList{QString::fromUtf8("caf\xC3\xA9"), QStringLiteral("men\u00FC"),
                                QStringLiteral("pets")}));
  ASSERT_EQ(state_.Form1.ListBox2.Count(), 3);
  EXPECT_EQ(state_.Form1.ListBox2.Item(0), "caf\xC3\xA9");
}

void Key(QWidget* widget, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
}

TEST_F(WindowTexts, MessageLineKeepsTheProgramsLongTextAndLimitsTyping) {
  auto* line = form_->findChild<QLineEdit*>("memo1");
  ASSERT_NE(line, nullptr);
  state_.Form1.memo1.SetVisible(true);
  const std::string answer(130, 'a');
  state_.Form1.memo1.SetText(answer);
  EXPECT_EQ(line->text().size(), 130);
  line->setFocus();
  line->end(false);
  Key(line, Qt::Key_X, QStringLiteral("x"));  // no room for a typed character
  EXPECT_EQ(line->text().size(), 130);
  Key(line, Qt::Key_Backspace);
  EXPECT_EQ(state_.Form1.memo1.Text().size(), 129u);
  Key(line, Qt::Key_X, QStringLiteral("x"));  // nor after shortening a text longer than 100
  EXPECT_EQ(state_.Form1.memo1.Text().size(), 129u);

  state_.Form1.memo1.SetText("");
  for (int i = 0; i < 120; ++i) Key(line, Qt::Key_B, QStringLiteral("b"));
  EXPECT_EQ(line->text().size(), 100);
  EXPECT_EQ(state_.Form1.memo1.Text(), std::string(100, 'b'));
}

}  // namespace
}  // namespace parlivo::testing
