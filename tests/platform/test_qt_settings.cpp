// The setting for today's text in parlivo.conf under XDG_CONFIG_HOME: off
// when the file is missing, unreadable or says nothing but true or 1, never
// written by reading it, written in the INI form when the user changes it
// with the user's other lines kept, and never read or written where the path
// is not a regular file (a pipe there would hold the program for good).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/qt_settings.h"
#include "platform_test_support.h"

namespace parlivo::testing {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() {
    EnsureQtApplication();
    const char* old = getenv("XDG_CONFIG_HOME");
    if (old) saved_ = old;
    hadOld_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
  }
  ~SettingsTest() override {
    if (hadOld_) {
      setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  std::filesystem::path File() const { return config_.Path() / "parlivo" / "parlivo.conf"; }
  void Write(const std::string& text) const {
    std::filesystem::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << text;
  }
  std::string Read() const {
    std::ifstream in(File(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempFolder config_;
  std::string saved_;
  bool hadOld_ = false;
};

TEST_F(SettingsTest, OffUnlessTheFileSaysOnAndNeverWrittenByReading) {
  EXPECT_EQ(SettingsFilePath().toStdString(), File().string());
  EXPECT_FALSE(ReadTodayTextSetting());
  EXPECT_FALSE(std::filesystem::exists(config_.Path() / "parlivo"));  // reading wrote nothing

  const std::pair<const char*, bool> files[] = {
      {"[Text]\nToday=true\n", true},
      {"[Text]\nToday=false\n", false},
      {"[Other]\nToday=true\n", false},
      {"\x01\x02 not an ini file \xff", false},
      // Only true and 1 say on, in any case; anything else is off.
      {"[Text]\nToday=TRUE\n", true},
      {"[Text]\r\nToday = True \r\n", true},
      {"[Text]\nToday=1\n", true},
      {"[Text]\nToday=0\n", false},
      {"[Text]\nToday=FALSE\n", false},
      {"[Text]\nToday=no\n", false},
      {"[Text]\nToday=off\n", false},
      {"[Text]\nToday=nonsense\n", false},
      {"[Text]\nToday=\n", false},
      // A line the program does not know leaves the others as they read.
      {"; mine\n[Text]\njunk line\nToday=true\n", true},
  };
  for (const auto& [text, on] : files) {
    Write(text);
    EXPECT_EQ(ReadTodayTextSetting(), on) << text;
  }
  std::filesystem::remove(File());
  std::filesystem::create_directories(File());  // a folder where the file should be
  EXPECT_FALSE(ReadTodayTextSetting());
}

TEST_F(SettingsTest, WrittenInIniFormWhenChanged) {
  ASSERT_EQ(WriteTodayTextSetting(true).toStdString(), "");
  EXPECT_EQ(Read(), "[Text]\nToday=true\n");
  EXPECT_TRUE(ReadTodayTextSetting());
  ASSERT_EQ(WriteTodayTextSetting(false).toStdString(), "");
  EXPECT_FALSE(ReadTodayTextSetting());
}

TEST_F(SettingsTest, TheUsersOtherLinesAreKept) {
  const std::pair<std::string, std::string> files[] = {
      {"# my notes\n[Text]\nToday=no\njunk line\n[Other]\nx=1\n",
       "# my notes\n[Text]\nToday=true\njunk line\n[Other]\nx=1\n"},
      {"; CR LF ends\r\n[Text]\r\nSize=3\r\n", "; CR LF ends\r\n[Text]\r\nToday=true\r\nSize=3\r\n"},
      {"[Other]\nx=1", "[Other]\nx=1\n\n[Text]\nToday=true\n"},
  };
  for (const auto& [before, after] : files) {
    Write(before);
    EXPECT_EQ(WriteTodayTextSetting(true).toStdString(), "") << before;  // the write says it wrote
    EXPECT_EQ(Read(), after);
    EXPECT_TRUE(ReadTodayTextSetting()) << before;
  }
}

TEST_F(SettingsTest, SavedThroughALinkIntoItsTarget) {
  const std::filesystem::path target = config_.Path() / "dotfiles.conf";
  std::ofstream(target) << "[Text]\nToday=false\n";
  std::filesystem::create_directories(File().parent_path());
  std::filesystem::create_symlink(target, File());
  ASSERT_EQ(WriteTodayTextSetting(true).toStdString(), "");
  EXPECT_TRUE(std::filesystem::is_symlink(File()));
  EXPECT_TRUE(ReadTodayTextSetting());
}

// Runs `work` in a child process; false when it has not finished within a few seconds.
bool FinishesSoon(const std::function<void()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    work();
    _exit(0);
  }
  for (int waited = 0; waited < 100; ++waited) {
    if (waitpid(child, nullptr, WNOHANG) == child) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return false;
}

TEST_F(SettingsTest, APathThatIsNoRegularFileIsNeitherReadNorWritten) {
  std::filesystem::create_directories(File().parent_path());
  ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
  EXPECT_TRUE(FinishesSoon([] { ReadTodayTextSetting(); }));
  ASSERT_TRUE(FinishesSoon([] { WriteTodayTextSetting(true); })) << "a pipe at the path held the write";
  EXPECT_NE(WriteTodayTextSetting(true).toStdString(), "");
  EXPECT_TRUE(std::filesystem::is_fifo(File()));  // left as it was

  std::filesystem::remove(File());
  std::filesystem::create_directories(File());
  EXPECT_NE(WriteTodayTextSetting(true).toStdString(), "");
  EXPECT_TRUE(std::filesystem::is_directory(File()));
}

TEST_F(SettingsTest, AFailedSaveSaysWhy) {
  std::ofstream(config_.Path() / "parlivo") << "a file where the folder should be";
  EXPECT_NE(WriteTodayTextSetting(true).toStdString(), "");
  EXPECT_FALSE(ReadTodayTextSetting());
}

}  // namespace
}  // namespace parlivo::testing
