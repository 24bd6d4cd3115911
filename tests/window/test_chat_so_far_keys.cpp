// "Show the chat so far" in the real program under X, as a person uses it:
// Ctrl+H while typing a message opens the window of the chat so far without
// touching the message, Esc closes it and gives the keyboard back to the
// message line, and the message then sent is answered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/x_session.h"

namespace parlivo::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ChatSoFarUnderX, CtrlHOpensItWhileTypingAndEscClosesIt) {
  XDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "no X server could be started";
  const fs::path root = fs::temp_directory_path() / ("parlivo-so-far-" + std::to_string(getpid()));
  fs::create_directories(root / "home" / "Attic");  // the root's first entry is passed over
  fs::create_directories(root / "home" / "Pets");
  fs::create_directories(root / "work");
  std::ofstream(root / "home" / "Pets" / "CATS.TXT")
      << "Our house is quiet.\r\nThe cat sleeps on the warm sofa.\r\n";
  {
    RunningProgram program(display, (root / "home").string(), (root / "work").string());
    const std::string window = program.FindWindow("Parlivo 1.05");
    ASSERT_FALSE(window.empty());
    program.Xdo("windowfocus --sync " + window);
    program.Xdo("key Return");  // Chat
    ASSERT_TRUE(program.WaitForPixel(window, 5, 5, "0,0,0", 5)) << "no chat layout";
    program.Xdo("type --delay 20 'cat'");
    program.Xdo("key ctrl+h");
    const std::string view = program.FindWindow("The chat so far", 5);
    ASSERT_FALSE(view.empty()) << "Ctrl+H showed no window of the chat so far";
    program.Screenshot("chat-so-far-empty");
    program.Xdo("key Escape");
    EXPECT_TRUE(program.FindWindow("The chat so far", 1).empty()) << "Esc did not close the chat so far";
    // The keyboard is the message line's again, and "cat" is still whole in it.
    program.Xdo("key Return");
    EXPECT_TRUE(program.WaitForPixel(window, 30, 440, "0,0,255", 45)) << "no answer: the message was touched";
    program.Xdo("key ctrl+h");
    EXPECT_FALSE(program.FindWindow("The chat so far", 5).empty());
    std::this_thread::sleep_for(300ms);
    program.Screenshot("chat-so-far-answer");
    program.Xdo("key Escape");
    program.Xdo("windowfocus --sync " + window);
    program.Xdo("key alt+e");
    EXPECT_TRUE(program.WaitForPixel(window, 5, 5, "255,255,255", 10));
    program.Xdo("key Escape");
    EXPECT_EQ(program.WaitForExit(10), 0);
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace parlivo::testing
