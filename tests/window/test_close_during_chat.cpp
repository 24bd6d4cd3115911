// Closing the main window while a chat runs ends the chat first, as End Chat
// does, and then closes with the index saved: the program never keeps walking
// with no window. The window runs here on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <fstream>

#include "analysis/query_engine.h"
#include "platform/clock_random.h"
#include "platform/posix_drive_files.h"
#include "platform/qt_event_pump.h"
#include "platform/posix_program_files.h"
#include "../platform/platform_test_support.h"
#include "shell/help_window.h"
#include "shell/main_window.h"
#include "support/fakes.h"

namespace parlivo::testing {
namespace {

TEST(CloseDuringChat, EndsTheChatThenClosesWithTheIndexSaved) {
  qputenv("QT_NO_GLIB", "1");  // as the program itself runs
  EnsureQtApplication();
  TempFolder home, work;
  std::filesystem::create_directories(home.Path() / "Attic");
  std::filesystem::create_directories(home.Path() / "Pets");
  std::ofstream(home.Path() / "Pets" / "cats.txt") << "The cat sleeps all day.\r\n";
  const QString previous = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(work.Path().string()));

  PosixDriveFiles drives({{'c', home.Path().string()}});
  QtEventPump pump;
  ClockRandom random;
  PosixProgramFiles programFiles;
  MemoryPrinter printer;
  auto state = std::make_unique<ChatState>();
  StartQueryEngine(*state);
  state->host.drives = &drives;
  state->host.pump = &pump;
  state->host.random = &random;
  state->host.programFiles = &programFiles;
  state->host.printer = &printer;
  Thelpform help;
  TForm1 form(*state, help);
  form.show();

  bool chatSeen = false;
  QTimer::singleShot(50, &form, [&] { form.findChild<QPushButton*>("Button1")->click(); });
  QTimer::singleShot(300, &form, [&] {
    form.findChild<QLineEdit*>("memo1")->setText("where are the cats");
    state->Form1.memo1.SetText("where are the cats");
    form.findChild<QPushButton*>("Button4")->click();
  });
  // The answer is memorized at once; its typing delay is still running when the window closes.
  QTimer::singleShot(1500, &form, [&] {
    chatSeen = state->Form1.Button2.Visible();
    form.close();
  });
  QTimer::singleShot(15000, &form, [] { QApplication::exit(3); });  // a chat that never ends
  EXPECT_EQ(QApplication::exec(), 0);

  EXPECT_TRUE(chatSeen);
  EXPECT_TRUE(state->StopChat);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(state->Form1.Button1.Visible()) << "the idle layout came back before closing";
  EXPECT_TRUE(std::filesystem::exists(work.Path() / "index.dat")) << "the index was not saved";
  QDir::setCurrent(previous);
}

}  // namespace
}  // namespace parlivo::testing
