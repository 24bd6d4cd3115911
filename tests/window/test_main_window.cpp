// The real program in a real X server: it starts, shows its window at the
// size of its layout, and Esc closes it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/x_session.h"

namespace parlivo::testing {
namespace {

namespace fs = std::filesystem;

class MainWindowUnderX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.Ok()) GTEST_SKIP() << "no X server could be started";
    root_ = fs::temp_directory_path() / ("parlivo-window-" + std::to_string(getpid()));
    fs::create_directories(root_ / "home" / "Attic");  // the root's first entry is passed over
    fs::create_directories(root_ / "home" / "Caf\xC3\xA9");  // a UTF-8 name, shown as such in the area list
    fs::create_directories(root_ / "work");
  }
  void TearDown() override { fs::remove_all(root_); }

  XDisplay display_;
  fs::path root_;
};

TEST_F(MainWindowUnderX, ShowsTheIdleLayoutAndClosesWithEscape) {
  RunningProgram program(display_, (root_ / "home").string(), (root_ / "work").string());
  const std::string window = program.FindWindow("Parlivo 1.05");
  ASSERT_FALSE(window.empty()) << "no window titled Parlivo 1.05";

  const CommandResult geometry = program.Xdo("getwindowgeometry " + window);
  EXPECT_NE(geometry.output.find("Geometry: 640x461"), std::string::npos) << geometry.output;
  // Every letter of every banner shows: look at this one.
  program.Screenshot("idle-layout");

  program.Xdo("windowfocus --sync " + window);
  const std::string noList = program.RegionDigest(window, 40, 344, 201, 96);
  program.Xdo("mousemove --window " + window + " 47 320 click 1");  // Contact certain areas only
  EXPECT_TRUE(program.WaitForRegionChange(window, 40, 344, 201, 96, noList, 5)) << "the area list did not show";
  program.Screenshot("idle-layout-areas");
  program.Xdo("key Escape");
  EXPECT_EQ(program.WaitForExit(10), 0);
}

TEST_F(MainWindowUnderX, HelpShowsItsTextAndExitCloses) {
  RunningProgram program(display_, (root_ / "home").string(), (root_ / "work").string());
  const std::string window = program.FindWindow("Parlivo 1.05");
  ASSERT_FALSE(window.empty());
  program.Xdo("windowfocus --sync " + window);
  program.Xdo("key alt+h");
  const std::string help = program.FindWindow("Parlivo Help", 10);
  ASSERT_FALSE(help.empty()) << "Help showed no help window";
  const CommandResult geometry = program.Xdo("getwindowgeometry " + help);
  EXPECT_NE(geometry.output.find("Geometry: 640x461"), std::string::npos) << geometry.output;
  program.Screenshot("help-window");
  program.Xdo("key alt+x");  // the help window's E&xit
  for (int i = 0; i < 50 && !program.Xdo("search --onlyvisible --name '^Parlivo Help$'").output.empty(); ++i) {
    usleep(100000);
  }
  EXPECT_TRUE(program.Xdo("search --onlyvisible --name '^Parlivo Help$'").output.empty());

  program.Xdo("windowfocus --sync " + window);
  program.Xdo("key alt+e");  // &Exit
  EXPECT_EQ(program.WaitForExit(10), 0);
}

}  // namespace
}  // namespace parlivo::testing
