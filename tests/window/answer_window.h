// The real main window on Qt's offscreen platform, with an answer put on
// display as a chat shows it, for the tests of the answer's menus, of what
// screen readers are told and of the chat so far. The desktop and the host
// paths are stand-ins that record what they are asked; the settings file is
// kept in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <memory>
#include <string>
#include <vector>

#include "../platform/platform_test_support.h"
#include "analysis/transmit.h"
#include "answer/answer_origin.h"
#include "platform/clock_random.h"
#include "platform/posix_drive_files.h"
#include "platform/qt_event_pump.h"
#include "search/text_loader.h"
#include "shell/help_window.h"
#include "shell/main_window.h"
#include "shell/session.h"
#include "shell/text_rule.h"
#include "shell/transcript.h"
#include "support/fakes.h"

namespace parlivo::testing {

class RecordingDesktop : public Desktop {
 public:
  std::vector<std::string> opened, shown, copied;
  bool fails = false;  // as a desktop without an opener or a file manager
  void OpenFile(const std::string& path, Failed failed) override {
    opened.push_back(path);
    if (fails) failed();
  }
  void ShowInFolder(const std::string& path, Failed failed) override {
    shown.push_back(path);
    if (fails) failed();
  }
  void CopyText(std::string_view text) override { copied.emplace_back(text); }
};

class FixedHostPaths : public HostPaths {
 public:
  std::string HostPathOf(std::string_view path) override {
    return "/home/user/" + std::string(path.substr(3));
  }
};

// Each notice that screen readers speak as it shows, by its text, in order.
class HeardNotices : public QObject {
 public:
  HeardNotices() { qApp->installEventFilter(this); }
  ~HeardNotices() override { qApp->removeEventFilter(this); }
  std::vector<std::string> texts;
  // Those shown inside `parent` only.
  std::vector<std::string> In(const QWidget* parent) const {
    std::vector<std::string> in;
    for (const auto& [where, text] : heard_) {
      if (where == parent) in.push_back(text);
    }
    return in;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Notice")) {
      const auto* notice = qobject_cast<QLabel*>(watched);
      if (notice) {
        texts.push_back(notice->text().toStdString());
        heard_.emplace_back(notice->parentWidget(), texts.back());
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::vector<std::pair<const QWidget*, std::string>> heard_;
};

class AnswerWindowTest : public ::testing::Test {
 protected:
  AnswerWindowTest() : drives_({{'c', home_.Path().string()}}) {
    // The setting is written where the test can see it, never into a real home.
    setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
    parts_.Wire(state_, drives_, pump_, random_);
    state_.host.desktop = &desktop_;
    state_.host.hostPaths = &hostPaths_;
    form_ = std::make_unique<TForm1>(state_, help_);
    form_->show();
    QApplication::processEvents();
  }
  ~AnswerWindowTest() override {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* menu = qobject_cast<QMenu*>(top)) menu->close();
    }
    form_.reset();
    QApplication::processEvents();
  }

  // The chat layout, as Chat shows it, without running the chat's loop.
  void ShowChat() {
    PickTextRule(state_);
    ShowChatLayout(state_);
    QApplication::processEvents();
  }

  // A message sent as the user sends one: typed into memo1 and transmitted.
  void Transmit(const std::string& message) {
    state_.Form1.memo1.SetVisible(true);
    state_.Form1.memo1.SetTypedText(message);
    Button4Click(state_);
    QApplication::processEvents();
  }

  // An answer on display from the second line of a file, as a chat shows it.
  void ShowAnswer(bool today, const std::string& text) {
    if (state_.TodayTextWanted != today) {
      state_.TodayTextWanted = today;
      PickTextRule(state_);
    }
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

  // The menu on show, if any.
  static QMenu* OpenMenu() {
    QMenu* open = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible()) open = menu;
    }
    return open;
  }
  static QStringList ItemsOf(QMenu* menu) {
    QStringList items;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) items << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    return items;
  }

  bool qtReady_ = (EnsureQtApplication(), true);
  TempFolder home_;
  TempFolder config_;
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

}  // namespace parlivo::testing
