// What the program writes, seen from outside as README tells it: the real
// program started as its menu entry starts it (in its data folder under the
// home folder, which is drive C:), a chat whose answer is memorized, the
// setting for today's text changed from the answer's menu, then Exit. The
// home folder then differs by exactly the two files that README names, each
// where it says.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "support/x_session.h"

namespace parlivo::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The regular files of a tree with their bytes.
std::map<std::string, std::string> Files(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = Bytes(entry.path());
  }
  return files;
}

// README's section on what the program writes.
std::string WhatReadmeSaysItWrites() {
  const std::string readme = Bytes(fs::path(PARLIVO_SOURCE_DIR) / "README.md");
  const auto start = readme.find("### What Parlivo writes, and where");
  if (start == std::string::npos) return {};
  return readme.substr(start, readme.find("\n#", start + 1) - start);
}

TEST(WhatItWrites, OnlyTheIndexAndTheSettingsThatReadmeNames) {
  const std::string said = WhatReadmeSaysItWrites();
  ASSERT_FALSE(said.empty()) << "README says nothing of what Parlivo writes";
  for (const char* where : {"`index.dat`", "`${XDG_DATA_HOME:-~/.local/share}/parlivo`", "`parlivo.conf`",
                            "`${XDG_CONFIG_HOME:-~/.config}/parlivo/`"}) {
    EXPECT_NE(said.find(where), std::string::npos) << where;
  }

  XDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "no X server could be started";
  const fs::path root = fs::temp_directory_path() / ("parlivo-what-it-writes-" + std::to_string(getpid()));
  const fs::path home = root / "home";
  fs::create_directories(home / "Pets");
  std::ofstream(home / "Pets" / "cat.txt")
      << "Our house is quiet.\r\nThe cat sleeps on the warm sofa all day.\r\n";
  const fs::path dataFolder = home / ".local" / "share" / "parlivo";  // as the menu entry's launcher makes it
  fs::create_directories(dataFolder);
  // The program's own folders by their defaults; the libraries' caches and a
  // session bus, which are not the program's, kept out of the home folder.
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  const auto before = Files(home);

  {
    RunningProgram program(display, home.string(), dataFolder.string());
    const std::string window = program.FindWindow("Parlivo 1.05");
    ASSERT_FALSE(window.empty());
    program.Xdo("windowfocus --sync " + window);
    program.Xdo("key Return");  // Chat
    std::this_thread::sleep_for(500ms);
    program.Xdo("type --delay 20 'Where is the cat?'");
    program.Xdo("key Return");
    ASSERT_TRUE(program.WaitForPixel(window, 30, 440, "0,0,255", 45)) << "no answer";
    // The setting is the last item of the answer's menu.
    program.Xdo("mousemove --window " + window + " 300 360 click 3");
    std::this_thread::sleep_for(700ms);
    program.Xdo("key Up Return");
    std::this_thread::sleep_for(500ms);
    program.Screenshot("what-it-writes-setting-changed");
    program.Xdo("key alt+e");  // End Chat
    ASSERT_TRUE(program.WaitForPixel(window, 5, 5, "255,255,255", 15)) << "the idle layout did not come back";
    program.Xdo("windowfocus --sync " + window);
    program.Xdo("key Escape");  // Exit
    EXPECT_EQ(program.WaitForExit(15), 0);
  }

  auto after = Files(home);
  std::set<std::string> written;
  for (const auto& [file, bytes] : after) {
    const auto old = before.find(file);
    if (old == before.end() || old->second != bytes) written.insert(file);
  }
  EXPECT_EQ(written,
            (std::set<std::string>{".config/parlivo/parlivo.conf", ".local/share/parlivo/index.dat"}));
  EXPECT_EQ(after[".config/parlivo/parlivo.conf"], "[Text]\nToday=true\n");
  EXPECT_EQ(after[".local/share/parlivo/index.dat"].size(), 63u);  // "cat" and its file
  fs::remove_all(root);
}

}  // namespace
}  // namespace parlivo::testing
