// The answer's menu in the real window on Qt's offscreen platform: its items
// follow whether an answer is on display, "Where is this from?" shows the
// file, its line and its host path beside the answer, "Open the file" hands
// the host path to the desktop, the message line's own menu carries the same
// items, and today's text shows in the controls as UTF-8 only with the setting on.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include "../platform/platform_test_support.h"
#include "answer/answer_origin.h"
#include "platform/clock_random.h"
#include "platform/posix_drive_files.h"
#include "platform/qt_event_pump.h"
#include "search/text_loader.h"
#include "shell/answer_menu.h"
#include "shell/help_window.h"
#include "shell/main_window.h"
#include "shell/text_rule.h"
#include "support/fakes.h"

namespace parlivo::testing {
namespace {

class RecordingDesktop : public Desktop {
 public:
  std::vector<std::string> opened, shown, copied;
  void OpenFile(const std::string& path) override { opened.push_back(path); }
  void ShowInFolder(const std::string& path) override { shown.push_back(path); }
  void CopyText(std::string_view text) override { copied.emplace_back(text); }
};

class FixedHostPaths : public HostPaths {
 public:
  std::string HostPathOf(std::string_view path) override {
    return "/home/user/" + std::string(path.substr(3));
  }
};

class AnswerMenuTest : public ::testing::Test {
 protected:
  AnswerMenuTest() : drives_({{'c', home_.Path().string()}}) {
    parts_.Wire(state_, drives_, pump_, random_);
    state_.host.desktop = &desktop_;
    state_.host.hostPaths = &hostPaths_;
    form_ = std::make_unique<TForm1>(state_, help_);
    form_->show();
    QApplication::processEvents();
  }

  // An answer on display from the second line of a file, as a chat shows it.
  void ShowAnswer(bool today, const std::string& text) {
    state_.TodayTextWanted = today;
    PickTextRule(state_);
    state_.Form1.GroupBox3.SetVisible(true);
    state_.SourceFile = "c:\\notes\\cafe.txt";
    state_.LoadedOrigin.rule = TextRule::kDescribed;
    state_.LoadedOrigin.raw = "First line.\r\n" + text + "\r\n";
    state_.TextBuffer = std::make_unique<std::uint8_t[]>(state_.LoadedOrigin.raw.size() + 1);
    std::copy(state_.LoadedOrigin.raw.begin(), state_.LoadedOrigin.raw.end(), state_.TextBuffer.get());
    state_.TextLength = static_cast<std::uint16_t>(state_.LoadedOrigin.raw.size());
    MoveTextToWorkspace(state_);
    state_.MatchLine = 2;
    state_.AnswerText = text;
    KeepAnswerOrigin(state_, {{2, 0, text.size()}});  // the whole of workspace line 2
    state_.Form1.Label3.SetCaption(text);
    state_.Form1.Label3.SetVisible(true);
    QApplication::processEvents();
  }

  QAction* Item(const QString& text) {
    for (QAction* action : form_->findChildren<QAction*>()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }

  bool qtReady_ = (EnsureQtApplication(), true);
  TempFolder home_;
  PosixDriveFiles drives_;
  QtEventPump pump_;
  ClockRandom random_;
  WindowHostParts parts_;
  RecordingDesktop desktop_;
  FixedHostPaths hostPaths_;
  ChatState state_;
  Thelpform help_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(AnswerMenuTest, ItemsFollowTheAnswerOnDisplay) {
  QAction* where = Item(QStringLiteral("Where is this from?"));
  ASSERT_NE(where, nullptr);
  EXPECT_EQ(where->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
  EXPECT_FALSE(where->isEnabled());

  ShowAnswer(false, "The cat sat on the mat.");
  for (const char* name : {"Where is this from?", "Open the file", "Show in folder", "Copy the answer"}) {
    ASSERT_NE(Item(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_TRUE(Item(QString::fromLatin1(name))->isEnabled()) << name;
  }
  where->trigger();
  auto* origin = form_->findChild<QLabel*>(QStringLiteral("AnswerOrigin"));
  ASSERT_NE(origin, nullptr);
  EXPECT_TRUE(origin->isVisible());
  EXPECT_EQ(origin->text(), QStringLiteral("c:\\notes\\cafe.txt, line 2\n/home/user/notes\\cafe.txt"));
  Item(QStringLiteral("Open the file"))->trigger();
  Item(QStringLiteral("Show in folder"))->trigger();
  Item(QStringLiteral("Copy the answer"))->trigger();
  EXPECT_EQ(desktop_.opened, std::vector<std::string>{"/home/user/notes\\cafe.txt"});
  EXPECT_EQ(desktop_.shown, std::vector<std::string>{"/home/user/notes\\cafe.txt"});
  EXPECT_EQ(desktop_.copied, std::vector<std::string>{"The cat sat on the mat."});

  // Anything else in the answer area, and the answer is forgotten.
  state_.Form1.Label3.SetCaption("Try another sentence");
  QApplication::processEvents();
  EXPECT_FALSE(where->isEnabled());
  EXPECT_FALSE(origin->isVisible());
  Item(QStringLiteral("Open the file"))->trigger();
  EXPECT_EQ(desktop_.opened.size(), 1u);
}

TEST_F(AnswerMenuTest, MessageLineMenuCarriesTheItemsAfterItsEditingItems) {
  ShowAnswer(false, "The cat sat on the mat.");
  auto* line = form_->findChild<QLineEdit*>("memo1");
  ASSERT_NE(line, nullptr);
  state_.Form1.memo1.SetVisible(true);
  emit line->customContextMenuRequested(QPoint(4, 4));
  QApplication::processEvents();
  QMenu* menu = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* m = qobject_cast<QMenu*>(top); m && m->isVisible()) menu = m;
  }
  ASSERT_NE(menu, nullptr);
  QStringList items;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) items << action->text().section(QLatin1Char('\t'), 0, 0);
  }
  ASSERT_GE(items.size(), 5);
  EXPECT_EQ(items.mid(items.size() - 5),
            (QStringList{"Where is this from?", "Open the file", "Show in folder", "Copy the answer",
                         "Read today's text (UTF-8, Markdown)"}));
  EXPECT_LT(items.indexOf("Copy"), items.indexOf("Where is this from?"));  // the editing items come first
  menu->close();
}

TEST_F(AnswerMenuTest, ControlsShowUtf8OnlyWithTodaysText) {
  const std::string cafe = "Le caf\xC3\xA9 est tr\xC3\xA8s bon.";
  auto* label = form_->findChild<QLabel*>("Label3");
  ASSERT_NE(label, nullptr);
  ShowAnswer(true, cafe);
  EXPECT_EQ(label->text(), QString::fromUtf8(cafe.c_str()));
  ShowAnswer(false, cafe);
  EXPECT_EQ(label->text(), QString::fromLatin1(cafe.c_str()));  // byte for byte, as described
}

}  // namespace
}  // namespace parlivo::testing
