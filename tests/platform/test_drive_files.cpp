// The drive as the program sees it: a fixture drive C: made of a temporary
// folder, listed and opened through the POSIX drive layer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bounded_child.h"
#include "platform/dos_wildcard.h"
#include "platform/drive_discovery.h"
#include "platform/posix_ahead_times.h"
#include "platform/posix_drive_files.h"
#include "platform/posix_drive_root.h"
#include "platform_test_support.h"
#include "private_mount.h"

namespace parlivo {
namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// A drive C: with mixed-case names, a hidden and a read-only file, a named
// pipe, a broken link, a link loop, a linked folder and names that cannot
// stand in a drive path.
class FixtureDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Path().empty());
    fs::create_directories(root_ / "Letters" / "Sub");
    WriteText(root_ / "Letters" / "Old.TXT", "old letter");
    WriteText(root_ / "Letters" / "old.txt", "lower-case twin");
    WriteText(root_ / "alpha.txt", "alpha");
    WriteText(root_ / "Zeta.txt", "zeta");
    WriteText(root_ / ".hidden", "hidden");
    WriteText(root_ / "readonly.txt", "read only");
    chmod((root_ / "readonly.txt").c_str(), 0444);
    WriteText(root_ / "back\\slash.txt", "x");
    WriteText(root_ / "new\nline.txt", "x");
    ASSERT_EQ(mkfifo((root_ / "pipe.txt").c_str(), 0644), 0);
    fs::create_symlink(root_ / "missing", root_ / "broken.txt");
    fs::create_symlink(root_ / "loop.txt", root_ / "loop.txt");
    fs::create_directory_symlink(root_ / "Letters", root_ / "linked");
    drive_ =
        std::make_unique<PosixDriveFiles>(std::vector<std::pair<char, std::string>>{{'c', root_.string()}});
  }

  // The names a listing gives, or the code with which it failed.
  std::vector<std::string> List(std::string_view pattern, std::uint8_t mask, int* code = nullptr,
                                EventPump* pump = nullptr) {
    SearchRec rec;
    std::vector<std::string> names;
    int result = drive_->FindFirst(pattern, mask, rec, pump);
    if (code) *code = result;
    while (result == kIoOk) {
      names.push_back(rec.current.name);
      result = drive_->FindNext(rec);
    }
    EXPECT_EQ(drive_->FindNext(rec), kIoNoMoreFiles);
    return names;
  }
  std::uint8_t AttributesOf(std::string_view pattern, std::string_view name) {
    SearchRec rec;
    for (int r = drive_->FindFirst(pattern, kAttrAnyFile, rec, nullptr); r == kIoOk;
         r = drive_->FindNext(rec))
      if (rec.current.name == name) return rec.current.attributes;
    return 0xFF;
  }
  std::string Host(std::string_view relative) { return (root_ / relative).string(); }

  testing::TempFolder folder_;
  const fs::path& root_ = folder_.Path();
  std::unique_ptr<PosixDriveFiles> drive_;
};

using Names = std::vector<std::string>;

TEST_F(FixtureDrive, RootListsFilesAndFoldersInByteOrderWithoutDotEntries) {
  // Pipes, broken links, link loops and unmappable names are never listed.
  EXPECT_EQ(List("C:\\*.*", kAttrAnyFile),
            (Names{".hidden", "Letters", "Zeta.txt", "alpha.txt", "linked", "readonly.txt"}));
  EXPECT_EQ(List("c:*.*", kAttrAnyFile), List("c:\\*.*", kAttrAnyFile));
  EXPECT_EQ(AttributesOf("c:\\*.*", ".hidden"), kAttrHidden | kAttrArchive);
  EXPECT_EQ(AttributesOf("c:\\*.*", "Letters"), kAttrDirectory);
  EXPECT_EQ(AttributesOf("c:\\*.*", "linked"), kAttrDirectory);
  EXPECT_EQ(AttributesOf("c:\\*.*", "alpha.txt"), kAttrArchive);
  // Files are opened for reading only, so nothing asks whether they could be written.
  EXPECT_EQ(AttributesOf("c:\\*.*", "readonly.txt"), kAttrArchive);
}

TEST_F(FixtureDrive, MaskListsHiddenAndDirectoryEntriesOnlyWhenAsked) {
  const struct {
    std::uint8_t mask;
    Names names;
  } cases[] = {
      {0x00, {"Zeta.txt", "alpha.txt", "readonly.txt"}},
      {0xED, {"Zeta.txt", "alpha.txt", "readonly.txt"}},  // the file loop's 0xFFED
      {kAttrHidden, {".hidden", "Zeta.txt", "alpha.txt", "readonly.txt"}},
      {kAttrDirectory, {"Letters", "Zeta.txt", "alpha.txt", "linked", "readonly.txt"}},
  };
  for (const auto& c : cases) EXPECT_EQ(List("c:\\*.*", c.mask), c.names) << int(c.mask);
}

// Old.TXT and old.txt differ only in case: the lower-case one keeps its name,
// the other is listed under its alias.
TEST_F(FixtureDrive, SubfolderListingBeginsWithDotEntriesWhenFoldersAreAsked) {
  EXPECT_EQ(List("c:\\letters\\*.*", 63), (Names{".", "..", "old~2.txt", "Sub", "old.txt"}));
  EXPECT_EQ(List("c:\\letters\\*.*", 0xED), (Names{"old~2.txt", "old.txt"}));
  EXPECT_EQ(List("c:\\LINKED\\*.*", 0xED), (Names{"old~2.txt", "old.txt"}));
}

TEST_F(FixtureDrive, PatternsAndFailures) {
  int code = -1;
  // The area test: a name followed by "*.*" with no backslash lists the root.
  EXPECT_EQ(List("C:\\letters*.*", 63, &code), Names{"Letters"});
  EXPECT_EQ(List("C:\\readonly.txt*.*", 63), Names{"readonly.txt"});
  EXPECT_EQ(List("c:\\*.TXT", 0), (Names{"Zeta.txt", "alpha.txt", "readonly.txt"}));
  List("c:\\*.zzz", 63, &code);
  EXPECT_EQ(code, kIoNoMoreFiles);
  List("C:\\readonly.txt\\*.*", 63, &code);
  EXPECT_EQ(code, kIoPathNotFound);
  List("c:\\nothere\\*.*", 63, &code);
  EXPECT_EQ(code, kIoPathNotFound);
  List("q:\\*.*", 63, &code);
  EXPECT_EQ(code, kIoPathNotFound);
}

TEST_F(FixtureDrive, ResolvesNamesCaseBlindExactFirstAndStaysOnTheDrive) {
  EXPECT_EQ(drive_->HostPath("C:"), root_.string());
  EXPECT_EQ(drive_->HostPath("C:\\"), root_.string());
  EXPECT_EQ(drive_->HostPath("c:\\letters\\old.txt"), Host("Letters/old.txt"));  // exact before case-blind
  EXPECT_EQ(drive_->HostPath("c:\\LETTERS\\OLD.TXT"), Host("Letters/Old.TXT"));
  EXPECT_EQ(drive_->HostPath("c:\\letters\\OLD.txt"), Host("Letters/Old.TXT"));    // first in listing order
  EXPECT_EQ(drive_->HostPath("c:\\letters\\OLD~2.TXT"), Host("Letters/Old.TXT"));  // its alias
  EXPECT_EQ(drive_->HostPath("c:\\letters\\sub\\"), Host("Letters/Sub"));
  EXPECT_EQ(drive_->HostPath("c:\\..\\..\\zeta.txt"), Host("Zeta.txt"));  // ".." stops at the root
  EXPECT_EQ(drive_->HostPath("c:\\letters/../../etc"), std::nullopt);
  EXPECT_EQ(drive_->HostPath("c:\\new\nline.txt"), std::nullopt);
  EXPECT_EQ(drive_->HostPath("c:\\pipe.txt"), std::nullopt);
}

TEST_F(FixtureDrive, FindsANameCreatedAfterItsFolderWasListed) {
  List("c:\\letters\\*.*", 63);
  WriteText(root_ / "Letters" / "New.Txt", "new");
  EXPECT_EQ(drive_->HostPath("c:\\letters\\new.txt"), Host("Letters/New.Txt"));
}

// A file is no folder as long as the listing that showed it stands; once its
// folder is listed again, a folder in its place is listed.
TEST_F(FixtureDrive, AFileTurnedIntoAFolderIsListedOnceItsFolderIsListedAgain) {
  List("c:\\*.*", 63);
  for (int asked = 0; asked < 2; ++asked) {
    int code = -1;
    List("c:\\alpha.txt\\*.*", 63, &code);
    EXPECT_EQ(code, kIoPathNotFound) << asked;
  }
  fs::remove(root_ / "alpha.txt");
  fs::create_directory(root_ / "alpha.txt");
  WriteText(root_ / "alpha.txt" / "inside.txt", "inside");
  List("c:\\*.*", 63);
  EXPECT_EQ(List("c:\\alpha.txt\\*.*", 63), (Names{".", "..", "inside.txt"}));
}

// A listing made moments ago may serve again, but never for a folder that has
// changed since: a folder whose times are older than its listing, as in a
// round over an old tree, changed right after it was listed.
TEST_F(FixtureDrive, AFolderChangedBetweenTwoListingsIsListedAfresh) {
  const struct {
    const char* change;
    void (*make)(const fs::path& letters);
    Names seen;
  } changes[] = {
      {"a file added",
       [](const fs::path& l) { WriteText(l / "New.txt", "new"); },
       {".", "..", "New.txt", "old~2.txt", "Sub", "old.txt"}},
      {"a file removed", [](const fs::path& l) { fs::remove(l / "old.txt"); }, {".", "..", "Old.TXT", "Sub"}},
      {"a file renamed",
       [](const fs::path& l) { fs::rename(l / "old.txt", l / "older.txt"); },
       {".", "..", "Old.TXT", "Sub", "older.txt"}},
      {"another folder in its place",
       [](const fs::path& l) {
         fs::rename(l, l.string() + "-gone");
         fs::create_directory(l);
         WriteText(l / "Other.txt", "other");
       },
       {".", "..", "Other.txt"}},
  };
  for (const auto& c : changes) {
    const fs::path letters = root_ / "Letters";
    fs::remove_all(letters);
    fs::remove_all(letters.string() + "-gone");
    fs::create_directories(letters / "Sub");
    WriteText(letters / "Old.TXT", "old letter");
    WriteText(letters / "old.txt", "lower-case twin");
    // Past the file system's clock tick, so that the folder's times predate the listing.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    drive_ =
        std::make_unique<PosixDriveFiles>(std::vector<std::pair<char, std::string>>{{'c', root_.string()}});
    EXPECT_EQ(List("c:\\letters\\*.*", 63), (Names{".", "..", "old~2.txt", "Sub", "old.txt"})) << c.change;
    c.make(letters);
    EXPECT_EQ(List("c:\\letters\\*.*", 63), c.seen) << c.change;
  }
}

// Counts the times a folder is opened, as its listings do.
class FolderOpens {
 public:
  explicit FolderOpens(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
  }
  ~FolderOpens() { close(fd_); }
  int Count() {
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(fd_, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if ((event->mask & IN_ISDIR) && event->len == 0) ++count_;  // the folder itself
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return count_;
  }

 private:
  int fd_;
  int count_ = 0;
};

// The walk lists each folder for its files and then for its subfolders, and
// opens its files in between: the folder is read once while it stands unchanged.
TEST_F(FixtureDrive, AFolderListedTwiceInARowIsReadOnceWhileUnchanged) {
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the folder's times predate its listing
  drive_ =
      std::make_unique<PosixDriveFiles>(std::vector<std::pair<char, std::string>>{{'c', root_.string()}});
  FolderOpens opens(root_ / "Letters");
  EXPECT_EQ(List("c:\\letters\\*.*", 0xED), (Names{"old~2.txt", "old.txt"}));
  std::unique_ptr<ReadFile> file;
  EXPECT_EQ(drive_->OpenForReading("c:\\letters\\old.txt", file), kIoOk);
  EXPECT_EQ(List("c:\\letters\\*.*", 63), (Names{".", "..", "old~2.txt", "Sub", "old.txt"}));
  EXPECT_EQ(opens.Count(), 1);
  WriteText(root_ / "Letters" / "New.txt", "new");
  EXPECT_EQ(List("c:\\letters\\*.*", 63), (Names{".", "..", "New.txt", "old~2.txt", "Sub", "old.txt"}));
  EXPECT_EQ(opens.Count(), 2);
}

// A listing serves only the visit it was made for: the folder listed for its
// files and then for its folders. The next visit, as the next round makes it,
// reads the folder again, whatever its times say: on a drive whose times step
// by seconds, a file added just after a listing leaves them as they were.
TEST_F(FixtureDrive, EachVisitReadsTheFolderAgain) {
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the folder's times predate its listings
  drive_ =
      std::make_unique<PosixDriveFiles>(std::vector<std::pair<char, std::string>>{{'c', root_.string()}});
  FolderOpens opens(root_ / "Letters");
  for (int visit = 1; visit <= 3; ++visit) {
    SCOPED_TRACE(visit);
    EXPECT_EQ(List("c:\\letters\\*.*", 0xED), (Names{"old~2.txt", "old.txt"}));
    EXPECT_EQ(List("c:\\letters\\*.*", 63), (Names{".", "..", "old~2.txt", "Sub", "old.txt"}));
    EXPECT_EQ(opens.Count(), visit);
  }
}

// On a file system that keeps whole seconds (ext4 made with 128-byte inodes,
// as ext2, ext3 and old small ext4 volumes are) a folder changed in the second
// it was listed in keeps its times: only the times themselves, whose
// nanoseconds are all 0, tell that they cannot vouch for the listing, so the
// visit's listing of its folders reads it again.
TEST(ListingOnWholeSeconds, AFolderChangedInTheSecondItWasListedInIsListedAfresh) {
  testing::TempFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const fs::path volume = scratch.Path() / "volume";
  fs::create_directory(volume);
  const testing::ChildReport report = testing::RunBoundedChild(
      [&] {
        if (!testing::MountWholeSecondsExt4((scratch.Path() / "image").string(), volume.string()))
          return testing::ChildReport{
              testing::ChildReport::Kind::kSkipped,
              "cannot loop-mount an ext4 image here (needs root, loop devices, mkfs.ext4)"};
        testing::ChildChecks checks;
        // All that follows happens within one second.
        const timespec now = CoarseRealTime();
        std::this_thread::sleep_for(std::chrono::nanoseconds(1'000'000'000 - now.tv_nsec) +
                                    std::chrono::milliseconds(20));
        const std::time_t second = CoarseRealTime().tv_sec;
        fs::create_directories(volume / "docs");
        WriteText(volume / "docs" / "old.txt", "old");
        PosixDriveFiles drive(std::vector<std::pair<char, std::string>>{{'c', volume.string()}});
        const auto list = [&](std::uint8_t mask) {
          Names names;
          SearchRec rec;
          for (int r = drive.FindFirst("c:\\docs\\*.*", mask, rec, nullptr); r == kIoOk;
               r = drive.FindNext(rec))
            names.push_back(rec.current.name);
          return names;
        };
        checks.Check(list(0xED) == Names{"old.txt"}, "the files' listing");
        fs::create_directory(volume / "docs" / "new");
        checks.Check(list(63) == Names({".", "..", "new", "old.txt"}),
                     "the folders' listing missed the folder made in the second of the files' listing");
        checks.Check(CoarseRealTime().tv_sec == second, "took more than the second it must take");
        return checks.Report();
      },
      std::chrono::seconds(60));
  if (report.kind == testing::ChildReport::Kind::kSkipped) GTEST_SKIP() << report.text;
  EXPECT_EQ(report.kind, testing::ChildReport::Kind::kPassed) << report.text;
}

// A name found in a listing made before the file was renamed, or its folder
// was, is looked for on the drive once more before "not found" is answered.
TEST_F(FixtureDrive, AFileRenamedSinceItsFolderWasListedIsStillFound) {
  WriteText(root_ / "Letters" / "Sub" / "Cat.txt", "cat");
  const struct {
    const char* change;
    fs::path from, to;
  } changes[] = {
      {"the file's case", root_ / "Letters" / "Sub" / "Cat.txt", root_ / "Letters" / "Sub" / "cat.txt"},
      {"its folder's case", root_ / "Letters" / "Sub", root_ / "Letters" / "sub"},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    List("c:\\letters\\sub\\*.*", 0xED);
    fs::rename(c.from, c.to);
    std::unique_ptr<ReadFile> file;
    ASSERT_EQ(drive_->OpenForReading("c:\\letters\\Sub\\Cat.txt", file), kIoOk);
    file->Close();
  }
  List("c:\\letters\\sub\\*.*", 0xED);
  fs::remove(root_ / "Letters" / "sub" / "cat.txt");
  std::unique_ptr<ReadFile> file;
  EXPECT_EQ(drive_->OpenForReading("c:\\letters\\sub\\cat.txt", file), kIoNotFound);
}

// A pump that counts its calls and, at the first, runs what a handler inside it would.
class ListingPump : public EventPump {
 public:
  std::function<void()> atFirst;
  int pumps = 0;
  void Pump() override {
    if (pumps++ == 0 && atFirst) atFirst();
  }
  void WaitForEvents() override {}
};

// A folder too large to read in one piece lets the window's pump run, when
// the caller gives it; what a handler does to the drive in the meantime leaves
// the listing whole. Without a pump it is read in one go.
TEST_F(FixtureDrive, ALargeFolderIsListedWithThePumpRunningBetweenItsPieces) {
  const fs::path big = root_ / "Camera";
  fs::create_directory(big);
  Names expected;
  for (int i = 0; i < 6000; ++i) {
    const std::string name = "IMG_" + std::to_string(10000 + i) + ".JPG";
    WriteText(big / name, "");
    expected.push_back(name);
  }
  ListingPump pump;
  pump.atFirst = [&] {
    std::unique_ptr<ReadFile> file;
    EXPECT_EQ(drive_->OpenForReading("c:\\letters\\old.txt", file), kIoOk);
    EXPECT_EQ(List("c:\\letters\\*.*", 0xED), (Names{"old~2.txt", "old.txt"}));
  };
  EXPECT_EQ(List("c:\\camera\\*.*", 0xED), expected);
  EXPECT_EQ(pump.pumps, 0);
  EXPECT_EQ(List("c:\\camera\\*.*", 0xED, nullptr, &pump), expected);
  EXPECT_GT(pump.pumps, 1);
  const int pumpsOfTheListing = pump.pumps;
  std::unique_ptr<ReadFile> file;
  EXPECT_EQ(drive_->OpenForReading("c:\\camera\\img_15999.jpg", file), kIoOk);
  EXPECT_EQ(pump.pumps, pumpsOfTheListing);  // an open never pumps
}

// The retry is made once, and only for a failure that a look at the root
// taken moments ago may explain.
TEST(DriveRoots, AnOperationFailedOnARecentLookIsRunOnceMoreAfresh) {
  const struct {
    int firstCode;
    bool fromMemory;
    int runs;
  } cases[] = {
      {kIoOk, true, 1},          {kIoPathNotFound, false, 1}, {kIoPathNotFound, true, 2},
      {kIoNoMoreFiles, true, 2}, {kIoInvalid, true, 1},
  };
  for (const auto& c : cases) {
    int runs = 0;
    const int code = WithFreshRootOnFailure([&](DriveRoots::Check check) -> int {
      ++runs;
      if (runs > 1) {
        EXPECT_FALSE(check.recentWillDo);
        return kIoOk;
      }
      EXPECT_TRUE(check.recentWillDo);
      if (check.servedFromMemory) *check.servedFromMemory = c.fromMemory;
      return c.firstCode;
    });
    EXPECT_EQ(runs, c.runs) << c.firstCode << " " << c.fromMemory;
    EXPECT_EQ(code, c.runs == 2 ? kIoOk : c.firstCode);
  }
}

// The root is taken as seen moments ago, but what fails is asked again with
// the root looked at afresh: a drive that went away answers as gone at once.
TEST_F(FixtureDrive, ADriveRootGoneMomentsAfterItWasSeenIsGoneAtOnce) {
  std::unique_ptr<ReadFile> file;
  ASSERT_EQ(drive_->OpenForReading("c:\\letters\\old.txt", file), kIoOk);
  file.reset();
  const std::string away = root_.string() + "-away";
  ASSERT_EQ(rename(root_.c_str(), away.c_str()), 0);
  EXPECT_EQ(drive_->OpenForReading("c:\\letters\\old.txt", file), kIoPathNotFound);
  int code = -1;
  List("c:\\letters\\*.*", 63, &code);
  EXPECT_EQ(code, kIoPathNotFound);
  ASSERT_EQ(rename(away.c_str(), root_.c_str()), 0);
  EXPECT_EQ(drive_->OpenForReading("c:\\letters\\old.txt", file), kIoOk);
}

TEST_F(FixtureDrive, ReadsOnlyWhatIsAsked) {
  std::unique_ptr<ReadFile> file;
  ASSERT_EQ(drive_->OpenForReading("C:\\LETTERS\\OLD.TXT", file), kIoOk);
  std::int64_t size = 0;
  EXPECT_EQ(file->Size(size), kIoOk);
  EXPECT_EQ(size, 10);
  char bytes[32] = {};
  std::size_t got = 0;
  EXPECT_EQ(file->Seek(4), kIoOk);
  EXPECT_EQ(file->Read(bytes, 3, got), kIoOk);
  EXPECT_EQ(std::string(bytes, got), "let");
  EXPECT_EQ(file->Read(bytes, sizeof bytes, got), kIoOk);
  EXPECT_EQ(std::string(bytes, got), "ter");
  EXPECT_EQ(file->Close(), kIoOk);

  EXPECT_EQ(drive_->OpenForReading("c:\\readonly.txt", file), kIoOk);
  EXPECT_EQ(drive_->OpenForReading("c:\\letters", file), kIoAccessDenied);
  EXPECT_EQ(drive_->OpenForReading("c:\\missing.txt", file), kIoNotFound);
  EXPECT_EQ(drive_->OpenForReading("c:\\missing\\a.txt", file), kIoPathNotFound);
  EXPECT_EQ(file, nullptr);
}

TEST_F(FixtureDrive, ReadingTheStartOfAHugeSparseFileCostsNothing) {
  const std::int64_t huge = std::int64_t{6} << 30;
  {
    const int fd = open(Host("huge.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, huge), 0);
    close(fd);
  }
  std::unique_ptr<ReadFile> file;
  ASSERT_EQ(drive_->OpenForReading("c:\\huge.txt", file), kIoOk);
  std::int64_t size = 0;
  file->Size(size);
  EXPECT_EQ(size, huge);
  std::vector<char> block(30000, 'x');
  std::size_t got = 0;
  EXPECT_EQ(file->Read(block.data(), block.size(), got), kIoOk);
  EXPECT_EQ(got, block.size());
  EXPECT_EQ(file->Seek(huge - 5), kIoOk);
  EXPECT_EQ(file->Read(block.data(), block.size(), got), kIoOk);
  EXPECT_EQ(got, 5u);
}

TEST_F(FixtureDrive, APipeInAFilesPlaceIsRefusedWithoutBlocking) {
  WriteText(root_ / "swap.txt", "file for now");
  List("c:\\*.*", 63);  // the listing remembers swap.txt as a file
  fs::remove(root_ / "swap.txt");
  ASSERT_EQ(mkfifo((root_ / "swap.txt").c_str(), 0644), 0);
  std::unique_ptr<ReadFile> file;
  EXPECT_EQ(drive_->OpenForReading("c:\\swap.txt", file), kIoInvalid);  // would hang if it blocked
  EXPECT_EQ(file, nullptr);
  EXPECT_NE(drive_->OpenForReading("c:\\pipe.txt", file), kIoOk);
}

// Mounts a file system on a folder of the drive in a private mount namespace
// of a child process, so that nothing of it is seen outside the test.
TEST_F(FixtureDrive, AFolderOfAnotherFileSystemIsNotListed) {
  fs::create_directory(root_ / "mounted");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!testing::MountPrivateTmpfs((root_ / "mounted").string())) _exit(testing::kNoPrivateMount);
    PosixDriveFiles drive({{'c', root_.string()}});
    SearchRec rec;
    bool listed = false;
    for (int r = drive.FindFirst("c:\\*.*", 63, rec, nullptr); r == kIoOk; r = drive.FindNext(rec))
      listed |= rec.current.name == "mounted";
    const bool resolved = drive.HostPath("c:\\mounted").has_value();
    _exit(listed || resolved ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == testing::kNoPrivateMount) GTEST_SKIP() << "no mount namespace available";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(List("c:\\*.*", kAttrDirectory).front(), "Letters");
  EXPECT_TRUE(drive_->HostPath("c:\\mounted").has_value());  // a plain folder here
}

TEST(DosWildcard, MatchesLikeTheDirectorySearch) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "readme", true},
      {"*.*", "a.b.c", true},
      {"*", ".hidden", true},
      {"*.txt", "NOTES.TXT", true},
      {"*.txt", "notes.txt.bak", false},
      {"*.txt", "txt", false},
      {"letters*.*", "LETTERS", true},
      {"letters*.*", "letters2.old", true},
      {"letters*.*", "letter", false},
      {"notes.txt*.*", "notes.txt", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"b*.doc", "bat.doc", true},
      {"b*.doc", "ab.doc", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesDosWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(DriveDiscovery, HomeIsDriveC) {
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  PosixDriveFiles drives;
  const auto list = drives.Drives();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().letter, 'c');
  EXPECT_EQ(list.front().label, "home");
  EXPECT_EQ(fs::path(*drives.HostPath("c:\\")), fs::path(home).lexically_normal());
  for (std::size_t i = 1; i < list.size(); ++i) EXPECT_EQ(list[i].letter, 'c' + static_cast<char>(i));
}

TEST(DriveDiscovery, DataVolumesFromMountInfo) {
  const char* mountinfo =
      "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "22 28 0:21 / /proc rw - proc proc rw\n"
      "26 24 0:24 / /dev/shm rw - tmpfs tmpfs rw\n"
      "40 28 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro\n"
      "41 28 7:2 / /opt/image ro - squashfs /dev/loop2 ro\n"
      "50 28 8:17 / /media/user/USB\\040STICK rw shared:1 - vfat /dev/sdb1 rw\n"
      "51 28 0:50 / /mnt/nas rw - nfs4 server:/share rw\n"
      "52 28 8:33 / /home rw - ext4 /dev/sdc1 rw\n"
      "53 28 8:34 / /home/user/Music rw - ext4 /dev/sdc2 rw\n"
      "54 28 8:1 /etc/hosts /etc/hosts rw - ext4 /dev/vda rw\n"
      "55 28 8:49 / /run/media/user/CARD rw - exfat /dev/sdd1 rw\n"
      "56 28 8:50 / /run/user/1000/doc rw - fuse.portal portal rw\n"
      "57 28 0:50 / /srv/nas-again rw - nfs4 server:/share rw\n"
      "58 28 8:51 / /data rw - overlay overlay rw\n";
  EXPECT_EQ(DataVolumeMountPoints(mountinfo, "/home/user"),
            (std::vector<std::string>{"/home/user/Music", "/media/user/USB STICK", "/mnt/nas",
                                      "/run/media/user/CARD"}));
  EXPECT_EQ(LabelOfFolder("/media/user/USB STICK"), "USB STICK");
  EXPECT_EQ(LabelOfFolder("/mnt/averyveryverylongname/"), "averyveryve");
}

}  // namespace
}  // namespace parlivo
