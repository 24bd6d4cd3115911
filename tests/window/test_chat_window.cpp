// A chat in the real window with real key presses: Chat, a sentence, Enter,
// an answer from the fixture drive, End Chat, and the idle layout again.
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

TEST(ChatInARealWindow, AnswersFromTheDriveAndEndsTheChat) {
  XDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "no X server could be started";
  const fs::path root = fs::temp_directory_path() / ("parlivo-chat-" + std::to_string(getpid()));
  fs::create_directories(root / "home" / "Pets");
  fs::create_directories(root / "work");
  fs::create_directories(root / "home" / "Attic");  // the root's first entry is passed over
  std::ofstream(root / "home" / "Pets" / "CATS.TXT") << "Our house is quiet.\r\nThe cat sleeps on the warm sofa all day.\r\n";

  {
    RunningProgram program(display, (root / "home").string(), (root / "work").string());
    const std::string window = program.FindWindow("Parlivo 1.05");
    ASSERT_FALSE(window.empty());
    program.Xdo("windowfocus --sync " + window);
    program.Xdo("key Return");  // Enter presses Chat, the default button
    std::this_thread::sleep_for(500ms);
    program.Xdo("type --delay 20 'Where are the cats?'");
    program.Xdo("key Return");  // and now Transmit
    // The answer frame turns blue when the first answer is shown.
    EXPECT_TRUE(program.WaitForPixel(window, 30, 440, "0,0,255", 45)) << "no answer appeared";
    program.Screenshot("chat-with-answer");
    program.Xdo("key alt+e");  // End Chat
    EXPECT_TRUE(program.WaitForPixel(window, 5, 5, "255,255,255", 10)) << "the idle layout did not come back";
    program.Screenshot("idle-after-chat");
    program.Xdo("key Escape");
    EXPECT_EQ(program.WaitForExit(10), 0);
  }
  // The answer memorized its keyword and file.
  std::ifstream index(root / "work" / "index.dat", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(index)), {});
  ASSERT_EQ(bytes.size(), 63u);
  EXPECT_EQ(bytes.substr(1, static_cast<unsigned char>(bytes[0])), "cat");
  EXPECT_EQ(bytes.substr(12, static_cast<unsigned char>(bytes[11])), "c:\\pets\\CATS.TXT");
  fs::remove_all(root);
}

}  // namespace
}  // namespace parlivo::testing
