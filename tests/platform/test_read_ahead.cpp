// The drive's read-ahead: what an open serves from it is what an open made
// at that moment without it would give, whatever happened to the file or its
// drive since it was read; and once the round is over nothing stays open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "hostile/hostile_round.h"
#include "hostile/racing_drive.h"
#include "platform/bounded_child.h"
#include "platform/posix_ahead_times.h"
#include "platform/posix_drive_files.h"
#include "platform/private_mount.h"
#include "search/file_scanner.h"
#include "search/text_loader.h"
#include "shell/text_rule.h"
#include "support/document_support.h"
#include "support/fakes.h"
#include "support/open_descriptors.h"

namespace parlivo {
namespace {

using std::chrono::milliseconds;
using testing::HostTree;

// The descriptors this process has open now, in all its tables.
int OpenDescriptors() { return testing::OpenDescriptorCount(); }

// The descriptors open once the readers' calls that were under way when the
// read-ahead ended have returned: each reader closes what its step opened
// then, and nothing else stays open (at most a few seconds are waited).
int OpenDescriptorsOnceTheReadersReturn(int expected) {
  int count = OpenDescriptors();
  for (int i = 0; i < 5000 && count != expected; ++i) {
    std::this_thread::sleep_for(milliseconds(1));
    count = OpenDescriptors();
  }
  return count;
}

// The first bytes of a file as the text loader reads them: its code, size and bytes.
struct Opened {
  int code = -1;
  std::int64_t size = -1;
  int readCode = -1;
  std::string bytes;
  bool operator==(const Opened&) const = default;
};

Opened OpenAndRead(DriveFiles& drive, const std::string& path) {
  Opened opened;
  std::unique_ptr<ReadFile> file;
  opened.code = drive.OpenForReading(path, file);
  if (opened.code != kIoOk) return opened;
  file->Size(opened.size);
  std::string bytes(static_cast<std::size_t>(std::min<std::int64_t>(opened.size, kReadLimit)), '\0');
  std::size_t got = 0;
  opened.readCode = file->Read(bytes.data(), bytes.size(), got);
  opened.bytes = bytes.substr(0, got);
  file->Close();
  return opened;
}

// Passes over every byte: the test's finding tells which bytes it ran on.
class LengthTest : public AheadTest {
 public:
  AheadFinding Run(std::string_view, std::string_view bytes) const override {
    return {true, static_cast<std::int32_t>(bytes.size())};
  }
};

// Finds that every file may answer, so that each goes through the file loop's own test.
class MayAnswerTest : public AheadTest {
 public:
  AheadFinding Run(std::string_view, std::string_view bytes) const override {
    return {false, static_cast<std::int32_t>(bytes.size())};
  }
};

// Passes over every byte, but holds its reader on a file of the text `held`
// until let go: the walk then waits for a step being made.
class HoldingTest : public LengthTest {
 public:
  explicit HoldingTest(std::string held) : held_(std::move(held)) {}
  AheadFinding Run(std::string_view name, std::string_view bytes) const override {
    if (bytes == held_) {
      holding = true;
      while (!letGo) std::this_thread::sleep_for(milliseconds(1));
    }
    return LengthTest::Run(name, bytes);
  }
  mutable std::atomic<bool> holding{false};
  std::atomic<bool> letGo{false};

 private:
  std::string held_;
};

// Waits until the readers have had time to read a few small files.
void LetTheReadersRead() { std::this_thread::sleep_for(milliseconds(50)); }
// Files stand a tick of the file system's clock before they are read ahead.
void LetTheFilesAge() { std::this_thread::sleep_for(milliseconds(10)); }

TEST(StandsAsSeen, OnlyAChangeTimeOlderThanTheLookByTheMarginVouches) {
  struct stat seen {};
  seen.st_dev = 1;
  seen.st_ino = 2;
  seen.st_size = 100;
  seen.st_ctim = {1000, 500};
  const timespec look = {1003, 0};
  struct Case {
    const char* what;
    std::function<void(struct stat&)> change;
    timespec margin;
    bool stands;
  };
  const Case cases[] = {
      {"unchanged, fine-grained times", [](struct stat&) {}, {0, 0}, true},
      {"unchanged, two-second times, three seconds old", [](struct stat&) {}, {2, 0}, true},
      {"unchanged, but as new as the look allows to miss", [](struct stat&) {}, {2, 999999999}, false},
      {"another change time", [](struct stat& now) { now.st_ctim.tv_nsec = 501; }, {0, 0}, false},
      {"another size", [](struct stat& now) { now.st_size = 99; }, {0, 0}, false},
      {"another file", [](struct stat& now) { now.st_ino = 3; }, {0, 0}, false},
      {"another drive", [](struct stat& now) { now.st_dev = 4; }, {0, 0}, false},
  };
  for (const Case& c : cases) {
    struct stat now = seen;
    c.change(now);
    EXPECT_EQ(StandsAsSeen(now, seen, look, c.margin), c.stands) << c.what;
  }
  struct stat recent = seen;
  recent.st_ctim = look;  // changed in the tick of the look itself
  EXPECT_FALSE(StandsAsSeen(recent, recent, look, {0, 0}));
  // A time of whole seconds may hide a change in the rest of its second,
  // whatever the file system's kind: only a second older vouches.
  struct stat whole = seen;
  whole.st_ctim = {1002, 0};
  EXPECT_FALSE(StandsAsSeen(whole, whole, {1002, 999000000}, {0, 0}));
  EXPECT_FALSE(StandsAsSeen(whole, whole, {1003, 0}, {0, 0}));
  EXPECT_TRUE(StandsAsSeen(whole, whole, {1003, 1}, {0, 0}));
  EXPECT_FALSE(StandsAsSeen(whole, whole, {1003, 1}, {2, 0})) << "two-second steps keep their margin";
}

TEST(TimesMargin, FineOnTheTestsFileSystemAndNoneWhereStatusMayComeFromACache) {
  testing::HostTree tree;
  const int local = open(tree.Root().c_str(), O_PATH | O_DIRECTORY);
  const std::optional<timespec> margin = TimesMargin(local);
  ASSERT_TRUE(margin.has_value()) << "the tests' temporary folder lies on a local file system";
  EXPECT_LE(margin->tv_sec, 2);
  close(local);
  const int proc = open("/proc/self", O_PATH | O_DIRECTORY);
  EXPECT_FALSE(TimesMargin(proc).has_value());
  close(proc);
}

class ReadAhead : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tree_.Root().empty()); }
  // A drive whose reads ahead serve for as long as the test takes, so that
  // what a test sees does not depend on how soon the readers came to a file.
  std::unique_ptr<PosixDriveFiles> Drive(bool fromTheDisk = false) {
    AheadReaders::Limits limits;
    limits.moment = std::chrono::minutes(1);
    if (fromTheDisk)
      limits.diskBoundPerFile = std::chrono::nanoseconds(0);  // every read counts as the disk's
    return std::make_unique<PosixDriveFiles>(std::vector<std::pair<char, std::string>>{{'c', tree_.Root()}},
                                             limits);
  }
  // Lists the folder for its files, as the file loop does, and announces `names` in it.
  void Announce(PosixDriveFiles& drive, const std::string& folder, const std::vector<std::string_view>& names,
                std::shared_ptr<const AheadTest> test = std::make_shared<LengthTest>()) {
    SearchRec listing;
    drive.FindFirst(folder + "\\*.*", 0xED, listing, nullptr);
    drive.ReadAhead(folder, names, static_cast<std::size_t>(kReadLimit), std::move(test));
  }
  HostTree tree_;
};

TEST_F(ReadAhead, ServesWhatAnOpenMadeNowGivesAndTheTestsFindingOnThoseBytes) {
  const std::string big(40000, 'b');
  tree_.File("docs/plain.txt", "The cat sat.\r\n");
  tree_.File("docs/big.txt", big);
  tree_.File("docs/empty.txt", "");
  tree_.File("docs/Mixed.TXT", "Mixed case.");
  tree_.Pipe("docs/pipe.txt");
  tree_.Link("docs/zero.txt", "/dev/zero");
  tree_.Folder("docs/folder.txt");
  LetTheFilesAge();
  const auto ahead = Drive();
  // The plain files in listing order, as the file loop announces and opens
  // them; then the names that no reader could read, whose opens go to the
  // drive itself and may have it list the folder afresh.
  const std::vector<std::string_view> names = {"mixed.txt", "big.txt",  "empty.txt",  "plain.txt",
                                               "pipe.txt",  "zero.txt", "folder.txt", "missing.txt"};
  Announce(*ahead, "C:\\docs", names);
  LetTheReadersRead();
  const auto plain = Drive();
  SearchRec listing;
  plain->FindFirst("C:\\docs\\*.*", 0xED, listing, nullptr);
  for (const std::string_view name : names) {
    const std::string path = "C:\\docs\\" + std::string(name);
    const Opened served = OpenAndRead(*ahead, path);
    EXPECT_EQ(served, OpenAndRead(*plain, path)) << path;
    AheadFinding finding;
    const bool found = ahead->FindingOfLastOpen(path, served.bytes.size(), finding) != nullptr;
    EXPECT_EQ(found, served.code == kIoOk) << path;  // every plain file came from memory
    if (found) {
      EXPECT_EQ(finding.lineAfterLastTested, static_cast<std::int32_t>(served.bytes.size())) << path;
    }
  }
  AheadFinding finding;
  EXPECT_EQ(ahead->FindingOfLastOpen("C:\\docs\\plain.txt", 14, finding), nullptr)
      << "only the last open's finding is given";
}

// The walk's wait for a file a reader is still reading serves the window
// system between its looks at the reader, and gives up once the caller says
// so, leaving the file to its reader; an open made after that reads it.
TEST_F(ReadAhead, TheWaitForAFileBeingReadPumpsAndGivesUpWhenTold) {
  const std::string text = "Held by its reader.\r\n";
  tree_.File("a/held.txt", text);
  LetTheFilesAge();
  for (const bool givingUp : {false, true}) {
    const auto drive = Drive();
    const auto test = std::make_shared<HoldingTest>(text);
    Announce(*drive, "C:\\a", {"held.txt"}, test);
    for (int i = 0; i < 5000 && !test->holding; ++i) std::this_thread::sleep_for(milliseconds(1));
    ASSERT_TRUE(test->holding) << "no reader took the file";
    testing::FakePump pump;
    pump.onPump = [&] {
      if (pump.pumps == 3 && !givingUp) test->letGo = true;
    };
    std::unique_ptr<ReadFile> file;
    const int code = drive->OpenWithWait("C:\\a\\held.txt", file,
                                         ReadWait{&pump, [&] { return givingUp && pump.pumps >= 3; }});
    EXPECT_GE(pump.pumps, 3) << (givingUp ? "giving up" : "waiting");
    if (givingUp) {
      EXPECT_EQ(code, kIoGivenUp);
      EXPECT_EQ(pump.pumps, 3) << "no pump after the caller gave up";
      test->letGo = true;
      EXPECT_EQ(OpenAndRead(*drive, "C:\\a\\held.txt").bytes, text) << "an open after the wait gave up";
    } else {
      ASSERT_EQ(code, kIoOk);
      std::string bytes(text.size(), '\0');
      std::size_t got = 0;
      EXPECT_EQ(file->Read(bytes.data(), bytes.size(), got), kIoOk);
      EXPECT_EQ(bytes.substr(0, got), text);
      file->Close();
    }
    drive->EndReadAhead();
  }
}

// What happens to a file between the moment it was read ahead and its open.
struct Change {
  const char* name;
  std::function<void(const HostTree&)> apply;
};

const Change kChanges[] = {
    {"RewrittenInPlace", [](const HostTree& tree) { tree.File("docs/cat.txt", "The dog ran.\r\n"); }},
    {"Grown",
     [](const HostTree& tree) { tree.File("docs/cat.txt", "The cat sat and then it ran off.\r\n"); }},
    {"CutShort", [](const HostTree& tree) { truncate(tree.Host("docs/cat.txt").c_str(), 3); }},
    {"Removed", [](const HostTree& tree) { unlink(tree.Host("docs/cat.txt").c_str()); }},
    {"ReplacedByAPipe",
     [](const HostTree& tree) {
       unlink(tree.Host("docs/cat.txt").c_str());
       tree.Pipe("docs/cat.txt");
     }},
    {"ReplacedByALinkToADevice",
     [](const HostTree& tree) {
       unlink(tree.Host("docs/cat.txt").c_str());
       tree.Link("docs/cat.txt", "/dev/zero");
     }},
    {"ReplacedByAnotherFile",
     [](const HostTree& tree) {
       tree.File("docs/other.txt", "The owl flew.\r\n");
       rename(tree.Host("docs/other.txt").c_str(), tree.Host("docs/cat.txt").c_str());
     }},
    {"FolderReplaced",
     [](const HostTree& tree) {
       rename(tree.Host("docs").c_str(), tree.Host("old-docs").c_str());
       tree.File("docs/cat.txt", "The new cat.\r\n");
     }},
    {"DriveGone",  // at once, also within the moment a look at the root serves other operations
     [](const HostTree& tree) { rename(tree.Root().c_str(), (tree.Root() + "-gone").c_str()); }},
};

class ReadAheadChange : public ReadAhead, public ::testing::WithParamInterface<Change> {};

// A file that may answer is looked at again when it is opened: the open gives it as it is then.
TEST_P(ReadAheadChange, AFileThatMayAnswerIsOpenedAsItIsThen) {
  tree_.File("docs/cat.txt", "The cat sat.\r\n");
  tree_.File("docs/dog.txt", "The dog sat.\r\n");
  LetTheFilesAge();
  const auto ahead = Drive();
  Announce(*ahead, "C:\\docs", {"cat.txt", "dog.txt"}, std::make_shared<MayAnswerTest>());
  // A drive without the read-ahead that listed the folder at the same moment.
  const auto plain = Drive();
  SearchRec listing;
  plain->FindFirst("C:\\docs\\*.*", 0xED, listing, nullptr);
  LetTheReadersRead();
  // The drive's root looked at just now, so that a look moments old could stand in for the next.
  ASSERT_TRUE(ahead->HostPath("C:\\docs").has_value());
  GetParam().apply(tree_);
  const Opened served = OpenAndRead(*ahead, "C:\\docs\\cat.txt");
  const Opened now = OpenAndRead(*plain, "C:\\docs\\cat.txt");
  EXPECT_EQ(served, now);
  AheadFinding finding;
  EXPECT_EQ(ahead->FindingOfLastOpen("C:\\docs\\cat.txt", served.bytes.size(), finding), nullptr)
      << "a changed file is never judged by what was read ahead";
  rename((tree_.Root() + "-gone").c_str(), tree_.Root().c_str());  // for the clean-up
}

// A file passed over is served as it was read, moments before; the next
// round reads it again and sees the change.
TEST_P(ReadAheadChange, AFilePassedOverIsSeenChangedByTheNextRound) {
  tree_.File("docs/cat.txt", "The cat sat.\r\n");
  LetTheFilesAge();
  const auto ahead = Drive();
  Announce(*ahead, "C:\\docs", {"cat.txt"});
  LetTheReadersRead();
  const Opened before = OpenAndRead(*ahead, "C:\\docs\\cat.txt");
  ahead->EndReadAhead();
  GetParam().apply(tree_);
  Announce(*ahead, "C:\\docs", {"cat.txt"});
  const auto plain = Drive();
  SearchRec listing;
  plain->FindFirst("C:\\docs\\*.*", 0xED, listing, nullptr);
  LetTheReadersRead();
  const Opened served = OpenAndRead(*ahead, "C:\\docs\\cat.txt");
  EXPECT_EQ(served, OpenAndRead(*plain, "C:\\docs\\cat.txt"));
  EXPECT_NE(served, before);
  ahead->EndReadAhead();
  rename((tree_.Root() + "-gone").c_str(), tree_.Root().c_str());  // for the clean-up
}

INSTANTIATE_TEST_SUITE_P(Files, ReadAheadChange, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return info.param.name; });

// Waits for the real clock's next whole second, and a little more.
void WaitForTheNextSecond() {
  const timespec now = CoarseRealTime();
  std::this_thread::sleep_for(std::chrono::nanoseconds(1'000'000'000 - now.tv_nsec) + milliseconds(20));
}

// On a file system that keeps whole seconds (ext4 made with 128-byte inodes,
// as ext2, ext3 and old small ext4 volumes are) a file changed in the second
// it was read ahead in keeps its change time: only the times themselves,
// whose nanoseconds are all 0, tell that they cannot vouch for it.
TEST(ReadAheadOnWholeSeconds, AFileChangedInTheSecondItWasReadAheadIsOpenedAsItIsThen) {
  testing::HostTree scratch;
  ASSERT_FALSE(scratch.Root().empty());
  scratch.Folder("volume");
  const testing::ChildReport report = testing::RunBoundedChild(
      [&] {
        if (!testing::MountWholeSecondsExt4(scratch.Host("image"), scratch.Host("volume")))
          return testing::ChildReport{
              testing::ChildReport::Kind::kSkipped,
              "cannot loop-mount an ext4 image here (needs root, loop devices, mkfs.ext4)"};
        testing::ChildChecks checks;
        for (const Change& change : kChanges) {
          const std::string name = change.name;
          if (name != "RewrittenInPlace" && name != "ReplacedByAnotherFile") continue;
          testing::HostTree tree(scratch.Host("volume"));
          AheadReaders::Limits limits;
          limits.moment = std::chrono::minutes(1);
          const auto drive = [&] {
            return std::make_unique<PosixDriveFiles>(
                std::vector<std::pair<char, std::string>>{{'c', tree.Root()}}, limits);
          };
          // All that follows happens within one second.
          WaitForTheNextSecond();
          const std::time_t second = CoarseRealTime().tv_sec;
          tree.File("docs/cat.txt", "The cat sat.\r\n");
          tree.File("docs/dog.txt", "The dog sat.\r\n");
          const auto ahead = drive();
          SearchRec listing;
          ahead->FindFirst("C:\\docs\\*.*", 0xED, listing, nullptr);
          ahead->ReadAhead("C:\\docs", {"cat.txt", "dog.txt"}, static_cast<std::size_t>(kReadLimit),
                           std::make_shared<MayAnswerTest>());
          const auto plain = drive();
          plain->FindFirst("C:\\docs\\*.*", 0xED, listing, nullptr);
          LetTheReadersRead();
          change.apply(tree);
          const Opened served = OpenAndRead(*ahead, "C:\\docs\\cat.txt");
          const Opened now = OpenAndRead(*plain, "C:\\docs\\cat.txt");
          checks.Check(served == now, name + ": the open gave \"" + served.bytes +
                                          "\" where one now gives \"" + now.bytes + "\"");
          checks.Check(CoarseRealTime().tv_sec == second, name + ": took more than the second it must take");
        }
        return checks.Report();
      },
      std::chrono::seconds(60));
  if (report.kind == testing::ChildReport::Kind::kSkipped) GTEST_SKIP() << report.text;
  EXPECT_EQ(report.kind, testing::ChildReport::Kind::kPassed) << report.text;
}

TEST_F(ReadAhead, EndsWithNothingOpenOrQueuedWhateverWasTaken) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back("file" + std::to_string(i) + ".txt");
    tree_.File("many/" + names.back(), std::string(static_cast<std::size_t>(100 + i * 97), 'x'));
  }
  LetTheFilesAge();
  const int before = OpenDescriptors();
  const auto drive = Drive();
  const std::vector<std::string_view> views(names.begin(), names.end());
  Announce(*drive, "C:\\many", views);
  LetTheReadersRead();
  // Each reader closes what it read before handing it on, and its folder before it sleeps.
  EXPECT_EQ(OpenDescriptorsOnceTheReadersReturn(before), before) << "a reader holds what it read";
  EXPECT_EQ(OpenAndRead(*drive, "C:\\many\\file0.txt").code, kIoOk);
  EXPECT_EQ(OpenAndRead(*drive, "C:\\many\\file7.txt").code, kIoOk);
  drive->EndReadAhead();
  EXPECT_EQ(OpenDescriptorsOnceTheReadersReturn(before), before);
  // A new announcement replaces the old one, which lets go of all it held.
  Announce(*drive, "C:\\many", views);
  Announce(*drive, "C:\\many", {views[299]});
  LetTheReadersRead();
  drive->EndReadAhead();
  EXPECT_EQ(OpenDescriptorsOnceTheReadersReturn(before), before);
}

// The readers keep no copy of what the process had open when they started:
// a pipe whose writing end the process closes ends for its reader, as it
// would without them (a reading program waiting for its input to end would
// otherwise wait for ever).
TEST_F(ReadAhead, TheReadersHoldNothingTheProcessOpened) {
  for (int i = 0; i < 50; ++i) tree_.File("many/file" + std::to_string(i) + ".txt", "x");
  LetTheFilesAge();
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  const auto drive = Drive();
  Announce(*drive, "C:\\many", {"file0.txt", "file1.txt"});
  LetTheReadersRead();
  close(ends[1]);
  pollfd end{ends[0], POLLIN, 0};
  ASSERT_EQ(poll(&end, 1, 2000), 1) << "the pipe did not end: a reader holds its writing end";
  char byte = 0;
  EXPECT_EQ(read(ends[0], &byte, 1), 0);
  close(ends[0]);
  drive->EndReadAhead();
}

// A drive that passes everything on but the read-ahead.
class WithoutReadAhead : public DriveFiles {
 public:
  explicit WithoutReadAhead(DriveFiles& drive) : drive_(drive) {}
  std::vector<Drive> Drives() override { return drive_.Drives(); }
  int FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec, EventPump* pump) override {
    return drive_.FindFirst(pattern, mask, rec, pump);
  }
  int FindNext(SearchRec& rec) override { return drive_.FindNext(rec); }
  int OpenForReading(std::string_view path, std::unique_ptr<ReadFile>& file) override {
    return drive_.OpenForReading(path, file);
  }

 private:
  DriveFiles& drive_;
};

struct RoundSeen {
  std::vector<std::string> answers;
  std::vector<std::pair<std::string, int>> opens;
  std::uint16_t answerCount = 0;
  std::int32_t matchLine = 0;
  bool operator==(const RoundSeen&) const = default;
};

// A round over the tree in which the user sends "dog" at the pump `sendAt`,
// reading the text as described or today's.
RoundSeen RoundOver(const HostTree& tree, bool readAhead, int sendAt, bool today) {
  PosixDriveFiles posix({{'c', tree.Root()}});
  WithoutReadAhead hidden(posix);
  testing::RacingDrive drive(readAhead ? static_cast<DriveFiles&>(posix) : hidden);
  testing::TestChat chat;
  testing::GoAheadRandom random;
  chat.state.host.drives = &drive;
  chat.state.host.random = &random;
  chat.EndDelaysAtOnce();
  chat.state.TodayTextWanted = today;
  PickTextRule(chat.state);
  RoundSeen seen;
  LabelModel& label = chat.state.Form1.Label3;
  label.onChange = [&] {
    if (!label.Caption().empty()) seen.answers.push_back(label.Caption());
  };
  int pumps = 0;
  auto delays = chat.pump.onPump;
  chat.pump.onPump = [&] {
    if (delays) delays();
    // Counted among the round's own pumps alone: a wait for a reader pumps as often as it takes.
    if (drive.waiting == 0 && ++pumps == sendAt) SetUpQuery(chat.state, "dog");
  };
  testing::RunGuardedRound(chat.state, "a round with a new message");
  for (const auto& open : drive.opens) seen.opens.emplace_back(open.path, open.code);
  seen.answerCount = chat.state.AnswerCount;
  seen.matchLine = chat.state.MatchLine;
  return seen;
}

TEST_F(ReadAhead, ARoundSeesTheSameAsWithoutItAlsoWhenTheQueryChangesMidway) {
  for (int f = 0; f < 12; ++f) {
    const std::string n = std::to_string(f);
    tree_.File("a/notes" + n + ".txt", "Nothing here " + n + ".\r\n");
    tree_.File("a/dog" + n + ".txt", "A line.\r\nThe dog " + n + " barked.\r\n");
    tree_.File("a/b/cat" + n + ".doc", "The cat " + n + " slept.\r\nThe dog " + n + " woke.\r\n");
  }
  tree_.File("pets.txt", "The cat sat on the mat.\r\n");
  tree_.File("a/b/notes.md", "# The dog\r\nA *dog* in Markdown.\r\n");
  tree_.File("a/caf\xc3\xa9.txt", "Le chien, the dog, est l\xc3\xa0.\r\n");
  for (const bool today : {false, true}) {
    for (const int sendAt : {0, 3, 20, 45}) {
      const RoundSeen with = RoundOver(tree_, true, sendAt, today);
      const RoundSeen without = RoundOver(tree_, false, sendAt, today);
      EXPECT_EQ(with, without) << "message sent at pump " << sendAt << (today ? ", today's text" : "");
      EXPECT_FALSE(with.answers.empty()) << sendAt;
    }
  }
}

// Lets the walk ahead go into every folder and read every file.
class ReachingTest : public LengthTest {
 public:
  bool MayReach(std::string_view, int, bool) const override { return true; }
};

// The names a visit's listing of the folder's files shows.
std::vector<std::string> VisitListing(DriveFiles& drive, const std::string& folder) {
  SearchRec rec;
  std::vector<std::string> names;
  for (int code = drive.FindFirst(folder + "\\*.*", 0xED, rec, nullptr); code == kIoOk;
       code = drive.FindNext(rec))
    names.push_back(rec.current.name);
  return names;
}

TEST_F(ReadAhead, AListingMadeAheadServesOneVisitOfItsRoundAndNoOther) {
  tree_.File("top.txt", "Nothing.\r\n");
  tree_.File("zsub/old.txt", "Nothing.\r\n");
  LetTheFilesAge();
  const auto drive = Drive();
  for (const bool sameRound : {true, false}) {
    SCOPED_TRACE(sameRound ? "a second visit in the round" : "a visit in the next round");
    Announce(*drive, "C:", {"top.txt"}, std::make_shared<ReachingTest>());
    LetTheReadersRead();  // zsub is listed ahead meanwhile (the walk passes over the root's first entry)
    const std::string added = sameRound ? "new1.txt" : "new2.txt";
    if (sameRound) {
      EXPECT_EQ(VisitListing(*drive, "C:\\zsub"), std::vector<std::string>{"old.txt"});
    } else {
      drive->EndReadAhead();  // the round ends with zsub listed ahead and not visited
    }
    tree_.File("zsub/" + added, "Nothing.\r\n");
    const std::vector<std::string> seen = VisitListing(*drive, "C:\\zsub");
    EXPECT_NE(std::find(seen.begin(), seen.end(), added), seen.end());
    drive->EndReadAhead();
  }
}

// A folder of many stretches of files: each stretch is queued as the walk
// comes to it, whether a reader listed the folder or the walk did, and every
// file is served by the read-ahead as the walk takes it, also while the
// readers take steps of eight apart as they do while reading from the disk.
TEST_F(ReadAhead, AFolderOfManyStretchesIsReadAheadAllThrough) {
  const std::size_t count = kFilesPerStretch * 3 + 77;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    names.push_back("n" + std::to_string(10000 + i) + ".txt");
    tree_.File("many/" + names.back(), "Note " + std::to_string(i) + ".\r\n");
  }
  tree_.File("top.txt", "Nothing.\r\n");
  LetTheFilesAge();
  const std::vector<std::string_view> views(names.begin(), names.end());
  for (const auto& [listedAhead, fromTheDisk] :
       {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
    SCOPED_TRACE(listedAhead ? "listed ahead by a reader" : "listed by the walk");
    SCOPED_TRACE(fromTheDisk ? "read as from the disk" : "read from memory");
    const auto drive = Drive(fromTheDisk);
    if (listedAhead) {
      Announce(*drive, "C:", {"top.txt"}, std::make_shared<ReachingTest>());
      LetTheReadersRead();
    }
    Announce(*drive, "C:\\many", views);
    std::size_t served = 0;
    for (const std::string& name : names) {
      const std::string path = "C:\\many\\" + name;
      const Opened opened = OpenAndRead(*drive, path);
      AheadFinding finding;
      served += drive->FindingOfLastOpen(path, opened.bytes.size(), finding) != nullptr;
    }
    EXPECT_EQ(served, count) << "files opened as any file, not read ahead";
    drive->EndReadAhead();
  }
}

TEST_F(ReadAhead, ARoundOverAFolderOfManyStretchesSeesTheSameAsWithoutIt) {
  for (std::size_t f = 0; f < kFilesPerStretch * 2 + 100; ++f) {
    const std::string n = std::to_string(f);
    tree_.File("a/many/n" + std::to_string(10000 + f) + ".txt",
               f % 97 == 5 ? "The dog " + n + " barked.\r\n" : "Nothing here " + n + ".\r\n");
  }
  tree_.File("a/pets.txt", "The cat sat on the mat.\r\n");
  tree_.Folder("!first");  // the root's first entry, which the walk passes over
  for (const int sendAt : {0, 700}) {
    const RoundSeen with = RoundOver(tree_, true, sendAt, false);
    EXPECT_EQ(with, RoundOver(tree_, false, sendAt, false)) << "message sent at pump " << sendAt;
    EXPECT_GT(with.answers.size(), 5u) << sendAt;
  }
}

// A folder of many folders: a listing queues a stretch of its folders and a
// mark where they go on, each mark the next stretch, so that all of them are
// queued in listing order, once each, and no listing queues more than a wide
// tree's folder does.
TEST_F(ReadAhead, AFolderOfManyFoldersIsQueuedAStretchAtATime) {
  const std::size_t count = kFoldersPerStretch * 2 + 30;
  for (std::size_t i = 0; i < count; ++i) tree_.Folder("many/d" + std::to_string(10000 + i));
  tree_.File("many/a.txt", "Nothing.\r\n");
  struct stat info {};
  ASSERT_EQ(stat(tree_.Root().c_str(), &info), 0);
  const std::shared_ptr<const FolderListing> listing = ListHostFolder(tree_.Root() + "/many", info.st_dev);
  ASSERT_TRUE(listing);
  const AheadWalk walk{info.st_dev, 100, std::make_shared<ReachingTest>(), nullptr};
  std::vector<std::string> queued;
  std::vector<AheadStep> steps;
  FolderStepsOfListing(*listing, nullptr, tree_.Root() + "/many", 2, walk, 0, steps);
  for (int marks = 0; !steps.empty(); ++marks) {
    ASSERT_LE(steps.size(), kFoldersPerStretch + 1) << "queued at once";
    ASSERT_LE(marks, 2);
    for (const AheadStep& step : steps) {
      if (step.kind == AheadStep::Kind::kList) queued.push_back(step.hostFolder);
      EXPECT_EQ(step.depth, 3) << "the steps lie below the folder listed";
    }
    AheadStep mark = std::move(steps.back());
    steps.clear();
    if (mark.kind == AheadStep::Kind::kMoreFolders) StepsOfMoreFolders(mark, walk, steps);
    EXPECT_FALSE(mark.rest) << "a mark let go of the listing it went on in";
  }
  ASSERT_EQ(queued.size(), count);
  for (std::size_t i = 0; i < count; ++i)
    EXPECT_EQ(queued[i], tree_.Root() + "/many/d" + std::to_string(10000 + i)) << i;
}

// And the walk ahead lists them all as the walk comes to them: every file of
// every folder is served by the read-ahead, and a round sees what it sees
// without it.
TEST_F(ReadAhead, AFolderOfManyFoldersIsReadAheadAllThrough) {
  const std::size_t count = kFoldersPerStretch * 2 + 30;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(10000 + i);
    tree_.File("many/d" + n + "/f.txt",
               i % 101 == 7 ? "The dog " + n + " barked.\r\n" : "Nothing " + n + ".\r\n");
  }
  tree_.File("many/top.txt", "Nothing.\r\n");
  tree_.Folder("!first");  // the root's first entry, which the walk passes over
  LetTheFilesAge();
  const auto drive = Drive();
  Announce(*drive, "C:\\many", {"top.txt"}, std::make_shared<ReachingTest>());
  std::size_t served = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string folder = "C:\\many\\d" + std::to_string(10000 + i);
    Announce(*drive, folder, {"f.txt"}, std::make_shared<ReachingTest>());
    const std::string path = folder + "\\f.txt";
    const Opened opened = OpenAndRead(*drive, path);
    AheadFinding finding;
    served += drive->FindingOfLastOpen(path, opened.bytes.size(), finding) != nullptr;
  }
  // The walk may overtake the readers now and then, and read a folder itself.
  EXPECT_GT(served, count * 9 / 10) << "files opened as any file, not read ahead";
  drive->EndReadAhead();

  const RoundSeen with = RoundOver(tree_, true, 0, false);
  EXPECT_EQ(with, RoundOver(tree_, false, 0, false));
  EXPECT_GE(with.answers.size(), 5u);
}

// Keeps the tests the file loop hands the drive with each announcement.
class KeepingTheTests : public WithoutReadAhead {
 public:
  using WithoutReadAhead::WithoutReadAhead;
  void ReadAhead(std::string_view folder, const std::vector<std::string_view>&, std::size_t,
                 std::shared_ptr<const AheadTest> test) override {
    tests.emplace_back(std::string(folder), std::move(test));
  }
  std::vector<std::pair<std::string, std::shared_ptr<const AheadTest>>> tests;
};

TEST_F(ReadAhead, WarmsOnlyWhatTheWalkWillReadForIt) {
  tree_.File("a.txt", "Nothing.\r\n");
  tree_.File("letters/b/c/d/deep.txt", "Nothing.\r\n");
  PosixDriveFiles posix({{'c', tree_.Root()}});
  KeepingTheTests drive(posix);
  for (const bool exploring : {true, false}) {
    testing::TestChat chat;
    testing::GoAheadRandom random;
    chat.state.host.drives = &drive;
    chat.state.host.random = &random;
    drive.tests.clear();
    chat.state.Form1.ListBox1.Add("c:\\letters");
    testing::RunGuardedRound(chat.state, "a round", 120, exploring);
    ASSERT_FALSE(drive.tests.empty());
    const AheadTest& atRoot = *drive.tests.front().second;
    EXPECT_EQ(drive.tests.front().first, "C:");
    // Depths as the walk counts them: the root is 1.
    EXPECT_EQ(atRoot.MayReach("letters", 2, true), exploring);
    EXPECT_FALSE(atRoot.MayReach("WINDOWS", 2, true)) << "the walk never enters the system's folders";
    EXPECT_FALSE(atRoot.MayReach("dos", 3, true));
    EXPECT_EQ(atRoot.MayReach("Notes.TXT", 5, false), exploring) << "four levels below the root are scanned";
    EXPECT_FALSE(atRoot.MayReach("notes.txt", 6, false)) << "five are not";
    EXPECT_FALSE(atRoot.MayReach("photo.bmp", 2, false)) << "only candidates are read";
  }
}

// What a visit's two listings of a folder hand out, name and attributes:
// its files, then every entry.
std::vector<std::pair<std::string, int>> VisitEntries(DriveFiles& drive, const std::string& folder) {
  std::vector<std::pair<std::string, int>> seen;
  for (const std::uint8_t mask : {std::uint8_t{0xED}, std::uint8_t{kAttrAnyFile}}) {
    SearchRec rec;
    for (int code = drive.FindFirst(folder + "\\*.*", mask, rec, nullptr); code == kIoOk;
         code = drive.FindNext(rec))
      seen.emplace_back(rec.current.name, rec.current.attributes);
    seen.emplace_back("--", 0);
  }
  return seen;
}

// The entries a reader makes ready with its listing are those the visit
// would list itself: hidden entries, folders, twins under their aliases,
// "." and ".." below the root and not at it.
TEST_F(ReadAhead, TheVisitsEntriesMadeReadyAheadAreThoseTheVisitListsItself) {
  for (const std::string folder : {"", "sub/"}) {
    tree_.File(folder + "a.txt", "");
    tree_.File(folder + ".hidden.txt", "");
    tree_.File(folder + "Notes.txt", "");
    tree_.File(folder + "notes.txt", "");
    tree_.File(folder + "inner/deep.txt", "");
  }
  tree_.File("0first/x.txt", "");  // the root's first entry, which the walk ahead passes over
  LetTheFilesAge();
  AheadReaders::Limits none;
  none.readers = 0;
  PosixDriveFiles plain({{'c', tree_.Root()}}, none);
  const auto drive = Drive();
  Announce(*drive, "C:", {"a.txt"}, std::make_shared<ReachingTest>());
  LetTheReadersRead();  // sub is listed ahead meanwhile
  EXPECT_EQ(VisitEntries(*drive, "C:\\sub"), VisitEntries(plain, "C:\\sub"));
  drive->EndReadAhead();
  EXPECT_EQ(VisitEntries(*drive, "C:"), VisitEntries(plain, "C:"));
}

// A folder far larger than the others is listed early in the rounds after
// its first visit, before the walk comes to it; that listing serves the
// visit only while the folder stands as it was listed, however long ago that
// was (the moment here is none: every listing made ahead is too old for it).
// With one reader, big's own List step comes after the early listing and
// takes it; with more, a reader comes to that step while another still lists
// big early, and the walk takes the early listing itself.
TEST_F(ReadAhead, ALargeFolderListedEarlyServesItsVisitOnlyWhileItStandsAsListed) {
  tree_.File("a/x.txt", "");  // the root's first entry, which the walk passes over
  tree_.File("top.txt", "Nothing.\r\n");
  std::vector<std::string> names;
  for (int f = 0; f < 4200; ++f) {
    names.push_back("f" + std::to_string(10000 + f) + ".txt");
    tree_.File("big/" + names.back(), "");
  }
  LetTheFilesAge();
  const int before = OpenDescriptors();
  for (const unsigned readers : {1u, DefaultReaders()}) {
    SCOPED_TRACE(std::to_string(readers) + " readers");
    AheadReaders::Limits limits;
    limits.moment = std::chrono::milliseconds(0);
    limits.readers = limits.diskReaders = readers;
    PosixDriveFiles drive({{'c', tree_.Root()}}, limits);
    const auto reaching = std::make_shared<ReachingTest>();
    Announce(drive, "C:", {"top.txt"}, reaching);
    EXPECT_EQ(VisitListing(drive, "C:\\big"), names) << "the first visit";
    drive.EndReadAhead();
    for (const bool changed : {false, true, false}) {
      SCOPED_TRACE(changed ? "a file added after the early listing" : "the folder as it was");
      Announce(drive, "C:", {"top.txt"}, reaching);  // the round begins: big is listed early
      LetTheReadersRead();
      if (changed) {
        names.push_back("g" + std::to_string(names.size()) + ".txt");
        tree_.File("big/" + names.back(), "");
      }
      EXPECT_EQ(VisitListing(drive, "C:\\big"), names);
      // Its files follow from the listing made early, however it reached the
      // visit: the file loop need not announce a name of it.
      if (!changed) {
        EXPECT_TRUE(drive.KnowsWhatFollows("C:\\big"));
      }
      drive.EndReadAhead();
      LetTheFilesAge();
    }
  }
  EXPECT_EQ(OpenDescriptorsOnceTheReadersReturn(before), before);
}

// A large folder's listing at one round's visit serves the next round's
// early listing only where nothing but a change that moves the folder's times
// could have changed it: a file added between the rounds is listed, and so is
// what a link in the folder leads to now (which moves none of its times).
TEST_F(ReadAhead, ALargeFoldersListingOfTheRoundBeforeServesOnlyWhereItStillStands) {
  tree_.File("a/x.txt", "");  // the root's first entry, which the walk passes over
  tree_.File("top.txt", "Nothing.\r\n");
  tree_.File("elsewhere", "");  // where a link in big will lead: a file, then a folder
  for (int f = 0; f < 4200; ++f) tree_.File("big/f" + std::to_string(10000 + f) + ".txt", "");
  LetTheFilesAge();
  AheadReaders::Limits none;
  none.readers = 0;
  PosixDriveFiles plain({{'c', tree_.Root()}}, none);
  // Every listing made ahead is fresh for its visit: only the early
  // listing's own look keeps it right. With one reader, big's List step
  // takes the early listing (see above).
  AheadReaders::Limits limits;
  limits.moment = std::chrono::minutes(1);
  limits.readers = limits.diskReaders = 1;
  PosixDriveFiles drive({{'c', tree_.Root()}}, limits);
  const auto reaching = std::make_shared<ReachingTest>();
  const std::string big = tree_.Root() + "/big";
  const std::vector<std::pair<const char*, std::function<void()>>> between = {
      {"the first visit", [] {}},
      {"the folder as it was", [] {}},
      {"a file added", [&] { tree_.File("big/added.txt", ""); }},
      {"the folder as it was since", [] {}},
      {"a link added",
       [&] { ASSERT_EQ(symlink((tree_.Root() + "/elsewhere").c_str(), (big + "/link").c_str()), 0); }},
      {"the link's end made a folder",
       [&] {
         ASSERT_EQ(unlink((tree_.Root() + "/elsewhere").c_str()), 0);
         ASSERT_EQ(mkdir((tree_.Root() + "/elsewhere").c_str(), 0755), 0);
       }},
  };
  for (const auto& [what, change] : between) {
    SCOPED_TRACE(what);
    change();
    LetTheFilesAge();
    Announce(drive, "C:", {"top.txt"}, reaching);  // the round begins: big is listed early
    LetTheReadersRead();
    EXPECT_EQ(VisitEntries(drive, "C:\\big"), VisitEntries(plain, "C:\\big"));
    drive.EndReadAhead();
  }
}

// Another file system mounted on one of its folders moves none of a large
// folder's times: the next round's early listing looks at its folders again,
// and leaves that one out, as a listing made then would.
TEST_F(ReadAhead, ALargeFoldersFolderMountedOnBetweenTwoRoundsIsLeftOut) {
  tree_.File("a/x.txt", "");
  tree_.File("top.txt", "Nothing.\r\n");
  tree_.Folder("big/sub");
  for (int f = 0; f < 4200; ++f) tree_.File("big/f" + std::to_string(10000 + f) + ".txt", "");
  LetTheFilesAge();
  const std::string sub = tree_.Root() + "/big/sub";
  const testing::ChildReport report = testing::RunBoundedChild(
      [&] {
        if (!testing::EnterPrivateMountNamespace())
          return testing::ChildReport{testing::ChildReport::Kind::kSkipped, "no mount namespace available"};
        testing::ChildChecks checks;
        AheadReaders::Limits limits;
        limits.moment = std::chrono::minutes(1);  // as above
        limits.readers = limits.diskReaders = 1;
        PosixDriveFiles drive({{'c', tree_.Root()}}, limits);
        const auto reaching = std::make_shared<ReachingTest>();
        const auto listsSub = [&] {
          const std::vector<std::pair<std::string, int>> seen = VisitEntries(drive, "C:\\big");
          return std::any_of(seen.begin(), seen.end(),
                             [](const auto& entry) { return entry.first == "sub"; });
        };
        Announce(drive, "C:", {"top.txt"}, reaching);
        checks.Check(listsSub(), "the first visit lists sub");
        drive.EndReadAhead();
        if (mount("parlivo-test", sub.c_str(), "tmpfs", 0, nullptr) != 0)
          return testing::ChildReport{testing::ChildReport::Kind::kSkipped, "cannot mount here"};
        Announce(drive, "C:", {"top.txt"}, reaching);  // big is listed early
        LetTheReadersRead();
        checks.Check(!listsSub(), "the next round's visit lists sub, now of another file system");
        drive.EndReadAhead();
        return checks.Report();
      },
      std::chrono::seconds(60));
  if (report.kind == testing::ChildReport::Kind::kSkipped) GTEST_SKIP() << report.text;
  EXPECT_EQ(report.kind, testing::ChildReport::Kind::kPassed) << report.text;
}

// Reads .pdf files as documents, finding that a text holding `answers` may
// answer and that any other is passed over.
class DocumentTest : public AheadTest {
 public:
  explicit DocumentTest(std::string answers) : answers_(std::move(answers)) {}
  bool ReadsAsDocument(std::string_view name) const override { return name.ends_with(".pdf"); }
  bool ReadsDocuments() const override { return true; }
  AheadFinding Run(std::string_view, std::string_view text) const override {
    return {text.find(answers_) == std::string_view::npos, static_cast<std::int32_t>(text.size())};
  }

 private:
  std::string answers_;
};

std::string DocumentText(DriveFiles& drive, const std::string& path) {
  std::unique_ptr<ReadFile> file;
  if (drive.OpenDocument(path, file, ReadWait{}) != kIoOk) return "(not opened)";
  std::string text(4096, '\0');
  std::size_t got = 0;
  file->Read(text.data(), text.size(), got);
  file->Close();
  return text.substr(0, got);
}

// A document read ahead is served by the text its reader made of it. One
// the test may answer from is looked at again first, and read again where
// it changed since; one the test passed over serves as it was read for a
// moment, as a plain file passed over does, and is looked at again after it
// (its reader closed it: by its path).
TEST_F(ReadAhead, ADocumentThatMayAnswerIsLookedAtAgainAndOnePassedOverServesAsRead) {
  const struct {
    const char* what;
    bool mayAnswer;
    std::chrono::milliseconds moment;
    const char* served;
  } cases[] = {
      {"it may answer", true, std::chrono::minutes(1), "The owl sleeps now.\n"},
      {"passed over within the moment", false, std::chrono::minutes(1), "The owl hoots.\n"},
      {"passed over longer ago", false, std::chrono::milliseconds(0), "The owl sleeps now.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tree_.File("docs/owl.pdf", "The owl hoots.\n");
    LetTheFilesAge();
    AheadReaders::Limits limits;
    limits.moment = c.moment;
    PosixDriveFiles drive({{'c', tree_.Root()}}, limits, testing::FakeReaderSetup(""));
    Announce(drive, "C:\\docs", {"owl.pdf"}, std::make_shared<DocumentTest>(c.mayAnswer ? "owl" : "heron"));
    for (int waited = 0; drive.DocumentReaderTotals().finished == 0 && waited < 5000; waited += 5)
      std::this_thread::sleep_for(milliseconds(5));  // the stand-in reader reads it meanwhile
    ASSERT_EQ(drive.DocumentReaderTotals().finished, 1);
    tree_.File("docs/owl.pdf", "The owl sleeps now.\n");
    LetTheFilesAge();  // and the read ahead grows older than no moment, on a coarse clock too
    EXPECT_EQ(DocumentText(drive, "C:\\docs\\owl.pdf"), c.served);
    drive.EndReadAhead();
    drive.EndDocuments();
  }
}

TEST_F(ReadAhead, NothingStaysOpenAfterARoundOrWhenTheChatEndsMidway) {
  for (int f = 0; f < 40; ++f) tree_.File("a/b/note" + std::to_string(f) + ".txt", "Nothing to see.\r\n");
  const int before = OpenDescriptors();
  PosixDriveFiles drive({{'c', tree_.Root()}});
  for (const int endAt : {0, 5}) {
    testing::TestChat chat;
    testing::GoAheadRandom random;
    chat.state.host.drives = &drive;
    chat.state.host.random = &random;
    int pumps = 0;
    chat.pump.onPump = [&] {
      if (endAt > 0 && ++pumps == endAt) chat.state.StopChat = true;  // End Chat
    };
    testing::RunGuardedRound(chat.state, "a round that ends");
    EXPECT_EQ(OpenDescriptorsOnceTheReadersReturn(before), before) << "ended at pump " << endAt;
  }
}

}  // namespace
}  // namespace parlivo
