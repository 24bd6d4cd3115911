// Search rounds over drives that fight back: pipes, devices, link loops, a
// file of gigabytes, binary junk, files that vanish or change between the
// listing and the read, names no drive path can spell, paths past 255
// characters, markup in a text, broken bitmaps and entries the user may not
// read. Each round must end, answer from the ordinary files as always, show
// markup as the literal text, and leave every byte and time of the drive as
// it was.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <algorithm>
#include <random>
#include <set>

#include "hostile/hostile_round.h"
#include "hostile/racing_drive.h"
#include "hostile/tree_snapshot.h"
#include "platform/posix_drive_files.h"
#include "platform/qt_picture_loader.h"
#include "search/picture_timer.h"
#include "search/pictures.h"
#include "search/text_loader.h"
#include "shell/areas.h"
#include "shell/help_window.h"
#include "shell/main_window.h"
#include "shell/session.h"
#include "support/bitmaps.h"
#include "support/fakes.h"

namespace parlivo::testing {
namespace {

// The files hold this text with a line end after it, and the tests expect the caption to equal it
// exactly. It therefore already has the capital and full stop that answers are shown with.
const std::string kCatAnswer = "The cat sat on the mat.";
const std::string kDogAnswer = "A dog barked at the moon.";
// Holds tags, an entity and quotes, so a label that rendered rich text, or code that decoded or
// stripped any of it, would show something other than these exact characters.
const std::string kMarkupLine = "<b>cat</b> <img src=x> &amp; <a href=\"file:///etc/passwd\">dog</a>";

// A file on another file system than the drives', which a link may point at.
constexpr const char* kOffTheDrive = "/dev/shm/parlivo-hostile-off-the-drive.txt";

// The files every drive of these tests holds, whose answers must come as always.
void OrdinaryFiles(const HostTree& tree) {
  tree.Folder("!first");  // the root's first entry, which the walk never examines
  tree.File("pets.txt", kCatAnswer + "\r\n");
  tree.File("home/dogs.txt", kDogAnswer + "\r\n");
}

// Gives the same bytes for the same seed on every run, as the standard fixes the output of
// mt19937. One draw decides whether a byte stays NUL, about one in three; a second supplies the
// low seven bits under a set top bit. The result is NUL or 0x80 to 0xFF, with no ASCII letter to
// form a word by chance.
std::string Junk(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes)
    if (engine() % 3 != 0) c = static_cast<char>(0x80 | (engine() & 0x7F));
  return bytes;
}

std::string BitmapFile(int width, int height) { return BitmapBytes(width, height).toStdString(); }

// Overwrites four bytes with the value, lowest byte first, as bitmap headers store numbers:
// 0x7FFFFFFF at 18 leaves FF FF FF 7F in bytes 18 to 21. The string doesn't grow, so at + 3 must
// lie inside it.
void PutLittle(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Everything a round has shown, and what it cost.
struct RoundOutcome {
  std::vector<std::string> answers;  // Label3's captions, in order
  std::uint16_t answerCount = 0;
};

// Hooks into the label so that its captions collect in answers. Both are held by reference and
// must outlive the hook.
void RecordAnswers(LabelModel& label, std::vector<std::string>& answers) {
  // The callback already in place is kept and run first, so a window that follows the label is up
  // to date before the caption is recorded.
  auto mirror = label.onChange;
  label.onChange = [&label, &answers, mirror] {
    if (mirror) mirror();
    // Empty captions and direct repeats are dropped: A, empty, A is recorded as one A, while A, B,
    // A gives three entries. The list can thus be shorter than the number of answers shown.
    if (!label.Caption().empty() && (answers.empty() || answers.back() != label.Caption()))
      answers.push_back(label.Caption());
  };
}

// Compares whole captions, so a longer caption that merely includes the text does not count.
bool Contains(const std::vector<std::string>& answers, const std::string& answer) {
  return std::find(answers.begin(), answers.end(), answer) != answers.end();
}

// Turns c:\home\pipe.doc into pipe.doc. Without a backslash rfind gives npos, npos + 1 wraps to 0,
// and the whole string comes back.
std::string LastName(const std::string& drivePath) { return drivePath.substr(drivePath.rfind('\\') + 1); }

// ---------------------------------------------------------------------------
// One hostile entry at a time, among the ordinary files.

struct HostileCase {
  // Also becomes the last part of the test's name, so it must be unique and made of letters and
  // digits, as GoogleTest requires of parameter names.
  const char* name;
  // Builds the entry; registers the drive's races; names what the test itself changes.
  void (*build)(const HostTree& tree, RacingDrive& drive, std::set<std::string>& touched);
  // Captions as shown, not as stored: a file holding just cat is expected as "Cat." here.
  std::vector<std::string> mustAnswer;
  // Texts that must not show up, because their file was replaced, removed or cut before the read,
  // or has a path that can't be spelled.
  std::vector<std::string> neverAnswer;
  std::vector<std::string> neverOpened;  // last names of files that must never be opened
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HostileCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

// Each case runs alone in HostileEntry, and all of them are built into a single tree in the window
// test. File names and race keys must therefore not clash between cases, and no case may forbid a
// text that another one requires. The build lambdas must capture nothing, or they would not
// convert to the plain function pointer.
const HostileCase kCases[] = {
    {"NamedPipe",
     [](const HostTree& tree, RacingDrive&, std::set<std::string>&) {
       // Opening a pipe for reading normally waits until a writer appears, and none ever does
       // here, so a plain open would hang the round.
       tree.Pipe("pipe.txt");
       tree.Pipe("home/pipe.doc");
     },
     {},
     {},
     {"pipe.txt", "pipe.doc"}},
    {"LinksToDevices",
     [](const HostTree& tree, RacingDrive&, std::set<std::string>&) {
       // Neither /dev/zero nor /dev/urandom has an end, so a read up to the end of the file would
       // never finish; a read from the terminal could wait for a key press.
       tree.Link("zero.txt", "/dev/zero");
       tree.Link("random.txt", "/dev/urandom");
       tree.Link("home/tty.doc", "/dev/tty");
     },
     {},
     {},
     {"zero.txt", "random.txt", "tty.doc"}},
    {"LinkLoops",
     [](const HostTree& tree, RacingDrive&, std::set<std::string>&) {
       tree.Folder("nest");
       tree.Link("nest/up", "..");  // a folder link to its own parent
       // A walk that followed this link would meet nest/self/self and so on, the same folder under
       // ever longer names.
       tree.Link("nest/self", ".");
       tree.Link("ping.txt", "pong.txt");  // two links that point at each other
       tree.Link("pong.txt", "ping.txt");
       // The link itself exists and is listed, but its target does not, so asking for the target's
       // kind or size fails.
       tree.Link("dangling.txt", "nowhere.txt");
     },
     {},
     {},
     {"ping.txt", "pong.txt", "dangling.txt"}},
    {"SparseFileOfFourGigabytes",
     [](const HostTree& tree, RacingDrive&, std::set<std::string>&) {
       // off_t is widened before the shift, since 4 << 30 does not fit an int. The size is
       // 4294967296, which becomes 0 if cut to 32 bits; the second file's size would become 12345.
       // Both would then pass for small files.
       tree.Sparse("big.txt", off_t{4} << 30);
       tree.Sparse("home/big.doc", (off_t{4} << 30) + 12345);
     },
     {},
     {},
     {}},
    {"DocOfNulAndHighBytes",
     [](const HostTree& tree, RacingDrive&, std::set<std::string>&) {
       tree.File("junk.doc", Junk(20000, 7));
       std::string mixed = Junk(12000, 8);
       // The phrase is 18 characters long and replaces 18 bytes, so the file keeps its 12000
       // bytes, with one readable sentence in the middle of the junk. The answer drops the outer
       // spaces and gains a capital.
       mixed.replace(6000, 18, " the dog ran off. ");
       tree.File("home/mixed.doc", mixed);
     },
     {"The dog ran off."},
     {},
     {}},
    {"FileVanishesBetweenListingAndRead",
     [](const HostTree& tree, RacingDrive& drive, std::set<std::string>& touched) {
       tree.File("home/vanish.txt", "The cat that vanished.\r\n");
       // The race runs long after build has returned, so the lambda keeps its own copy of the host
       // path.
       const std::string host = tree.Host("home/vanish.txt");
       // Races are keyed by the last name alone, without the folder, which is one more reason for
       // names to be unique across the cases.
       drive.afterListed["vanish.txt"] = [host] { unlink(host.c_str()); };
       // Paths in touched are relative to the root and leave the race's own change out of the
       // final comparison, so that anything else that differs still counts.
       touched.insert("home/vanish.txt");
     },
     {},
     {"The cat that vanished."},
     {}},
    {"FileBecomesAPipeBetweenListingAndRead",
     [](const HostTree& tree, RacingDrive& drive, std::set<std::string>& touched) {
       tree.File("turncoat.txt", "The cat that turned.\r\n");
       const std::string host = tree.Host("turncoat.txt");
       // The name is freed first because mkfifo fails on one that exists. The listing has reported
       // a plain file by now, so only a check of the kind at the time of opening can notice the
       // pipe.
       drive.afterListed["turncoat.txt"] = [host] {
         unlink(host.c_str());
         mkfifo(host.c_str(), 0644);
       };
       touched.insert("turncoat.txt");
     },
     {},
     {"The cat that turned."},
     {}},
    {"FileBecomesADeviceLinkBetweenListingAndRead",
     [](const HostTree& tree, RacingDrive& drive, std::set<std::string>& touched) {
       tree.File("home/zeroed.txt", "The dog that turned.\r\n");
       const std::string host = tree.Host("home/zeroed.txt");
       // The same swap, but with a link: an open that follows it reaches endless zero bytes under
       // a name that was listed as a small text.
       drive.afterListed["zeroed.txt"] = [host] {
         unlink(host.c_str());
         symlink("/dev/zero", host.c_str());
       };
       touched.insert("home/zeroed.txt");
     },
     {},
     {"The dog that turned."},
     {}},
    {"FileBecomesAFolderBetweenListingAndRead",
     [](const HostTree& tree, RacingDrive& drive, std::set<std::string>& touched) {
       tree.File("home/folded.txt", "The dog that folded.\r\n");
       const std::string host = tree.Host("home/folded.txt");
       drive.afterListed["folded.txt"] = [host] {
         unlink(host.c_str());
         mkdir(host.c_str(), 0755);
       };
       touched.insert("home/folded.txt");
     },
     {},
     {"The dog that folded."},
     {}},
    {"FileRewrittenAfterItWasReadAhead",
     [](const HostTree& tree, RacingDrive& drive, std::set<std::string>& touched) {
       tree.File("rewritten/a.txt", "Nothing to see.\r\n");
       tree.File("rewritten/b.txt", "The cat read too early.\r\n");
       // The old text speaks of a cat and the new one of a dog, so the answer tells which bytes
       // were used: those read ahead, or those in the file when its turn came. The lambda holds
       // the tree by reference, so the tree must outlive the drive's races.
       drive.afterReadAhead["rewritten"] = [&tree] { tree.File("rewritten/b.txt", "The dog read in time.\r\n"); };
       touched.insert("rewritten/b.txt");
     },
     {"The dog read in time."},
     {"The cat read too early."},
     {}},
    {"FileBecomesAPipeAfterItWasReadAhead",
     [](const HostTree& tree, RacingDrive& drive, std::set<std::string>& touched) {
       tree.File("piped/a.txt", "Nothing to see.\r\n");
       tree.File("piped/piped.txt", "The cat that became a pipe.\r\n");
       // The bytes read ahead are still at hand when the file turns into a pipe; the case demands
       // that they are not used once the plain file is gone.
       drive.afterReadAhead["piped"] = [&tree] {
         unlink(tree.Host("piped/piped.txt").c_str());
         tree.Pipe("piped/piped.txt");
       };
       touched.insert("piped/piped.txt");
     },
     {},
     {"The cat that became a pipe."},
     {}},
    {"FileBecomesALinkOffTheDriveAfterItWasReadAhead",
     [](const HostTree& tree, RacingDrive& drive, std::set<std::string>& touched) {
       tree.File("linked/a.txt", "Nothing to see.\r\n");
       tree.File("linked/linked.txt", "The cat on the drive.\r\n");
       // The target must exist with a readable text, or a followed link would go unnoticed. Both
       // texts are forbidden: the one read ahead from the drive and the one the link leads to.
       std::ofstream(kOffTheDrive, std::ios::binary) << "The dog off the drive.\r\n";
       drive.afterReadAhead["linked"] = [&tree] {
         unlink(tree.Host("linked/linked.txt").c_str());
         tree.Link("linked/linked.txt", kOffTheDrive);
       };
       touched.insert("linked/linked.txt");
     },
     {},
     {"The cat on the drive.", "The dog off the drive."},
     {}},
    {"TinyFiles",
     [](const HostTree& tree, RacingDrive&, std::set<std::string>&) {
       // The smallest inputs a line reader can meet: no byte, one letter, a lone CR, a lone LF,
       // and three letters without a line end. The last must still answer, so the end of the file
       // has to close a line.
       tree.File("empty.txt", "");
       tree.File("one.txt", "c");
       tree.File("home/cr.txt", "\r");
       tree.File("home/lf.txt", "\n");
       tree.File("home/word.doc", "cat");
     },
     {"Cat."},
     {},
     {}},
    {"FileShrinksWhileRead",
     [](const HostTree& tree, RacingDrive& drive, std::set<std::string>& touched) {
       // The cat's line starts at byte 5002 of 5024. Cutting the file to 10 bytes after its size
       // was asked leaves the reader with a length that no longer holds, and the line must not
       // appear.
       tree.File("shrink.txt", std::string(5000, 'x') + "\r\nThe cat that shrank.\r\n");
       const std::string host = tree.Host("shrink.txt");
       drive.afterSize["shrink.txt"] = [host] { truncate(host.c_str(), 10); };
       touched.insert("shrink.txt");
     },
     {},
     {"The cat that shrank."},
     {}},
    {"FileGrowsWhileRead",
     [](const HostTree& tree, RacingDrive& drive, std::set<std::string>& touched) {
       tree.File("grow.txt", "The dog that grew.\r\n");
       const std::string host = tree.Host("grow.txt");
       // Appends 1048576 bytes with no line end once the size is known. The first line must still
       // answer, and the limit on bytes read holds for this file too.
       drive.afterSize["grow.txt"] = [host] {
         std::ofstream(host, std::ios::binary | std::ios::app) << std::string(1 << 20, 'y');
       };
       touched.insert("grow.txt");
     },
     {"The dog that grew."},
     {},
     {}},
    {"FolderVanishesBeforeItIsEntered",
     [](const HostTree& tree, RacingDrive& drive, std::set<std::string>& touched) {
       tree.File("gone/lost.txt", "The cat that got lost.\r\n");
       const std::string host = tree.Host("gone");
       drive.afterListed["gone"] = [host] { std::filesystem::remove_all(host); };
       touched.insert("gone");
     },
     {},
     {"The cat that got lost."},
     {}},
    {"NamesNoDrivePathCanSpell",
     [](const HostTree& tree, RacingDrive&, std::set<std::string>&) {
       // The backslash separates folders in a drive path, so this single name would read as a file
       // slash.txt in a folder back. Names with a newline or a tab are to be left out as well.
       tree.File("back\\slash.txt", "The cat behind a backslash.\r\n");
       tree.File("new\nline.txt", "The cat behind a newline.\r\n");
       tree.File("bad\\dir/inside.txt", "The dog behind a backslash.\r\n");
       tree.File("tab\tdir/inside.txt", "The dog behind a tab.\r\n");
       // These bytes are not valid UTF-8, yet the file must answer: names have to be handled as
       // single bytes, not decoded. The hex escapes end at the hyphen and the slash, which are not
       // hex digits.
       tree.File("\xff\xfe-odd.txt", "The cat with an odd name.\r\n");
       tree.File("caf\xe9/menu.doc", "The dog ate the menu.\r\n");
     },
     {"The cat with an odd name.", "The dog ate the menu."},
     {"The cat behind a backslash.", "The cat behind a newline.", "The dog behind a backslash.",
      "The dog behind a tab."},
     {}},
    {"PathLongerThan255Characters",
     [](const HostTree& tree, RacingDrive&, std::set<std::string>&) {
       const std::string a(100, 'l'), b(100, 'm'), c(100, 'n'), d(100, 'o');
       tree.File(a + "/" + b + "/mid.txt", "The cat halfway down.\r\n");
       tree.File(a + "/" + b + "/" + c + "/deep.txt", "The dog far down.\r\n");
       tree.File(a + "/" + b + "/" + c + "/" + d + "/deeper.txt", "The dog further down.\r\n");
       // This path has 205 + 49 = 254 characters and is the beginning of the deeper ones, so it is
       // the file that a long path cut to that length would hit by mistake.
       tree.File(a + "/" + b + "/" + c.substr(0, 49), "The cat of a cut path.\r\n");
     },
     {"The cat halfway down."},
     {},
     {}},
    {"MarkupInALine",
     [](const HostTree& tree, RacingDrive&, std::set<std::string>&) {
       tree.File("home/markup.txt", kMarkupLine + "\r\n");
     },
     {kMarkupLine},
     {},
     {}},
};

// GoogleTest builds a new fixture for each case, so no case sees the files, races or chat state of
// another.
class HostileEntry : public ::testing::TestWithParam<HostileCase> {
 protected:
  // One case writes a file outside the tree, which has to be removed separately. For the other
  // cases the file isn't there and the failed unlink has no effect.
  void TearDown() override { unlink(kOffTheDrive); }
  HostTree tree_;
  TestChat chat_;
  GoAheadRandom random_;
};

// Builds one case among the ordinary files, runs a round through the racing drive, then checks the
// captions, the log of opened files and the tree.
TEST_P(HostileEntry, RoundEndsAnswersAsAlwaysAndChangesNothing) {
  const HostileCase& c = GetParam();
  ASSERT_FALSE(tree_.Root().empty());
  OrdinaryFiles(tree_);
  PosixDriveFiles posix({{'c', tree_.Root()}});
  RacingDrive drive(posix);
  std::set<std::string> touched;
  c.build(tree_, drive, touched);
  // Taken after the case is built and before the round, so the difference at the end holds what
  // happened during the round: the races, listed in touched, and anything the search itself did.
  const TreeSnapshot before = SnapshotTree(tree_.Root());

  chat_.state.host.drives = &drive;
  chat_.state.host.random = &random_;
  chat_.EndDelaysAtOnce();
  std::vector<std::string> answers;
  RecordAnswers(chat_.state.Form1.Label3, answers);
  RunGuardedRound(chat_.state, c.name);

  for (const std::string& answer : {kCatAnswer, kDogAnswer}) EXPECT_TRUE(Contains(answers, answer)) << answer;
  for (const std::string& answer : c.mustAnswer) EXPECT_TRUE(Contains(answers, answer)) << answer;
  for (const std::string& answer : c.neverAnswer) EXPECT_FALSE(Contains(answers, answer)) << answer;
  // At least, not equal, because RecordAnswers leaves out direct repeats.
  EXPECT_GE(chat_.state.AnswerCount, answers.size());
  for (const std::string& answer : answers) EXPECT_TRUE(AllPrintable(answer)) << answer;
  for (const RacingDrive::Open& open : drive.opens) {
    // Holds for each file opened, so the four-gigabyte files may be opened but not read to their
    // end.
    EXPECT_LE(open.bytesRead, static_cast<std::uint64_t>(kReadLimit)) << open.path;
    for (const std::string& never : c.neverOpened) EXPECT_NE(LastName(open.path), never) << open.path;
  }
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(tree_.Root()), touched), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Drives, HostileEntry, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// A markup line is the answer as it stands: the caption is the literal text.
TEST(HostileMarkup, AnswerIsTheLiteralText) {
  HostTree tree;
  tree.Folder("!first");
  tree.File("markup.txt", kMarkupLine + "\r\n");
  PosixDriveFiles drive({{'c', tree.Root()}});
  TestChat chat;
  GoAheadRandom random;
  chat.state.host.drives = &drive;
  chat.state.host.random = &random;
  chat.EndDelaysAtOnce();
  RunGuardedRound(chat.state, "a line of markup");
  EXPECT_EQ(chat.state.Form1.Label3.Caption(), kMarkupLine);
  EXPECT_EQ(chat.state.AnswerCount, 1);
}

// The drive goes away in the middle of a round (a stick pulled out): the round
// ends quietly, and the drive is whole again once it is back.
TEST(HostileDriveGone, RoundEndsWhenTheDriveVanishesMidway) {
  HostTree tree;
  OrdinaryFiles(tree);
  tree.File("home/more/cats.txt", "The cat that was never reached.\r\n");
  const TreeSnapshot before = SnapshotTree(tree.Root());
  // A sibling of the root stays on the same file system, so rename moves the whole tree in one
  // step and copies nothing.
  const std::string away = tree.Root() + "-away";
  PosixDriveFiles posix({{'c', tree.Root()}});
  RacingDrive drive(posix);
  // Runs once home has been listed by name but before its files are read, so every later call on
  // the drive meets a root that no longer exists.
  drive.afterListed["home"] = [&] { ASSERT_EQ(rename(tree.Root().c_str(), away.c_str()), 0); };
  TestChat chat;
  GoAheadRandom random;
  chat.state.host.drives = &drive;
  chat.state.host.random = &random;
  chat.EndDelaysAtOnce();
  std::vector<std::string> answers;
  RecordAnswers(chat.state.Form1.Label3, answers);
  RunGuardedRound(chat.state, "a drive that vanished midway");
  // The root must be back under its old name before the second snapshot, which looks for it there.
  ASSERT_EQ(rename(away.c_str(), tree.Root().c_str()), 0);

  EXPECT_EQ(answers, std::vector<std::string>{kCatAnswer});  // the root's own files came first
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(tree.Root()), {""}), std::vector<std::string>{});
}

// Whatever stands in a pipe's or a device's place is refused at once, never read.
TEST(HostileOpens, WhatIsNoPlainFileIsRefusedWithoutBlocking) {
  HostTree tree;
  tree.Pipe("pipe.txt");
  tree.Link("zero.txt", "/dev/zero");
  tree.Link("random.txt", "/dev/urandom");
  tree.Link("loop.txt", "loop.txt");
  // Linux lets a folder be opened for reading, so a successful open alone doesn't prove a plain
  // file; the kind has to be checked too.
  tree.Folder("folder.txt");
  PosixDriveFiles drive({{'c', tree.Root()}});
  alarm(30);  // a blocking open would hang here: the alarm ends the program
  for (const char* path :
       {"C:\\pipe.txt", "C:\\zero.txt", "C:\\random.txt", "C:\\loop.txt", "C:\\folder.txt"}) {
    std::unique_ptr<ReadFile> file;
    EXPECT_NE(drive.OpenForReading(path, file), kIoOk) << path;
    // A refusal must leave the out parameter empty as well, so that a caller can't go on with a
    // half-opened file.
    EXPECT_EQ(file, nullptr) << path;
  }
  // Cancels the alarm; otherwise it would end the program during some later test.
  alarm(0);
}

// ---------------------------------------------------------------------------
// Everything at once, under the real main window: its plain-text labels and
// its picture loader, with bitmaps that are empty, cut short or claim huge sizes.

class HostileDriveUnderTheWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, hence the
    // static storage.
    static int argc = 1;
    static char name[] = "test_hostile_drive";
    static char* argv[] = {name, nullptr};
    // A process may hold one application object, so it is made for the first suite that needs it
    // and then lives on until the program ends.
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
  }
};

// Passes each picture on to the window's loader and records what it said.
class PictureSpy : public PictureLoader {
 public:
  explicit PictureSpy(PictureLoader* loader) : loader_(loader) {}
  std::vector<std::pair<std::string, bool>> offers;
  bool LoadPicture(std::string_view path) override {
    const bool shown = loader_->LoadPicture(path);
    // The path is copied because a string_view may point at memory that is gone after the call.
    offers.emplace_back(std::string(path), shown);
    return shown;
  }

 private:
  PictureLoader* loader_;
};

// Each damaged file breaks one thing in an otherwise valid 8 by 8 bitmap, or is cut, empty or
// junk. In the header, width is at byte 18 and height at byte 22. The test's table of expected
// results must name each of these files except the pipe and the device link.
void HostileBitmaps(const HostTree& tree) {
  const std::string valid = BitmapFile(8, 8);
  tree.File("pictures/valid.bmp", valid);
  tree.File("pictures/empty.bmp", "");
  // Even at one bit a pixel, 100 by 100 pixels need 1250 bytes; 70 can't hold them.
  tree.File("pictures/cut.bmp", BitmapFile(100, 100).substr(0, 70));
  // The first 14 bytes are the bitmap's file header alone, so nothing tells the picture's size.
  tree.File("pictures/header.bmp", valid.substr(0, 14));
  std::string huge = valid;
  // At four bytes a pixel these sides need nearly 2^64 bytes, more than a signed 64-bit number
  // holds, so a size computed without care would overflow.
  PutLittle(huge, 18, 0x7FFFFFFF);
  PutLittle(huge, 22, 0x7FFFFFFF);
  tree.File("pictures/huge.bmp", huge);
  std::string wide = valid;
  // One row of 4000000 pixels is a modest area, so a limit on the area alone might let it pass;
  // the file still holds just 64 pixels.
  PutLittle(wide, 18, 4000000);
  PutLittle(wide, 22, 1);
  tree.File("pictures/wide.bmp", wide);
  std::string upsideDown = valid;
  // Read as a signed number this is -2147483648, which has no positive counterpart in 32 bits, so
  // negating it to get a row count overflows.
  PutLittle(upsideDown, 22, 0x80000000);  // the most negative height
  tree.File("pictures/upside.bmp", upsideDown);
  std::string palette = valid;
  PutLittle(palette, 46, 0xFFFFFFFF);  // colours used
  PutLittle(palette, 10, 0xFFFFFFF0);  // where the pixels begin
  tree.File("pictures/palette.bmp", palette);
  std::string infoSize = valid;
  PutLittle(infoSize, 14, 0xFFFFFFFF);
  tree.File("pictures/info.bmp", infoSize);
  // The right two first letters carry it past a check of the signature and on to a header of junk.
  tree.File("pictures/junk.bmp", "BM" + Junk(5000, 9));
  tree.Sparse("pictures/sparse.bmp", off_t{4} << 30);
  // These two must not even be offered as pictures: they are missing from the table of expected
  // results, so an offer of either fails the test.
  tree.Pipe("pictures/pipe.bmp");
  tree.Link("pictures/zero.bmp", "/dev/zero");
}

TEST_F(HostileDriveUnderTheWindow, EverythingAtOnceEndsShowsMarkupAsTextAndChangesNothing) {
  HostTree tree;
  ASSERT_FALSE(tree.Root().empty());
  PosixDriveFiles posix({{'c', tree.Root()}});
  RacingDrive drive(posix);
  TestChat chat;
  GoAheadRandom random;
  chat.state.host.drives = &drive;
  chat.state.host.random = &random;
  // The window first, so that nothing it lists at its start runs the drive's races early.
  Thelpform help;
  TForm1 form(chat.state, help);

  OrdinaryFiles(tree);
  std::set<std::string> touched;
  // All cases share one drive and one touched set, so each race runs in the same round and the
  // final comparison leaves out all the changes they make.
  for (const HostileCase& c : kCases) c.build(tree, drive, touched);
  HostileBitmaps(tree);
  const TreeSnapshot before = SnapshotTree(tree.Root());

  // Wraps the loader that the state holds once the window exists, so the real decoding still takes
  // place behind the spy.
  PictureSpy pictures(chat.state.host.pictures);
  chat.state.host.pictures = &pictures;
  QLabel* label3 = form.findChild<QLabel*>("Label3");
  // An assertion, not an expectation, because the pump callback below uses the pointer unchecked.
  ASSERT_NE(label3, nullptr);

  // At every pump the typing delay ends and a picture on show goes away, so
  // every bitmap met is offered; the window's label is checked at every answer.
  std::vector<std::string> answers;
  std::vector<std::string> labelMismatches;
  // Registered after the window was made, so a callback already on the label is chained and the
  // screen is updated before the caption is recorded.
  RecordAnswers(chat.state.Form1.Label3, answers);
  // Stays in place for the second round too, so the locals it refers to have to live until the end
  // of the test.
  chat.pump.onPump = [&] {
    ChatState& state = chat.state;
    if (state.Form1.Timer1.Enabled()) Timer1Timer(state);
    if (state.Form1.Image1.Visible()) imagetimerTimer(state);
    const std::string& caption = state.Form1.Label3.Caption();
    // QLabel by default guesses whether a text is rich, so the format is checked as well as the
    // text. Latin-1 turns each byte into one character, which keeps captions with bytes above 0x7F
    // comparable.
    if (label3->textFormat() != Qt::PlainText ||
        label3->text() != QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())))
      labelMismatches.push_back(caption);
  };
  RunGuardedRound(chat.state, "every hostile entry at once");

  EXPECT_TRUE(Contains(answers, kCatAnswer));
  EXPECT_TRUE(Contains(answers, kDogAnswer));
  EXPECT_TRUE(Contains(answers, kMarkupLine));
  for (const HostileCase& c : kCases) {
    for (const std::string& answer : c.mustAnswer) EXPECT_TRUE(Contains(answers, answer)) << c.name << answer;
    for (const std::string& answer : c.neverAnswer)
      EXPECT_FALSE(Contains(answers, answer)) << c.name << answer;
  }
  for (const std::string& answer : answers) EXPECT_TRUE(AllPrintable(answer)) << answer;
  EXPECT_EQ(labelMismatches, std::vector<std::string>{});
  for (const RacingDrive::Open& open : drive.opens) {
    // Pictures have a limit of their own, so the two kinds of file are told apart by the ending
    // before the count is checked.
    const bool picture = open.path.ends_with(".bmp");
    EXPECT_LE(open.bytesRead,
              picture ? QtPictureLoader::kMaxFileBytes : static_cast<std::uint64_t>(kReadLimit))
        << open.path;
  }

  // Every readable bitmap was offered, and shown only when it holds all its pixels.
  enum class Shown { kYes, kNo, kEither };
  const std::map<std::string, Shown> expected = {
      {"valid.bmp", Shown::kYes}, {"empty.bmp", Shown::kNo},       {"cut.bmp", Shown::kNo},
      {"header.bmp", Shown::kNo}, {"huge.bmp", Shown::kNo},        {"wide.bmp", Shown::kNo},
      {"upside.bmp", Shown::kNo}, {"info.bmp", Shown::kNo},        {"junk.bmp", Shown::kNo},
      {"sparse.bmp", Shown::kNo}, {"palette.bmp", Shown::kEither},  // its pixels are all there; the odd
                                                                    // fields may be passed over
  };
  std::set<std::string> offered;
  for (const auto& [path, shown] : pictures.offers) {
    offered.insert(LastName(path));
    const auto want = expected.find(LastName(path));
    // Stops at a picture that is not in the table, such as pipe.bmp or zero.bmp, and guards the
    // use of the iterator below.
    ASSERT_NE(want, expected.end()) << path;
    if (want->second != Shown::kEither) {
      EXPECT_EQ(shown, want->second == Shown::kYes)
          << path << (shown ? " was shown although its pixels are not all in the file" : " was not shown");
    }
  }
  // The set merges repeated offers, so this asks that each file was offered at least once.
  for (const auto& [name, shown] : expected) EXPECT_EQ(offered.count(name), 1u) << name;

  // The next round keeps to the directories that answered, and the area list
  // is built from the same root: neither changes anything either.
  const int listed = chat.state.Form1.ListBox1.Count();
  // The round below searches the listed directories, so with an empty list it would prove nothing.
  EXPECT_GT(listed, 0);
  RunGuardedRound(chat.state, "the listed directories of a hostile drive", 120, /*exploring=*/false);
  EXPECT_GT(chat.state.AnswerCount, 0);
  DriveComboBox1Change(chat.state);
  const AreaListModel& areas = chat.state.Form1.ListBox2;
  std::set<std::string> areaNames;
  for (int i = 0; i < areas.Count(); ++i) areaNames.insert(areas.Item(i));
  for (const char* area : {"home", "nest", "pictures", "caf\xe9"})
    EXPECT_EQ(areaNames.count(area), 1u) << area;
  // The folder with the high byte is listed while these are not: a backslash or a tab rules a name
  // out, an unusual letter doesn't.
  for (const char* unspellable : {"bad\\dir", "tab\tdir"}) EXPECT_EQ(areaNames.count(unspellable), 0u);

  // One comparison at the very end covers both rounds and the building of the area list.
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(tree.Root()), touched), std::vector<std::string>{});
}

// A bitmap whose header promises more pixels than the file holds: Qt's decoder
// gives back an image whose missing rows were never written, so what would be
// shown is whatever the memory held before. Such a file is not shown.
TEST_F(HostileDriveUnderTheWindow, BitmapCutShortIsNotShownFromStaleMemory) {
  HostTree tree;
  // The pixels of an 8 by 8 picture under a header that claims 64 by 64: 64 of the 4096 pixels
  // promised.
  std::string shortOfPixels = BitmapFile(8, 8);
  PutLittle(shortOfPixels, 18, 64);
  PutLittle(shortOfPixels, 22, 64);
  tree.File("short.bmp", shortOfPixels);
  tree.File("cut.bmp", BitmapFile(100, 100).substr(0, 70));
  PosixDriveFiles drive({{'c', tree.Root()}});
  QLabel image;
  QtPictureLoader loader(&image, &drive);
  // A colour chosen as a marker: pixels that show it come from the earlier image, not from the
  // file.
  const QRgb stale = qRgb(1, 2, 3);
  // The sizes match what the two headers claim, so the earlier image takes a block about as large
  // as the decoder will ask for.
  for (const auto& [path, size] : {std::pair{"c:\\short.bmp", 64}, std::pair{"c:\\cut.bmp", 100}}) {
    {
      QImage earlier(size, size, QImage::Format_RGB32);  // memory the decoder may be handed again
      earlier.fill(stale);
    }
    // The block above has ended, so the marked memory is already free when the decoder allocates
    // its image.
    const bool shown = loader.LoadPicture(path);
    // Serves the failure message alone. The test fails whenever the picture is shown, even if no
    // marked pixel turns up, since reuse of the memory is up to the allocator.
    int stalePixels = 0;
    if (shown) {
      const QImage onShow = image.pixmap().toImage();
      for (int y = 0; y < onShow.height(); ++y)
        for (int x = 0; x < onShow.width(); ++x) stalePixels += onShow.pixel(x, y) == stale;
    }
    EXPECT_FALSE(shown) << path << " was shown, " << stalePixels
                        << " of its pixels from memory the file never held";
  }
}

// A link on the drive to a file on another file system: a chat never leaves
// the file system of its drive, so it is neither listed nor read.
TEST(HostileLinks, FileOnAnotherFileSystemIsNotRead) {
  struct stat tmp {
  }, shm{};
  // The device numbers tell whether the two folders are on different file systems; if they are the
  // same, the link would not leave the drive and the test would mean nothing.
  if (stat("/dev/shm", &shm) != 0 || stat(std::filesystem::temp_directory_path().c_str(), &tmp) != 0 ||
      shm.st_dev == tmp.st_dev)
    GTEST_SKIP() << "/dev/shm is not another file system here";
  HostTree elsewhere("/dev/shm");
  elsewhere.File("private.txt", "The cat from another file system.\r\n");
  HostTree tree;
  OrdinaryFiles(tree);
  // The private text can be reached in two ways, by this link to the file and by the folder link
  // below. The one check on its text covers both.
  tree.Link("elsewhere.txt", elsewhere.Host("private.txt"));
  tree.Link("home/elsewhere", elsewhere.Root());  // a folder there: left out already
  const TreeSnapshot before = SnapshotTree(tree.Root());

  PosixDriveFiles posix({{'c', tree.Root()}});
  RacingDrive drive(posix);
  TestChat chat;
  GoAheadRandom random;
  chat.state.host.drives = &drive;
  chat.state.host.random = &random;
  chat.EndDelaysAtOnce();
  std::vector<std::string> answers;
  RecordAnswers(chat.state.Form1.Label3, answers);
  RunGuardedRound(chat.state, "links to another file system");

  EXPECT_TRUE(Contains(answers, kCatAnswer));
  EXPECT_FALSE(Contains(answers, "The cat from another file system."))
      << "a file of another file system was read through a link on the drive";
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(tree.Root())), std::vector<std::string>{});
}

// The picture of a tree sees every change that matters, however small.
TEST(HostileTreeSnapshot, SeesEveryChange) {
  const struct {
    const char* change;
    void (*make)(const HostTree&);
  } changes[] = {
      {"one byte, times put back",
       [](const HostTree& tree) {
         struct stat info {};
         stat(tree.Host("a.txt").c_str(), &info);
         // Opening for both reading and writing does not empty the file, so abc becomes Xbc with
         // the size unchanged. The temporary stream closes at the end of this statement, so the
         // byte is written before the times are put back.
         std::fstream(tree.Host("a.txt"), std::ios::in | std::ios::out | std::ios::binary).put('X');
         // utimensat expects the access time first, then the modification time. With both restored
         // and the size equal, neither gives the change away.
         const timespec times[] = {info.st_atim, info.st_mtim};
         utimensat(AT_FDCWD, tree.Host("a.txt").c_str(), times, 0);
       }},
      {"a byte deep in a sparse file",
       [](const HostTree& tree) {
         std::fstream file(tree.Host("big.txt"), std::ios::in | std::ios::out | std::ios::binary);
         // Byte 3221225472 lies well inside the four gigabytes, so the size stays as it was.
         file.seekp(off_t{3} << 30);
         file.put('\1');
       }},
      {"permissions", [](const HostTree& tree) { tree.Mode("a.txt", 0600); }},
      {"a new file", [](const HostTree& tree) { tree.File("sub/new.txt", ""); }},
      {"a removed link", [](const HostTree& tree) { unlink(tree.Host("link").c_str()); }},
      {"a link pointed elsewhere",
       [](const HostTree& tree) {
         // A symbolic link can't be pointed elsewhere in place, so it is removed and made again
         // under the same name.
         unlink(tree.Host("link").c_str());
         tree.Link("link", "b.txt");
       }},
      {"the folder's time",
       [](const HostTree& tree) { utimensat(AT_FDCWD, tree.Host("sub").c_str(), nullptr, 0); }},
  };
  for (const auto& c : changes) {
    // A new tree for each change, so that a difference can come from that change alone.
    HostTree tree;
    tree.File("a.txt", "abc");
    tree.Sparse("big.txt", off_t{4} << 30);
    tree.Folder("sub");
    tree.Link("link", "a.txt");
    tree.Pipe("pipe");
    const TreeSnapshot before = SnapshotTree(tree.Root());
    // With nothing changed the two snapshots must agree, which also shows that taking one does not
    // alter what the next one sees.
    EXPECT_EQ(TreeDifferences(before, SnapshotTree(tree.Root())), std::vector<std::string>{}) << c.change;
    c.make(tree);
    EXPECT_NE(TreeDifferences(before, SnapshotTree(tree.Root())), std::vector<std::string>{}) << c.change;
  }
}

// ---------------------------------------------------------------------------
// Entries the user may not read. Root reads everything, so the round runs in
// a child process that has become the unprivileged user "nobody".

constexpr uid_t kNobody = 65534;
// Differs from the child's other exit codes, 0 and 2, so the parent can tell a machine that can't
// run the test from a round that failed.
constexpr int kCannotDropPrivileges = 77;

// Runs a round as "nobody" in a child; its answers come back one a line.
bool RoundAsNobody(const std::string& root, std::vector<std::string>& answers, std::string& failure) {
  int channel[2];
  if (pipe(channel) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Groups and group id go first, because after the user id has changed the process no longer
    // has the right to change them. Setting the real, effective and saved ids together leaves no
    // way back to root.
    if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                          setresuid(kNobody, kNobody, kNobody) != 0))
      _exit(kCannotDropPrivileges);
    // A user who isn't root skips the change above and runs the round under their own id; with
    // root's rights the file modes would prove nothing.
    if (geteuid() == 0) _exit(kCannotDropPrivileges);
    {
      // _exit runs no destructors, so the chat and the drive get a block of their own and are
      // destroyed before it.
      PosixDriveFiles drive({{'c', root}});
      TestChat chat;
      GoAheadRandom random;
      chat.state.host.drives = &drive;
      chat.state.host.random = &random;
      chat.EndDelaysAtOnce();
      std::vector<std::string> shown;
      RecordAnswers(chat.state.Form1.Label3, shown);
      RunGuardedRound(chat.state, "entries without read permission, as nobody", 60);
      std::string out;
      for (const std::string& answer : shown) out += answer + "\n";
      if (write(channel[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(2);
    }
    // Leaves at once, without returning into GoogleTest, where the child would go on to run the
    // rest of the tests a second time.
    _exit(0);
  }
  // The parent must close its own copy of the write end; while it is open the read below would
  // never see the end of the data.
  close(channel[1]);
  std::string received;
  char block[4096];
  // Reads to the end before waiting for the child. The other way round, a child with more output
  // than the pipe holds would block in write while the parent waited for it.
  for (ssize_t n; (n = read(channel[0], block, sizeof block)) > 0;) received.append(block, n);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDropPrivileges) return false;
  // Also true for a child ended by a signal. The number reported is the raw wait status, so on
  // Linux an exit code of 2 appears as 512.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    failure = "the round as nobody ended with status " + std::to_string(status);
  // Takes complete lines only: "A.\nB.\n" gives two answers, and a tail without its newline is
  // dropped.
  for (std::size_t at = 0, end; (end = received.find('\n', at)) != std::string::npos; at = end + 1)
    answers.push_back(received.substr(at, end - at));
  return true;
}

TEST(HostileDriveAsAnOrdinaryUser, UnreadableEntriesArePassedOverAndNothingChanges) {
  HostTree tree;
  ASSERT_FALSE(tree.Root().empty());
  OrdinaryFiles(tree);
  tree.File("secret.txt", "The secret cat.\r\n");
  // Modes are set after the contents are written, since an ordinary user couldn't create a file
  // inside a folder already locked.
  tree.Mode("secret.txt", 0000);
  tree.File("locked/dogs.txt", "The locked dog.\r\n");
  tree.Mode("locked", 0000);
  tree.File("unlisted/dogs.txt", "The unlisted dog.\r\n");
  // These modes refuse the same thing to the owner and to others, so the test holds both for
  // nobody and for a user who made the files.
  tree.Mode("unlisted", 0311);  // may be passed through, not listed
  tree.File("unenterable/cats.txt", "The unenterable cat.\r\n");
  tree.Mode("unenterable", 0644);  // may be listed, not passed through
  tree.File("home/writeonly.doc", "The write-only dog.\r\n");
  tree.Mode("home/writeonly.doc", 0222);
  const TreeSnapshot before = SnapshotTree(tree.Root());

  std::vector<std::string> answers;
  std::string failure;
  // Skipped, not failed, where rights can't be dropped; the answers are then empty and the checks
  // below would fail for the wrong reason.
  if (!RoundAsNobody(tree.Root(), answers, failure))
    GTEST_SKIP() << "cannot run a round as an ordinary user here (no way to drop root's rights)";
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(Contains(answers, kCatAnswer));
  EXPECT_TRUE(Contains(answers, kDogAnswer));
  for (const char* unreadable : {"The secret cat.", "The locked dog.", "The unlisted dog.",
                                 "The unenterable cat.", "The write-only dog."})
    EXPECT_FALSE(Contains(answers, unreadable)) << unreadable;
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(tree.Root())), std::vector<std::string>{});
}

}  // namespace
}  // namespace parlivo::testing
