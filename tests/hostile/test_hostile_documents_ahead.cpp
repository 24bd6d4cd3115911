// Many documents handed ahead of the walk to the stand-in reader, among them
// readers that hang, crash or take memory without end: the round answers
// from the other files, the documents are read several at once, the window
// is pumped throughout, and End Chat in the middle of a first round waits for
// no reader and leaves no reading program and no descriptor behind.
#include <gtest/gtest.h>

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

// `count` documents of every format in folders of ten, each read by the
// stand-in reader as `asks` (a slow reading, a hang...), its text of owls.
void ManyDocuments(const HostTree& tree, int count, const std::string& asks) {
  static const char* const kNames[] = {".pdf", ".docx", ".odt", ".epub", ".html"};
  for (int i = 0; i < count; ++i) {
    tree.File("shelf" + std::to_string(i / 10) + "/owl" + std::to_string(i) + kNames[i % 5],
              FakeAsks(asks, "Owls hoot at night, number " + std::to_string(i) + ".\n"));
  }
}

// What a test keeps of the chat's process before the drive layer starts.
struct Census {
  int descriptors = OpenDescriptorCount();
  std::set<int> children = ChildProcesses();
};

// The reading programs are killed by End Chat itself, and a reader of the
// read-ahead closes the document it held as its call comes back.
void ExpectNothingLeft(const Census& before) {
  AllowAMomentFor([&] { return ChildProcesses() == before.children; });
  EXPECT_EQ(ChildProcesses(), before.children) << "a reading program outlived End Chat";
  AllowAMomentFor([&] { return OpenDescriptorCount() == before.descriptors; });
  EXPECT_EQ(OpenDescriptorCount(), before.descriptors) << "a descriptor stayed open after End Chat";
}

// A whole chat over the drive: the user sends `message`, and ends the chat
// once `done` says so, or after a bound of pumps. Gives every answer shown. A
// chat that has not ended within `seconds` ends the test program.
std::vector<std::string> Chat(ChatState& state, GapPump& pump, const std::string& message,
                              const std::function<bool(const std::vector<std::string>&)>& done,
                              unsigned seconds) {
  std::vector<std::string> answers;
  bool sent = false;
  pump.onPump = [&] {
    if (state.Form1.Timer1.Enabled()) Timer1Timer(state);
    const std::string& caption = state.Form1.Label3.Caption();
    if (!caption.empty() && state.Form1.Label3.Visible() && (answers.empty() || answers.back() != caption))
      answers.push_back(caption);
    if (!sent && state.Form1.memo1.Visible()) {
      sent = true;
      state.Form1.memo1.SetTypedText(message);
      Button4Click(state);
    } else if (sent && !state.StopChat && (done(answers) || pump.pumps + pump.waits > 200000)) {
      Button2Click(state);
    }
  };
  std::snprintf(round_detail::hungMessage, sizeof round_detail::hungMessage,
                "\nHANG: the chat over documents read ahead did not end within %u s\n", seconds);
  signal(SIGALRM, round_detail::ReportHang);
  alarm(seconds);
  Button1Click(state);
  alarm(0);
  signal(SIGALRM, SIG_DFL);
  return answers;
}

struct ChatOverDrive {
  ChatOverDrive(const std::string& root, const DocumentSetup& setup)
      : drive({{'c', root}}, AheadReaders::Limits{}, setup) {
    chat.state.host.drives = &drive;
    chat.state.host.pump = &pump;
    chat.state.host.random = &random;
    chat.state.TodayTextWanted = true;
    FormCreate(chat.state);
  }
  PosixDriveFiles drive;
  TestChat chat;
  GapPump pump;
  GoAheadRandom random;
};

TEST(HostileDocumentsAhead, ReadersThatHangCrashAndEatAmongManyLeaveTheRoundToAnswerFromTheOthers) {
  HostTree tree;
  ASSERT_FALSE(tree.Root().empty());
  ManyDocuments(tree, 120, "slow 5");
  tree.File("shelf3/hang.pdf", FakeAsks("hang", "a cat"));
  tree.File("shelf5/crash.docx", FakeAsks("crash", "a cat"));
  tree.File("shelf7/eat.odt", FakeAsks("eat", "a dog"));
  tree.File("shelf9/close.epub", FakeAsks("close", "a dog"));
  tree.File("zoo/cat.txt", kCatAnswer + "\n");
  tree.File("zoo/dog.pdf", "Moon notes\n\f" + kDogAnswer + "\n");
  ScratchFolder cache;
  const TreeSnapshot before = SnapshotTree(tree.Root());
  usleep(10000);  // the files stand a tick of the clock before the chat, so what is read ahead serves
  const Census census;
  {
    DocumentSetup setup = FakeReaderSetup(cache.Path() + "/parlivo");
    setup.readers.readers = 4;
    ChatOverDrive over(tree.Root(), setup);
    const auto bothAnswered = [](const std::vector<std::string>& answers) {
      return std::count(answers.begin(), answers.end(), kCatAnswer) > 0 &&
             std::count(answers.begin(), answers.end(), kDogAnswer) > 0;
    };
    const std::vector<std::string> answers = Chat(over.chat.state, over.pump, "cat dog", bothAnswered, 120);
    EXPECT_TRUE(bothAnswered(answers)) << ::testing::PrintToString(answers);
    for (const std::string& answer : answers) EXPECT_TRUE(AllPrintable(answer)) << answer;
    EXPECT_LT(over.pump.LargestGapMs(), testing::kUnpumpedWaitMs)
        << "the window waited for a document without being pumped";
    const DocumentReaders::Counts readers = over.drive.DocumentReaderTotals();
    EXPECT_GE(readers.mostAtOnce, 2) << "the documents were read one after another";
    EXPECT_EQ(readers.pastDeadline, 1) << "the reader that hung";
    EXPECT_EQ(readers.overMemory, 1);
    ExpectNothingLeft(census);
  }
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(tree.Root()), {}), std::vector<std::string>{});
}

// End Chat while the first round reads many documents, its readers busy with
// slow readings or stuck in readings that never end (the deadline is far
// beyond the test's bound, so a wait for any of them would show as a hang).
struct EndChatCase {
  const char* name;
  const char* asks;
  long askedBeforeEnd;  // End Chat comes once this many documents were handed to readers
};

class EndChatAmidDocuments : public ::testing::TestWithParam<EndChatCase> {};

TEST_P(EndChatAmidDocuments, NothingWaitsAndNothingIsLeft) {
  HostTree tree;
  ASSERT_FALSE(tree.Root().empty());
  ManyDocuments(tree, 400, GetParam().asks);
  ScratchFolder cache;
  const TreeSnapshot before = SnapshotTree(tree.Root());
  usleep(10000);
  const Census census;
  {
    ChatOverDrive over(tree.Root(), FakeReaderSetup(cache.Path() + "/parlivo", std::chrono::seconds(600)));
    PosixDriveFiles& drive = over.drive;
    const auto readingMany = [&](const std::vector<std::string>&) {
      return drive.DocumentReaderTotals().asked >= GetParam().askedBeforeEnd;
    };
    Chat(over.chat.state, over.pump, "where is the cat", readingMany, 60);
    const DocumentReaders::Counts readers = drive.DocumentReaderTotals();
    EXPECT_GE(readers.asked, GetParam().askedBeforeEnd);
    EXPECT_LT(readers.asked, 400) << "the round ended before End Chat came";
    EXPECT_LT(over.pump.LargestGapMs(), testing::kUnpumpedWaitMs)
        << "the window waited for a document without being pumped";
    ExpectNothingLeft(census);
  }
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(tree.Root()), {}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Readers, EndChatAmidDocuments,
                         ::testing::Values(EndChatCase{"ReadingSlowly", "slow 30", 8},
                                           EndChatCase{"StuckForever", "hang", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace parlivo::testing
