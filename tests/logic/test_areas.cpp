// The area list: the drive's top-level entries as ListBox2 shows them, built
// over a fixture drive in a temporary folder, and CheckBox1 showing and clearing it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/posix_drive_files.h"
#include "shell/areas.h"
#include "support/fakes.h"

namespace parlivo {
namespace {

namespace fs = std::filesystem;
using testing::TestChat;

// Passes every call on to the drive, keeping the patterns listed.
class RecordingDrive : public DriveFiles {
 public:
  explicit RecordingDrive(DriveFiles& drive) : drive_(drive) {}
  std::vector<std::string> patterns;
  std::vector<Drive> Drives() override { return drive_.Drives(); }
  int FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec, EventPump* pump) override {
    patterns.emplace_back(pattern);
    masks.push_back(mask);
    return drive_.FindFirst(pattern, mask, rec, pump);
  }
  int FindNext(SearchRec& rec) override { return drive_.FindNext(rec); }
  int OpenForReading(std::string_view path, std::unique_ptr<ReadFile>& file) override {
    return drive_.OpenForReading(path, file);
  }
  std::vector<int> masks;

 private:
  DriveFiles& drive_;
};

class AreasTest : public ::testing::Test {
 protected:
  AreasTest() {
    char name[] = "/tmp/parlivo-areas-XXXXXX";
    root_ = mkdtemp(name);
  }
  ~AreasTest() override { fs::remove_all(root_); }

  void Folder(const std::string& name) { fs::create_directories(root_ / name); }
  void File(const std::string& name) { std::ofstream(root_ / name) << "text\r\n"; }

  // Drive C: is the fixture folder; the chooser reports it.
  void ChooseDrive(char letter = 'c') {
    drive_ =
        std::make_unique<PosixDriveFiles>(std::vector<std::pair<char, std::string>>{{'c', root_.string()}});
    recording_ = std::make_unique<RecordingDrive>(*drive_);
    chat.state.host.drives = recording_.get();
    chat.state.Form1.DriveComboBox1.SetDrive(letter);
    DriveComboBox1Change(chat.state);
  }
  std::vector<std::string> Areas() {
    std::vector<std::string> names;
    for (int i = 0; i < list().Count(); ++i) names.push_back(list().Item(i));
    return names;
  }
  AreaListModel& list() { return chat.state.Form1.ListBox2; }

  TestChat chat;
  fs::path root_;
  std::unique_ptr<PosixDriveFiles> drive_;
  std::unique_ptr<RecordingDrive> recording_;
};

TEST_F(AreasTest, ListsTopLevelEntriesLowerCasedAndSortedWithoutDosAndWindows) {
  // The drive lists in byte order, so "Archive" comes first and is passed over unexamined.
  for (const char* name : {"Archive", "DOS", "GAMES", "Letters", "Windows", "notes", "wInDoWs2"})
    Folder(name);
  File("README.TXT");
  ChooseDrive();
  EXPECT_EQ(Areas(), (std::vector<std::string>{"games", "letters", "notes", "readme.txt", "windows2"}));
}

TEST_F(AreasTest, RootListingThenTheTwoTestsOfEachEntryInOrder) {
  Folder("Attic");  // listed first: never examined
  Folder("Letters");
  File("memo.txt");
  ChooseDrive();
  EXPECT_EQ(recording_->patterns, (std::vector<std::string>{"c:\\*.*", "C:\\Letters\\*.*",
                                                            "C:\\memo.txt\\*.*", "C:\\memo.txt*.*"}));
  EXPECT_EQ(recording_->masks, std::vector<int>(4, 63));
  EXPECT_EQ(Areas(), (std::vector<std::string>{"letters", "memo.txt"}));
}

TEST_F(AreasTest, RootWithOneEntryGivesAnEmptyList) {
  Folder("Letters");
  ChooseDrive();
  EXPECT_EQ(list().Count(), 0);
}

TEST_F(AreasTest, KeepsTheFirst200EntriesOfTheListingInSortedOrder) {
  // Listing order: B000..B149, then a000..a099. B000 is passed over, B001..B149
  // and a000..a050 fill the 200 places; sorted, the a's come first.
  char name[8];
  for (int i = 0; i < 150; ++i) Folder((snprintf(name, sizeof name, "B%03d", i), name));
  for (int i = 0; i < 100; ++i) Folder((snprintf(name, sizeof name, "a%03d", i), name));
  ChooseDrive();
  const std::vector<std::string> areas = Areas();
  ASSERT_EQ(areas.size(), 200u);
  EXPECT_EQ(areas.front(), "a000");
  EXPECT_EQ(areas[50], "a050");
  EXPECT_EQ(areas[51], "b001");
  EXPECT_EQ(areas.back(), "b149");
}

TEST_F(AreasTest, ChangingToADriveThatCannotBeListedEmptiesTheListAndItsSelection) {
  for (const char* name : {"Archive", "GAMES", "Letters"}) Folder(name);
  ChooseDrive();
  ASSERT_EQ(list().Count(), 2);
  list().SetSelected(0, true);

  chat.state.Form1.DriveComboBox1.SetDrive('q');  // no such drive
  DriveComboBox1Change(chat.state);
  EXPECT_EQ(list().Count(), 0);
  EXPECT_TRUE(chat.dialogs.messages.empty());

  chat.state.Form1.DriveComboBox1.SetDrive('c');
  DriveComboBox1Change(chat.state);
  ASSERT_EQ(list().Count(), 2);
  EXPECT_FALSE(list().Selected(0));
}

// The list is built without letting the window's messages run, however large
// a folder it probes: a drive chosen meanwhile would have its list mixed with
// the one being built. Here the chat's pump, which chooses D: at its first
// call, stands ready while C: is listed, with a top-level folder too large to
// read in one piece.
TEST_F(AreasTest, TheListHoldsOnlyTheShownDrivesEntriesWhateverThePumpIsAskedToDo) {
  Folder("Attic");
  Folder("big");
  for (int i = 0; i < 3000; ++i) File("big/entry-with-a-long-name-" + std::to_string(i) + ".txt");
  Folder("letters");
  char name[] = "/tmp/parlivo-areas-d-XXXXXX";
  const fs::path other = mkdtemp(name);
  for (const char* folder : {"Aardvark", "music"}) fs::create_directories(other / folder);
  drive_ = std::make_unique<PosixDriveFiles>(
      std::vector<std::pair<char, std::string>>{{'c', root_.string()}, {'d', other.string()}});
  chat.state.host.drives = drive_.get();
  chat.pump.onPump = [&] {
    if (chat.state.Form1.DriveComboBox1.Drive() == 'd') return;
    chat.state.Form1.DriveComboBox1.SetDrive('d');
    DriveComboBox1Change(chat.state);
  };
  chat.state.Form1.DriveComboBox1.SetDrive('c');
  DriveComboBox1Change(chat.state);
  fs::remove_all(other);
  EXPECT_EQ(chat.pump.pumps, 0);
  EXPECT_EQ(chat.state.Form1.DriveComboBox1.Drive(), 'c');
  EXPECT_EQ(Areas(), (std::vector<std::string>{"big", "letters"}));
}

TEST_F(AreasTest, UncheckingClearsTheSelectionAndHidesTheList) {
  for (const char* name : {"Archive", "GAMES", "Letters", "notes"}) Folder(name);
  ChooseDrive();
  CheckBoxModel& check = chat.state.Form1.CheckBox1;
  check.SetChecked(true);
  CheckBox1Click(chat.state);
  EXPECT_TRUE(list().Visible());
  list().SetSelected(0, true);
  list().SetSelected(2, true);

  check.SetChecked(false);
  CheckBox1Click(chat.state);
  EXPECT_FALSE(list().Visible());
  check.SetChecked(true);
  CheckBox1Click(chat.state);
  EXPECT_TRUE(list().Visible());
  for (int i = 0; i < list().Count(); ++i) EXPECT_FALSE(list().Selected(i)) << list().Item(i);
  EXPECT_EQ(list().Count(), 3);
}

}  // namespace
}  // namespace parlivo
