// The setting for today's text in parlivo.conf under XDG_CONFIG_HOME: off
// when the file is missing, unreadable or says nothing, never written by
// reading it, and written in Qt's INI form when the user changes it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
    std::ofstream(File()) << text;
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
  ASSERT_TRUE(WriteTodayTextSetting(true));
  std::ifstream in(File());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[Text]"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Today=true"), std::string::npos) << text.str();
  EXPECT_TRUE(ReadTodayTextSetting());
  ASSERT_TRUE(WriteTodayTextSetting(false));
  EXPECT_FALSE(ReadTodayTextSetting());
}

}  // namespace
}  // namespace parlivo::testing
