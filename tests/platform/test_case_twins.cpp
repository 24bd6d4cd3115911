// A drive whose folders and files have twins that differ only in case
// (Notes and notes, Docs beside a file docs, Pets.txt and pets.txt): every
// twin is listed, walked and read by the lower-cased paths that the walk
// builds, offered as an area, and recalled from index.dat by its alias, the
// same on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "hostile/hostile_round.h"
#include "memory/keyword_index.h"
#include "platform/posix_drive_files.h"
#include "shell/areas.h"
#include "support/fakes.h"

namespace parlivo::testing {
namespace {

using Names = std::vector<std::string>;

class CaseTwins : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tree_.Root().empty());
    tree_.Folder("!first");  // the root's first entry, which the walk never examines
    tree_.File("Notes/cats.txt", "The cat of Notes.\r\n");  // folder and folder
    tree_.File("notes/cats.txt", "The cat of notes.\r\n");
    tree_.File("Docs/dogs.txt", "The dog of Docs.\r\n");  // folder and file
    tree_.File("docs", "The dog of the file docs.\r\n");
    tree_.File("Pets.txt", "The cat of Pets.\r\n");  // file and file
    tree_.File("pets.txt", "The cat of pets.\r\n");
    drive_ =
        std::make_unique<PosixDriveFiles>(std::vector<std::pair<char, std::string>>{{'c', tree_.Root()}});
    chat_.state.host.drives = drive_.get();
    chat_.state.host.random = &random_;
    chat_.EndDelaysAtOnce();
    RecordAnswers();
  }

  Names RootListing() {
    Names names;
    SearchRec rec;
    for (int r = drive_->FindFirst("C:\\*.*", kAttrAnyFile, rec, nullptr); r == kIoOk; r = drive_->FindNext(rec))
      names.push_back(rec.current.name);
    return names;
  }
  void RecordAnswers() {
    LabelModel& label = chat_.state.Form1.Label3;
    label.onChange = [this, &label] {
      if (!label.Caption().empty()) answers_.insert(label.Caption());
    };
  }

  HostTree tree_;
  std::unique_ptr<PosixDriveFiles> drive_;
  TestChat chat_;
  GoAheadRandom random_;
  std::set<std::string> answers_;
};

TEST_F(CaseTwins, EveryTwinIsListedAndReachedByItsLowerCasedPath) {
  // In byte order of the names on the host: !first Docs Notes Pets.txt docs notes pets.txt.
  const Names shown = {"!first", "docs~2", "notes~2", "pets~2.txt", "docs", "notes", "pets.txt"};
  EXPECT_EQ(RootListing(), shown);
  const struct {
    const char* path;
    const char* host;
  } reached[] = {
      {"c:\\docs~2", "Docs"},
      {"c:\\docs", "docs"},
      {"c:\\notes~2\\cats.txt", "Notes/cats.txt"},
      {"c:\\notes\\cats.txt", "notes/cats.txt"},
      {"c:\\pets~2.txt", "Pets.txt"},
      {"c:\\pets.txt", "pets.txt"},
      {"C:\\NOTES~2\\CATS.TXT", "Notes/cats.txt"},
  };
  for (const auto& r : reached) EXPECT_EQ(drive_->HostPath(r.path), tree_.Host(r.host)) << r.path;
  // A fresh drive layer, as in the next run of the program, gives the same aliases.
  drive_ = std::make_unique<PosixDriveFiles>(std::vector<std::pair<char, std::string>>{{'c', tree_.Root()}});
  EXPECT_EQ(RootListing(), shown);
}

TEST_F(CaseTwins, ARoundSearchesEveryTwin) {
  RunGuardedRound(chat_.state, "a drive of twins");
  for (const char* answer :
       {"The cat of Notes.", "The cat of notes.", "The dog of Docs.", "The cat of Pets.", "The cat of pets."})
    EXPECT_EQ(answers_.count(answer), 1u) << answer;
  std::set<std::string> productive;
  for (int i = 0; i < chat_.state.Form1.ListBox1.Count(); ++i)
    productive.insert(chat_.state.Form1.ListBox1.Item(i));
  EXPECT_EQ(productive, (std::set<std::string>{"c:\\docs~2", "c:\\notes", "c:\\notes~2"}));
}

TEST_F(CaseTwins, ATwinIsAnAreaOfItsOwn) {
  chat_.state.Form1.DriveComboBox1.SetDrive('c');
  DriveComboBox1Change(chat_.state);
  AreaListModel& areas = chat_.state.Form1.ListBox2;
  Names listed;
  for (int i = 0; i < areas.Count(); ++i) listed.push_back(areas.Item(i));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (Names{"docs", "docs~2", "notes", "notes~2", "pets.txt", "pets~2.txt"}));

  for (int i = 0; i < areas.Count(); ++i) areas.SetSelected(i, areas.Item(i) == "notes~2");
  chat_.state.AreasOnly = true;
  RunGuardedRound(chat_.state, "the area of one twin");
  EXPECT_EQ(answers_.count("The cat of Notes."), 1u);
  EXPECT_EQ(answers_.count("The cat of notes."), 0u);
  EXPECT_EQ(answers_.count("The dog of Docs."), 0u);
}

TEST_F(CaseTwins, AMemorizedAliasRecallsTheSameTwinInTheNextRun) {
  SetUpQuery(chat_.state, "cat");
  MemorizeAnswer(chat_.state, "cat", "c:\\notes~2\\cats.txt");
  ClearUsedFlags(chat_.state);
  drive_ = std::make_unique<PosixDriveFiles>(std::vector<std::pair<char, std::string>>{{'c', tree_.Root()}});
  chat_.state.host.drives = drive_.get();
  RecallAnswer(chat_.state);
  EXPECT_TRUE(chat_.state.MemorizedLoaded);
  EXPECT_EQ(chat_.state.Form1.workspace.Text(), "The cat of Notes.\r\n");
}

}  // namespace
}  // namespace parlivo::testing
