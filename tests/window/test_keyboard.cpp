// The window's keyboard in the real program under X, as a person uses it:
// Alt+C starts a chat and the sentence typed at once arrives whole; the focus
// slider is reached with Tab and moved with the arrow keys; the Chat button
// gets the focus back when the help window closes, but not when the user
// comes back from another program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/x_session.h"

namespace parlivo::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Window coordinates of what the tests look at.
constexpr int kAnswerX = 30, kAnswerY = 440;  // inside the answer frame
// The focus level's caption: the rows of its text, above the focus ring of the slider just below it.
constexpr int kLabel10X = 488, kLabel10Y = 221, kLabel10W = 105, kLabel10H = 16;
constexpr int kBox2X = 296, kBox2Y = 311, kBox2W = 18, kBox2H = 17;  // CheckBox2's box

class KeyboardUnderX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.Ok()) GTEST_SKIP() << "no X server could be started";
    root_ = fs::temp_directory_path() / ("parlivo-keys-" + std::to_string(getpid()));
    fs::create_directories(root_ / "home" / "Attic");  // the root's first entry is passed over
    fs::create_directories(root_ / "home" / "Notes");
    fs::create_directories(root_ / "work");
    // No "dog" anywhere, and "could" is a common word below focus level 3.
    std::ofstream(root_ / "home" / "Notes" / "DAY.TXT")
        << "It rained.\r\nThe cat sleeps on the warm sofa.\r\nFrom the hill we could see the lake.\r\n";
    program_ =
        std::make_unique<RunningProgram>(display_, (root_ / "home").string(), (root_ / "work").string());
    window_ = program_->FindWindow("Parlivo 1.05");
    ASSERT_FALSE(window_.empty());
    program_->Xdo("windowfocus --sync " + window_);
  }
  void TearDown() override {
    if (program_) {
      program_->Xdo("windowfocus --sync " + window_);
      program_->Xdo("key Escape");
      program_->WaitForExit(10);
      program_.reset();
    }
    if (!root_.empty()) fs::remove_all(root_);
  }

  bool ChatLayout(int seconds) { return program_->WaitForPixel(window_, 5, 5, "0,0,0", seconds); }
  bool AnswerShown() { return program_->WaitForPixel(window_, kAnswerX, kAnswerY, "0,0,255", 45); }
  std::string Label10() {
    return program_->RegionDigest(window_, kLabel10X, kLabel10Y, kLabel10W, kLabel10H);
  }
  void EndChat() {
    program_->Xdo("key alt+e");
    EXPECT_TRUE(program_->WaitForPixel(window_, 5, 5, "255,255,255", 10))
        << "the idle layout did not come back";
  }

  XDisplay display_;
  fs::path root_;
  std::unique_ptr<RunningProgram> program_;
  std::string window_;
};

TEST_F(KeyboardUnderX, AltCStartsTheChatAndTheSentenceTypedAtOnceArrivesWhole) {
  // Alt+C belongs to Chat, which comes before "Contact certain areas only:".
  program_->Xdo("key alt+c");
  program_->Xdo("type --delay 20 'cat dog'");
  program_->Xdo("key Return");
  ASSERT_TRUE(ChatLayout(5)) << "Alt+C did not start a chat";
  // Only "cat" can answer: it reached the message line together with "dog".
  EXPECT_TRUE(AnswerShown()) << "no answer: the message lost its first word";
  program_->Screenshot("alt-c-chat");
  EndChat();
  program_->Xdo("key Escape");
  EXPECT_EQ(program_->WaitForExit(10), 0);
  program_.reset();
  std::ifstream index(root_ / "work" / "index.dat", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(index)), {});
  ASSERT_EQ(bytes.size(), 63u);
  EXPECT_EQ(bytes.substr(1, static_cast<unsigned char>(bytes[0])), "cat");
}

TEST_F(KeyboardUnderX, TabReachesTheSliderAndRightRaisesTheFocusLevel) {
  const std::string onTheSubject = Label10();
  program_->Xdo("key Tab Tab Tab");  // Chat, Contact certain areas only, Show found keywords, the slider
  program_->Xdo("key Right Right");
  ASSERT_TRUE(
      program_->WaitForRegionChange(window_, kLabel10X, kLabel10Y, kLabel10W, kLabel10H, onTheSubject, 5));
  std::this_thread::sleep_for(300ms);
  const std::string veryVague = Label10();
  program_->Screenshot("slider-very-vague");

  // "could" is dropped below level 3: an answer shows the message was analysed at level 3 or more.
  program_->Xdo("key alt+c");
  program_->Xdo("type --delay 20 'could'");
  program_->Xdo("key Return");
  ASSERT_TRUE(ChatLayout(5));
  EXPECT_TRUE(AnswerShown()) << "the message was not analysed at level 3";
  EndChat();

  // End gives 4 and Left 3 again: the same caption as Right Right from 1.
  program_->Xdo("key Tab Tab Tab End");
  ASSERT_TRUE(
      program_->WaitForRegionChange(window_, kLabel10X, kLabel10Y, kLabel10W, kLabel10H, veryVague, 5));
  program_->Xdo("key Left");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Label10(), veryVague);
  program_->Xdo("key Home");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Label10(), onTheSubject);
}

TEST_F(KeyboardUnderX, ClosingTheHelpWindowGivesChatTheFocus) {
  program_->Xdo("key Tab Tab");  // to "Show found keywords"
  program_->Xdo("key alt+h");
  const std::string help = program_->FindWindow("Parlivo Help", 10);
  ASSERT_FALSE(help.empty());
  program_->Xdo("key alt+x");
  for (int i = 0; i < 50 && !program_->Xdo("search --onlyvisible --name '^Parlivo Help$'").output.empty();
       ++i) {
    std::this_thread::sleep_for(100ms);
  }
  program_->Xdo("windowfocus --sync " + window_);
  program_->Xdo("key space");  // presses the focused button
  EXPECT_TRUE(ChatLayout(5)) << "the focus was not on Chat after the help window closed";
  EndChat();
}

TEST_F(KeyboardUnderX, ComingBackFromAnotherProgramKeepsTheFocusWhereItWas) {
  program_->Xdo("key Tab Tab");  // to "Show found keywords"
  const std::string unchecked = program_->RegionDigest(window_, kBox2X, kBox2Y, kBox2W, kBox2H);
  const CommandResult other = RunCommand("DISPLAY=" + ShellQuote(display_.Name()) +
                                         " display -title OtherProgram -geometry 160x120+700+500 xc:gray"
                                         " >/dev/null 2>&1 & echo $!");
  const std::string otherWindow = program_->FindWindow("OtherProgram", 15);
  ASSERT_FALSE(otherWindow.empty()) << "no other program's window";
  program_->Xdo("windowfocus --sync " + otherWindow);
  std::this_thread::sleep_for(300ms);
  program_->Xdo("windowfocus --sync " + window_);
  std::this_thread::sleep_for(300ms);
  program_->Xdo("key space");
  EXPECT_TRUE(program_->WaitForRegionChange(window_, kBox2X, kBox2Y, kBox2W, kBox2H, unchecked, 5))
      << "Show found keywords was not toggled";
  EXPECT_FALSE(ChatLayout(1)) << "the focus had moved to Chat";
  program_->Screenshot("back-from-another-program");
  const int pid = std::atoi(other.output.c_str());
  if (pid > 0) kill(pid, SIGTERM);
}

}  // namespace
}  // namespace parlivo::testing
