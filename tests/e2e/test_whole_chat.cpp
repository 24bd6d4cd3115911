// A whole chat as its user has it, in the real program under a real X server
// with real key presses: Chat, a sentence, an answer, a second sentence,
// Backtrack, End Chat, Print last chat to a PDF printer, Exit with Esc. Then,
// from outside: the printed transcript, index.dat, and a drive left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "support/cups_printer.h"
#include "support/x_session.h"

namespace parlivo::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every entry of a tree with its bytes and its modification time.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    lstat(entry.path().c_str(), &info);
    std::string state = std::to_string(info.st_mode) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
                        std::to_string(info.st_mtim.tv_nsec) + " ";
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      state.append(std::istreambuf_iterator<char>(in), {});
    }
    entries[entry.path().string()] = state;
  }
  return entries;
}

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

struct Record {
  std::string keyword, path;
  int used;
};

std::vector<Record> DecodeIndex(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<Record> records;
  for (std::size_t at = 0; at + 63 <= bytes.size(); at += 63) {
    const auto keywordLength = std::min<std::size_t>(static_cast<unsigned char>(bytes[at]), 10);
    const auto pathLength = std::min<std::size_t>(static_cast<unsigned char>(bytes[at + 11]), 50);
    records.push_back({bytes.substr(at + 1, keywordLength), bytes.substr(at + 12, pathLength), bytes[at + 62]});
  }
  return records;
}

constexpr int kAnswerLeft = 35, kAnswerTop = 312, kAnswerWidth = 560, kAnswerHeight = 120;

TEST(WholeChat, ChatsBacktracksPrintsAndKeepsItsIndexLeavingTheDriveAsItWas) {
  XDisplay display;
  if (!display.Ok()) GTEST_SKIP() << "no X server could be started";
  UsePrivateScheduler();  // the program, started below, inherits the address
  TestScheduler scheduler;
  if (!scheduler.Ok()) GTEST_SKIP() << "no print scheduler: " << scheduler.Error();

  const fs::path root = fs::temp_directory_path() / ("parlivo-whole-chat-" + std::to_string(getpid()));
  const fs::path home = root / "home";
  Write(home / "Attic" / "readme.txt", "Nothing to see here.\r\n");
  Write(home / "Pets" / "CATS.TXT", "Our house is quiet.\r\nThe cat sleeps on the warm sofa all day.\r\n");
  Write(home / "Garden" / "dogs.txt", "Out in the garden.\nThe dog barks at the gate. It is late.\n");
  fs::create_directories(root / "work");
  const auto before = Snapshot(home);

  {
    RunningProgram program(display, home.string(), (root / "work").string());
    const std::string window = program.FindWindow("Parlivo 1.05");
    ASSERT_FALSE(window.empty());
    program.Xdo("windowfocus --sync " + window);
    program.Xdo("key Return");  // Chat
    std::this_thread::sleep_for(500ms);

    program.Xdo("type --delay 20 'Where are the cats?'");
    program.Xdo("key Return");
    ASSERT_TRUE(program.WaitForPixel(window, 30, 440, "0,0,255", 45)) << "no first answer";
    program.Screenshot("whole-chat-first-answer");

    // A round that finds only the answer already shown puts "Try another
    // sentence" in its place: the second answer is a third picture, neither.
    const std::string shown = program.RegionDigest(window, kAnswerLeft, kAnswerTop, kAnswerWidth, kAnswerHeight);
    program.WaitForRegionChange(window, kAnswerLeft, kAnswerTop, kAnswerWidth, kAnswerHeight, shown, 15);
    const std::string retry = program.RegionDigest(window, kAnswerLeft, kAnswerTop, kAnswerWidth, kAnswerHeight);
    program.Xdo("type --delay 20 'Tell me about dogs'");
    program.Xdo("key Return");
    bool answered = false;
    for (const auto deadline = std::chrono::steady_clock::now() + 40s;
         !answered && std::chrono::steady_clock::now() < deadline;) {
      program.WaitForRegionChange(window, kAnswerLeft, kAnswerTop, kAnswerWidth, kAnswerHeight, retry, 2);
      const std::string now = program.RegionDigest(window, kAnswerLeft, kAnswerTop, kAnswerWidth, kAnswerHeight);
      answered = now != retry && now != shown;
    }
    EXPECT_TRUE(answered) << "no answer to the second sentence";
    program.Screenshot("whole-chat-second-answer");

    program.Xdo("key alt+b");  // Backtrack sends the cats again
    std::this_thread::sleep_for(1s);
    program.Xdo("key alt+e");  // End Chat
    ASSERT_TRUE(program.WaitForPixel(window, 5, 5, "255,255,255", 15)) << "the idle layout did not come back";

    program.Xdo("key alt+p");  // Print last chat
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(scheduler.WaitForJobsDone());
    program.Xdo("windowfocus --sync " + window);
    program.Xdo("key Escape");
    EXPECT_EQ(program.WaitForExit(15), 0);
  }

  // The transcript went to the printer in the order of the chat.
  const auto documents = scheduler.SpooledDocuments();
  ASSERT_EQ(documents.size(), 1u);
  const std::string printed = PdfPageText(documents.front(), 1);
  const auto first = printed.find("Where are the cats?");
  const auto second = printed.find("Tell me about dogs");
  EXPECT_NE(printed.find("Person:"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Drive C:"), std::string::npos) << printed;
  ASSERT_NE(first, std::string::npos) << printed;
  ASSERT_NE(second, std::string::npos) << printed;
  EXPECT_LT(first, second);
  EXPECT_NE(printed.find("Where are the cats?", second), std::string::npos) << "Backtrack resent the first message";

  // index.dat holds the keywords and the files that answered them, in order.
  const auto records = DecodeIndex(root / "work" / "index.dat");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].keyword, "cat");
  EXPECT_EQ(records[0].path, "c:\\pets\\CATS.TXT");
  EXPECT_EQ(records[1].keyword, "dog");
  EXPECT_EQ(records[1].path, "c:\\garden\\dogs.txt");

  EXPECT_EQ(Snapshot(home), before) << "the drive changed";
  fs::remove_all(root);
}

}  // namespace
}  // namespace parlivo::testing
