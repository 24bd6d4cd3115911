// The directory walk of a search round: which directories are scanned, in
// which order, and how ListBox1 keeps the productive ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "analysis/text_helpers.h"
#include "logic/fixture_drive.h"
#include "search/walker.h"
#include "support/fakes.h"

namespace parlivo {
namespace {

using testing::DriveSpy;
using testing::FixtureDrive;
using testing::TestChat;

// Sorted by byte, the root lists "0first" first, so the walk never looks at it.
void BuildTree(FixtureDrive& drive) {
  drive.Folder("0first/inner");
  drive.Folder("Dos/bin");
  drive.Folder("LETTERS/OLD");
  drive.Folder("WINDOWS/SYSTEM");
  drive.Folder("a/b/c/d/e/f");
  drive.Folder("tools/dos/bin");
  drive.Folder("windows.old");
  drive.File("readme.txt", "nothing to see\r\n");
}

class WalkerTest : public ::testing::Test {
 protected:
  WalkerTest() : spy(drive.Files()) {
    BuildTree(drive);
    chat.state.host.drives = &spy;
    chat.state.Exploring = true;
    chat.state.RandomStartDone = true;  // no random start in these walks
  }
  // Makes the file loop of each folder named here give one answer.
  void AnswerIn(std::vector<std::string> folders) {
    spy.onScan = [this, folders](const std::string& folder) {
      if (std::find(folders.begin(), folders.end(), folder) != folders.end()) ++chat.state.AnswerCount;
    };
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> items;
    for (int i = 0; i < chat.state.Form1.ListBox1.Count(); ++i)
      items.push_back(chat.state.Form1.ListBox1.Item(i));
    return items;
  }

  FixtureDrive drive;
  DriveSpy spy;
  TestChat chat;
};

TEST_F(WalkerTest, ExploringRoundScansDepthFirstWithinLimitsAndOutsideSystemTrees) {
  SearchRound(chat.state);
  // A plain file of the root is entered like a directory; its file loop finds nothing.
  const std::vector<std::string> expected = {
      "C:",          "c:\\letters",    "c:\\letters\\old", "c:\\a",     "c:\\a\\b",
      "c:\\a\\b\\c", "c:\\a\\b\\c\\d", "c:\\readme.txt",   "c:\\tools", "c:\\windows.old"};
  EXPECT_EQ(spy.scanned, expected);
  // The round's listings let the window's messages run while a large folder is read.
  EXPECT_EQ(spy.listingPumps, std::vector<EventPump*>(spy.listingPumps.size(), &chat.pump));
}

TEST_F(WalkerTest, RoundClearsStopChatAndFoundKeywordAndStartsAtTheUpperCaseRoot) {
  chat.state.StopChat = true;
  chat.state.FoundKeyword = "cat";
  chat.state.Form1.DriveComboBox1.SetDrive('c');
  SearchRound(chat.state);
  EXPECT_FALSE(chat.state.StopChat);
  EXPECT_TRUE(chat.state.FoundKeyword.empty());
  ASSERT_FALSE(spy.scanned.empty());
  EXPECT_EQ(spy.scanned.front(), "C:");
}

TEST_F(WalkerTest, ExploringRoundListsAnsweringDirectoriesDeepestFirstButNotTheRoot) {
  AnswerIn({"C:", "c:\\a\\b\\c"});
  SearchRound(chat.state);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"c:\\a\\b\\c", "c:\\a\\b", "c:\\a"}));
  EXPECT_EQ(chat.state.AnswerCount, 2);
}

TEST_F(WalkerTest, FullListTakesNoMorePaths) {
  for (int i = 0; i < 100; ++i) chat.state.Form1.ListBox1.Add("c:\\x" + std::to_string(i));
  AnswerIn({"c:\\letters"});
  SearchRound(chat.state);
  EXPECT_EQ(chat.state.Form1.ListBox1.Count(), 100);
  EXPECT_EQ(chat.state.Form1.ListBox1.IndexOf("c:\\letters"), -1);
}

TEST_F(WalkerTest, RoundThatIsNotExploringEntersOnlyListedDirectoriesAndDropsTheFruitlessOnes) {
  chat.state.Exploring = false;
  StringListModel& list = chat.state.Form1.ListBox1;
  // c:\a\b\c\d is listed but unreachable: its parent c:\a\b\c is not.
  for (const char* path : {"C:\\A", "c:\\letters", "c:\\a\\b", "c:\\letters", "c:\\a\\b\\c\\d"})
    list.Add(path);
  AnswerIn({"c:\\a\\b"});
  SearchRound(chat.state);
  // The root is always scanned; only one of the two entries of c:\letters goes.
  EXPECT_EQ(spy.scanned, (std::vector<std::string>{"C:", "c:\\letters", "c:\\a", "c:\\a\\b"}));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"C:\\A", "c:\\a\\b", "c:\\letters", "c:\\a\\b\\c\\d"}));
}

TEST_F(WalkerTest, AreasKeepTheWalkToSelectedTopLevelDirectoriesButTheRootIsScanned) {
  chat.state.AreasOnly = true;
  AreaListModel& areas = chat.state.Form1.ListBox2;
  areas.Add("LETTERS");
  areas.Add("a");
  areas.SetSelected(0, true);  // LETTERS sorts first
  SearchRound(chat.state);
  EXPECT_EQ(spy.scanned, (std::vector<std::string>{"C:", "c:\\letters", "c:\\letters\\old"}));
}

TEST_F(WalkerTest, EndChatUnwindsAfterTheBookkeepingOfTheDirectoryJustLeft) {
  spy.onScan = [this](const std::string& folder) {
    if (folder == "c:\\a\\b") {
      ++chat.state.AnswerCount;
      chat.state.StopChat = true;
    }
  };
  SearchRound(chat.state);
  EXPECT_EQ(spy.scanned.back(), "c:\\a\\b");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"c:\\a\\b", "c:\\a"}));
}

TEST(SystemPathTest, WindowsAndDosTreesAtAnyLevel) {
  const std::map<std::string, bool> cases = {
      {"C:\\WINDOWS", true},
      {"c:\\windows\\system", true},
      {"c:\\tools\\dos\\bin", true},
      {"D:\\DOS", true},
      {"c:\\Dos\\", true},
      {"c:\\windows.old", false},
      {"c:\\dosapps", false},
      {"c:\\mydos", false},
      {"C:\\", false},
      {"c:\\letters\\old", false},
      // The closing backslash is added only while the path has room for it.
      {"c:\\" + std::string(243, 'a') + "\\Windows", true},
      {"c:\\" + std::string(244, 'a') + "\\Windows", false},
      {"c:\\" + std::string(247, 'a') + "\\dos", true},
      {"c:\\" + std::string(248, 'a') + "\\dos", false},
      {"c:\\" + std::string(250, 'a') + "\\dos\\", false},  // cut at 255 before the last backslash
  };
  for (const auto& [path, system] : cases)
    EXPECT_EQ(IsSystemPath(path), system) << path.size() << " " << path;
}

TEST(SelectedAreaTest, PathsWithinTheSelectedAreasOnly) {
  TestChat chat;
  chat.state.AreasOnly = true;
  chat.state.Form1.DriveComboBox1.SetDrive('c');
  AreaListModel& areas = chat.state.Form1.ListBox2;
  areas.Add("LETTERS");
  areas.Add("games");
  areas.SetSelected(0, true);
  const std::map<std::string, bool> cases = {
      {"C:\\LETTERS", true}, {"c:\\letters\\old", true}, {"c:\\lettersold", false},
      {"c:\\games", false},  {"c:\\letter", false},      {"c:\\", false},
  };
  for (const auto& [path, inside] : cases) {
    EXPECT_EQ(InSelectedArea(chat.state, Text255(std::string_view{path})), inside) << path;
  }
  chat.state.AreasOnly = false;
  EXPECT_TRUE(InSelectedArea(chat.state, Text255("C:\\GAMES")));
}

// Listings given as they are, for a platform that does not put "." first.
class ScriptedListings : public DriveFiles {
 public:
  std::map<std::string, std::vector<std::string>> folders;  // pattern without "\*.*" -> names
  std::vector<std::string> scanned;
  std::vector<Drive> Drives() override { return {Drive{'c', "script"}}; }
  int FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec, EventPump*) override {
    rec = SearchRec{};
    const std::string folder(pattern.substr(0, pattern.rfind('\\')));
    if (!(mask & kAttrDirectory)) {
      scanned.push_back(folder);
      return kIoNoMoreFiles;
    }
    const auto found = folders.find(folder);
    if (found == folders.end()) return kIoPathNotFound;
    for (const std::string& name : found->second) rec.entries.push_back({name, kAttrDirectory});
    if (rec.entries.empty()) return kIoNoMoreFiles;
    rec.current = rec.entries.front();
    rec.next = 1;
    return kIoOk;
  }
  int FindNext(SearchRec& rec) override {
    if (rec.next >= rec.entries.size()) return kIoNoMoreFiles;
    rec.current = rec.entries[rec.next++];
    return kIoOk;
  }
  int OpenForReading(std::string_view, std::unique_ptr<ReadFile>&) override { return kIoNotFound; }
};

TEST(WalkListingTest, DotAndDotDotAreNeverEnteredWhereverTheListingPutsThem) {
  ScriptedListings listings;
  listings.folders["C:"] = {"first", "sub"};
  listings.folders["c:\\sub"] = {"x", ".", "..", "deeper"};
  listings.folders["c:\\sub\\deeper"] = {".", ".."};
  TestChat chat;
  chat.state.host.drives = &listings;
  chat.state.Exploring = true;
  SearchRound(chat.state);
  EXPECT_EQ(listings.scanned, (std::vector<std::string>{"C:", "c:\\sub", "c:\\sub\\deeper"}));
}

}  // namespace
}  // namespace parlivo
