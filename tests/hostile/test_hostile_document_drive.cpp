// Hostile documents on a hostile drive, read with today's text by the
// stand-in reader: a .pdf that is a named pipe, a link to a device, a sparse
// file of 10 GB; a reader that hangs, crashes, takes memory without end or
// drops its socket; a cache that another program holds locked. The chat
// answers from the other files, the window is pumped every few milliseconds
// throughout, nothing on the drive changes, and after End Chat no reading
// program is left and no descriptor open.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include "analysis/transmit.h"
#include "hostile/hostile_round.h"
#include "hostile/tree_snapshot.h"
#include "platform/posix_drive_files.h"
#include "shell/session.h"
#include "support/document_support.h"

namespace parlivo::testing {
namespace {

const std::string kCatAnswer = "The cat sat on the mat.";
const std::string kDogAnswer = "A dog barked at the moon.";

void HostileDocuments(const HostTree& tree) {
  tree.Folder("!first");  // the round passes over the root's first entry
  tree.File("pets/cat.txt", kCatAnswer + "\n");
  tree.File("papers/dog.pdf", "Moon notes\n\f" + kDogAnswer + "\n");
  tree.Pipe("papers/fifo.pdf");
  tree.Link("papers/zero.pdf", "/dev/zero");
  tree.Link("papers/tty.docx", "/dev/tty");
  tree.Sparse("papers/sparse.pdf", off_t{10} << 30);
  tree.File("hostile/hang.pdf", FakeAsks("hang", "a cat"));
  tree.File("hostile/crash.docx", FakeAsks("crash", "a cat"));
  tree.File("hostile/eat.odt", FakeAsks("eat", "a dog"));
  tree.File("hostile/close.epub", FakeAsks("close", "a dog"));
}

// A whole chat: the user sends "cat dog" and ends the chat once both answers
// came, or after a bound of pumps; gives every answer shown.
std::vector<std::string> ChatOverHostileDocuments(ChatState& state, GapPump& pump) {
  std::vector<std::string> answers;
  bool sent = false;
  pump.onPump = [&] {
    if (state.Form1.Timer1.Enabled()) Timer1Timer(state);
    const std::string& caption = state.Form1.Label3.Caption();
    if (!caption.empty() && state.Form1.Label3.Visible() && (answers.empty() || answers.back() != caption))
      answers.push_back(caption);
    if (!sent && state.Form1.memo1.Visible()) {
      sent = true;
      state.Form1.memo1.SetTypedText("cat dog");
      Button4Click(state);
    } else if (std::count(answers.begin(), answers.end(), kCatAnswer) +
                       std::count(answers.begin(), answers.end(), kDogAnswer) >=
                   2 ||
               pump.pumps + pump.waits > 50000) {
      Button2Click(state);
    }
  };
  std::snprintf(round_detail::hungMessage, sizeof round_detail::hungMessage,
                "\nHANG: the chat over hostile documents did not end within 120 s\n");
  signal(SIGALRM, round_detail::ReportHang);
  alarm(120);
  Button1Click(state);
  alarm(0);
  signal(SIGALRM, SIG_DFL);
  return answers;
}

// Another program that holds the cache's database locked until it is let go.
class CacheLocker {
 public:
  explicit CacheLocker(const std::string& database) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      sqlite3* db = nullptr;
      const bool locked =
          sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
          sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; CREATE TABLE t(x);", nullptr,
                       nullptr, nullptr) == SQLITE_OK;
      const char said = locked ? 'y' : 'n';
      if (write(ready[1], &said, 1) != 1) _exit(1);
      char ignored;
      while (read(release[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char said = 'n';
    locked_ = read(ready[0], &said, 1) == 1 && said == 'y';
    close(ready[0]);
  }
  ~CacheLocker() {
    if (release_ >= 0) close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool Locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

class HostileDocumentsTest : public ::testing::TestWithParam<bool> {};

TEST_P(HostileDocumentsTest, TheChatAnswersFromTheOtherFilesAndLeavesNothingBehind) {
  const bool lockedCache = GetParam();
  HostTree tree;
  ASSERT_FALSE(tree.Root().empty());
  HostileDocuments(tree);
  ScratchFolder cache;
  std::unique_ptr<CacheLocker> locker;
  if (lockedCache) {
    // Another program holds the cache locked for the whole chat.
    std::filesystem::create_directories(cache.Path() + "/parlivo");
    locker = std::make_unique<CacheLocker>(DocumentCache::DatabasePath(cache.Path() + "/parlivo"));
    ASSERT_TRUE(locker->Locked());
  }
  const TreeSnapshot before = SnapshotTree(tree.Root());
  // The files stand a tick of the file system's clock before the chat, so
  // that what the read-ahead read of them serves: a document changed in the
  // tick it was read in is read again by the walk.
  usleep(10000);
  const int descriptorsBefore = OpenDescriptorCount();
  const std::set<int> childrenBefore = ChildProcesses();
  {
    PosixDriveFiles drive({{'c', tree.Root()}}, AheadReaders::Limits{},
                          FakeReaderSetup(cache.Path() + "/parlivo"));
    TestChat chat;
    GapPump pump;
    GoAheadRandom random;
    chat.state.host.drives = &drive;
    chat.state.host.pump = &pump;
    chat.state.host.random = &random;
    chat.state.TodayTextWanted = true;
    FormCreate(chat.state);

    const std::vector<std::string> answers = ChatOverHostileDocuments(chat.state, pump);
    EXPECT_NE(std::find(answers.begin(), answers.end(), kCatAnswer), answers.end());
    EXPECT_NE(std::find(answers.begin(), answers.end(), kDogAnswer), answers.end());
    for (const std::string& answer : answers) EXPECT_TRUE(AllPrintable(answer)) << answer;
    EXPECT_LT(pump.LargestGapMs(), testing::kUnpumpedWaitMs)
        << "the window waited for a document without being pumped";
    const DocumentReaders::Counts readers = drive.DocumentReaderTotals();
    // Besides these, a reader still reading a document ahead as the chat ends is killed.
    EXPECT_EQ(readers.pastDeadline, 1) << "the reader that hung";
    EXPECT_EQ(readers.overMemory, 1);
    // The pipe, the links to devices and the folder-less names never reach a reader.
    EXPECT_EQ(readers.asked, 6) << "dog.pdf, sparse.pdf and the four readers' documents";

    AllowAMomentFor([&] { return ChildProcesses() == childrenBefore; });
    EXPECT_EQ(ChildProcesses(), childrenBefore) << "a reading program outlived End Chat";
    // A reader of the read-ahead closes the document it held as its call
    // comes back, a moment after End Chat killed its reading program.
    AllowAMomentFor([&] { return OpenDescriptorCount() == descriptorsBefore; });
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore) << "a descriptor stayed open after End Chat";
  }
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(tree.Root()), {}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(CacheFreeAndLocked, HostileDocumentsTest, ::testing::Bool());

}  // namespace
}  // namespace parlivo::testing
