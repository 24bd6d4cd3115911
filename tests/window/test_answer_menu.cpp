// The answer's menus in the real window on Qt's offscreen platform: its items
// follow whether an answer is on display, "Where is this from?" shows the
// file, its line and its host path beside the answer, "Open the file" hands
// the host path to the desktop, what the desktop could not do and a setting
// that could not be saved are said in the same place, the message line's own
// menu carries the same items, the window's own menu carries the setting in
// the idle layout, and today's text shows in the controls as UTF-8 only with
// the setting on.
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <fstream>

#include "shell/answer_menu.h"
#include "window/answer_window.h"

namespace parlivo::testing {
namespace {

using AnswerMenuTest = AnswerWindowTest;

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
  state_.Form1.Label3.SetCaption("");
  QApplication::processEvents();
  EXPECT_FALSE(where->isEnabled());
  EXPECT_FALSE(origin->isVisible());
  Item(QStringLiteral("Open the file"))->trigger();
  EXPECT_EQ(desktop_.opened.size(), 1u);
}

TEST_F(AnswerMenuTest, WhatTheDesktopCouldNotDoIsSaidNamingTheFile) {
  ShowAnswer(false, "The cat sat on the mat.");
  desktop_.fails = true;
  auto* origin = form_->findChild<QLabel*>(QStringLiteral("AnswerOrigin"));
  ASSERT_NE(origin, nullptr);
  const std::pair<const char*, QString> items[] = {
      {"Open the file",
       "c:\\notes\\cafe.txt could not be opened:\nthis desktop has no program set up to open it.\n"
       "/home/user/notes\\cafe.txt"},
      {"Show in folder",
       "c:\\notes\\cafe.txt could not be shown in its folder:\nthis desktop has no file manager or program "
       "to "
       "open folders.\n/home/user/notes\\cafe.txt"},
  };
  for (const auto& [item, said] : items) {
    origin->hide();
    Item(QString::fromLatin1(item))->trigger();
    EXPECT_TRUE(origin->isVisible()) << item;
    EXPECT_EQ(origin->text(), said);
  }
  // It names its file, so it stays when the answer area moves on.
  state_.Form1.Label3.SetCaption("Try another sentence");
  QApplication::processEvents();
  EXPECT_TRUE(origin->isVisible());
}

TEST_F(AnswerMenuTest, ASettingThatCouldNotBeSavedIsSaid) {
  TempFolder config;
  std::ofstream(config.Path() / "parlivo") << "a file where the settings' folder should be";
  const char* old = getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  QAction* today = Item(QStringLiteral("Read today's text (UTF-8, Markdown)"));
  ASSERT_NE(today, nullptr);
  today->trigger();
  if (old) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  EXPECT_TRUE(state_.TodayTextWanted);  // it holds for this run
  auto* origin = form_->findChild<QLabel*>(QStringLiteral("AnswerOrigin"));
  ASSERT_NE(origin, nullptr);
  EXPECT_TRUE(origin->isVisible());
  EXPECT_TRUE(
      origin->text().startsWith(QStringLiteral("The setting could not be saved in ") +
                                QString::fromStdString((config.Path() / "parlivo/parlivo.conf").string())))
      << origin->text().toStdString();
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
  ASSERT_GE(items.size(), 6);
  EXPECT_EQ(items.mid(items.size() - 6),
            (QStringList{"Where is this from?", "Open the file", "Show in folder", "Copy the answer",
                         "Show the chat so far", "Read today's text (UTF-8, Markdown)"}));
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

// The idle layout has no answer area and no message line: the window itself
// offers the setting, wherever a control has no menu of its own, and a
// change is written to the settings file at once.
TEST_F(AnswerMenuTest, IdleWindowMenuCarriesTheSetting) {
  auto* banner = form_->findChild<QLabel*>("Label14");
  ASSERT_NE(banner, nullptr);
  ASSERT_TRUE(banner->isVisible());
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), banner->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(banner, &click);
  QApplication::processEvents();
  QMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr) << "a right click on the idle window shows no menu";
  EXPECT_TRUE(ItemsOf(menu).contains("Read today's text (UTF-8, Markdown)"))
      << ItemsOf(menu).join(", ").toStdString();
  QAction* today = Item(QStringLiteral("Read today's text (UTF-8, Markdown)"));
  ASSERT_NE(today, nullptr);
  EXPECT_TRUE(today->isCheckable());
  EXPECT_FALSE(today->isChecked());
  today->trigger();
  EXPECT_TRUE(state_.TodayTextWanted);
  QFile file(QString::fromStdString((config_.Path() / "parlivo" / "parlivo.conf").string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("Today=true"));
  menu->close();

  // The keyboard's way to it: the Menu key where the focus is (the Chat button).
  auto* chat = form_->findChild<QWidget*>("Button1");
  ASSERT_NE(chat, nullptr);
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), chat->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(chat, &key);
  QApplication::processEvents();
  ASSERT_NE(OpenMenu(), nullptr) << "the Menu key on the Chat button shows no menu";
  EXPECT_TRUE(Item(QStringLiteral("Read today's text (UTF-8, Markdown)"))->isChecked());
}

// "Try another sentence" takes turns with an answer that a round finds again:
// while it follows an answer of the same message, the menu speaks of that
// answer; once another message is sent, of none.
TEST_F(AnswerMenuTest, ItemsKeepTheLastAnswerOfTheMessageWhileTryAnotherSentenceShows) {
  ShowChat();
  Transmit("where are the cats");
  ShowAnswer(false, "The cat sat on the mat.");
  state_.Form1.Label3.SetCaption("Try another sentence");
  QApplication::processEvents();
  QAction* where = Item(QStringLiteral("Where is this from?"));
  ASSERT_NE(where, nullptr);
  for (const char* name : {"Where is this from?", "Open the file", "Show in folder", "Copy the answer"})
    EXPECT_TRUE(Item(QString::fromLatin1(name))->isEnabled()) << name;
  where->trigger();
  auto* origin = form_->findChild<QLabel*>(QStringLiteral("AnswerOrigin"));
  ASSERT_NE(origin, nullptr);
  EXPECT_TRUE(origin->isVisible());
  EXPECT_EQ(origin->text(), QStringLiteral("c:\\notes\\cafe.txt, line 2\n/home/user/notes\\cafe.txt"));
  Item(QStringLiteral("Copy the answer"))->trigger();
  EXPECT_EQ(desktop_.copied, std::vector<std::string>{"The cat sat on the mat."});

  // The answer again, and the window beside it stays; then another message.
  ShowAnswer(false, "The cat sat on the mat.");
  EXPECT_TRUE(origin->isVisible());
  Transmit("the dog barks");
  state_.Form1.Label3.SetCaption("");
  state_.Form1.Label3.SetCaption("Try another sentence");
  QApplication::processEvents();
  EXPECT_FALSE(where->isEnabled()) << "the answer of the message before is spoken of";
  EXPECT_FALSE(origin->isVisible());
}

}  // namespace
}  // namespace parlivo::testing
