// Parts of a drive that hold a reader of the read-ahead, ahead of the walk,
// for a long while or for good: a mount whose server never answers, and a
// folder of many links, each of which its listing must look at. End Chat
// takes effect at once, the drive layer's end does not wait either, and
// nothing of the drive stays open but what the reader's call holds, which
// the reader closes when that call returns.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "hostile/hostile_round.h"
#include "hostile/racing_drive.h"
#include "platform/bounded_child.h"
#include "platform/posix_drive_files.h"
#include "platform/private_mount.h"
#include "shell/ascii_case.h"
#include "support/fakes.h"
#include "support/open_descriptors.h"

namespace parlivo::testing {
namespace {

using std::chrono::seconds;

// The host paths of the files and folders this process has open, in all its tables.
std::multiset<std::string> OpenPaths() {
  const std::vector<std::string> targets = OpenDescriptorTargets();
  return std::multiset<std::string>(targets.begin(), targets.end());
}

std::multiset<std::string> OpenedSince(const std::multiset<std::string>& before) {
  std::multiset<std::string> now = OpenPaths();
  for (const std::string& path : before)
    if (const auto found = now.find(path); found != now.end()) now.erase(found);
  std::erase_if(now, [](const std::string& path) { return path.starts_with("/proc/"); });  // the look itself
  return now;
}

// Whether nothing but `path` is among `open`.
bool OnlyOpen(const std::multiset<std::string>& open, const std::string& path) {
  return std::all_of(open.begin(), open.end(), [&](const std::string& p) { return p == path; });
}

// Whether some thread of this process is inside a status call now.
bool SomeThreadInAStatusCall() {
  std::error_code ignored;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
    std::ifstream call(task.path() / "syscall");
    long number = -1;
    if (call >> number && (number == SYS_newfstatat || number == SYS_statx)) return true;
  }
  return false;
}

template <typename Condition>
bool WaitFor(Condition condition, seconds bound) {
  for (const auto until = std::chrono::steady_clock::now() + bound; !condition();) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A drive with the hostile part in zzz, which sorts after a, where the walk is
// when the user ends the chat: the first pump after the walk opened a file of
// c:\a runs `beforeEndChat` and then ends the chat.
class EndChatInA {
 public:
  explicit EndChatInA(const HostTree& tree) : posix_({{'c', tree.Root()}}), drive_(posix_) {
    chat_.state.host.drives = &drive_;
    chat_.state.host.random = &random_;
    chat_.EndDelaysAtOnce();
  }
  // Runs the round; one that has not ended within `bound` seconds ends the
  // test program, saying so.
  void Round(const std::function<void()>& beforeEndChat, const std::string& what, unsigned bound) {
    chat_.pump.onPump = [this, beforeEndChat] {
      if (ended_ || drive_.opens.empty() || !InA(drive_.opens.back().path)) return;
      ended_ = true;
      beforeEndChat();
      chat_.state.StopChat = true;  // End Chat
    };
    RunGuardedRound(chat_.state, what, bound);
  }
  bool EndedInA() const { return ended_; }

 private:
  static bool InA(const std::string& path) {
    return path.size() > 5 && EqualCaseBlind(path.substr(0, 5), "c:\\a\\");
  }
  PosixDriveFiles posix_;
  RacingDrive drive_;
  TestChat chat_;
  GoAheadRandom random_;
  bool ended_ = false;
};

void FilesInA(const HostTree& tree) {
  tree.Folder("!first");  // the root's first entry, which the walk never examines
  for (int f = 0; f < 200; ++f) tree.File("a/note" + std::to_string(f) + ".txt", "Nothing to see.\r\n");
}

// Runs `checks` in a child bounded at `bound`, over `tree` with zzz/mnt a
// mount that never answers; skipped where none can be mounted.
void WithAMountThatNeverAnswers(const HostTree& tree, const std::function<void(ChildChecks&)>& checks,
                                seconds bound) {
  const ChildReport report = RunBoundedChild(
      [&] {
        if (MountNeverAnswering(tree.Host("zzz/mnt")) < 0)
          return ChildReport{
              ChildReport::Kind::kSkipped,
              "cannot mount a file system that never answers here (no /dev/fuse or no mount namespace)"};
        ChildChecks childChecks;
        checks(childChecks);
        return childChecks.Report();
      },
      bound);
  if (report.kind == ChildReport::Kind::kSkipped) GTEST_SKIP() << report.text;
  EXPECT_EQ(report.kind, ChildReport::Kind::kPassed) << report.text;
}

TEST(HostileStuckDrive, EndChatAndTheDrivesEndNeverWaitForAReaderInAMountThatNeverAnswers) {
  HostTree tree;
  ASSERT_FALSE(tree.Root().empty());
  FilesInA(tree);
  tree.Folder("zzz/mnt");
  const std::string zzz = std::filesystem::canonical(tree.Host("zzz")).string();
  WithAMountThatNeverAnswers(
      tree,
      [&](ChildChecks& checks) {
        const std::multiset<std::string> before = OpenPaths();
        {
          EndChatInA chat(tree);
          bool stuck = false;
          // Within the bound the program ends, saying that the round hung.
          chat.Round([&] { stuck = WaitFor(SomeThreadInAStatusCall, seconds(10)); },
                     "a drive with a mount that never answers", 20);
          checks.Check(chat.EndedInA(), "the chat did not end in c:\\a");
          checks.Check(stuck, "no reader went into the mount that never answers");
          // All that stays open is the folder the stuck reader lists, once
          // the readers busy elsewhere have come back from their calls.
          WaitFor([&] { return OnlyOpen(OpenedSince(before), zzz); }, seconds(5));
          for (const std::string& path : OpenedSince(before))
            checks.Check(path == zzz, "left open after End Chat: " + path);
        }  // the drive layer's end, as when the window closes
      },
      seconds(40));
}

// The same drive, where the walk itself comes to zzz after the files of a,
// while a reader is stuck listing it: the user ends the chat while the
// walk's listing of zzz serves the window.
class EndChatAtZzz {
 public:
  explicit EndChatAtZzz(const HostTree& tree) : posix_({{'c', tree.Root()}}), drive_(posix_) {
    chat_.state.host.drives = &drive_;
    chat_.state.host.random = &random_;
    chat_.EndDelaysAtOnce();
  }
  // Runs a round, and says whether the chat was ended while the walk waited
  // at zzz; one that has not ended within `bound` seconds ends the test
  // program, saying so.
  bool Round(const std::string& what, unsigned bound) {
    bool ended = false;
    chat_.pump.onPump = [&] {
      if (ended || !EqualCaseBlind(drive_.listing, "c:\\zzz\\*.*") || !SomeThreadInAStatusCall()) return;
      ended = true;
      chat_.state.StopChat = true;  // End Chat
    };
    RunGuardedRound(chat_.state, what, bound);
    chat_.pump.onPump = nullptr;
    return ended;
  }

 private:
  PosixDriveFiles posix_;
  RacingDrive drive_;
  TestChat chat_;
  GoAheadRandom random_;
};

// A round that comes to the folder ends with End Chat; the rounds that come
// to it again while the reader is still in its listing wait for it too,
// serving the window, rather than listing it on the window's thread, and
// send no other reader in after it: there are more rounds than readers.
TEST(HostileStuckDrive, EndChatEndsARoundThatWaitsAtAMountThatNeverAnswers) {
  HostTree tree;
  ASSERT_FALSE(tree.Root().empty());
  FilesInA(tree);
  tree.Folder("zzz/mnt");
  WithAMountThatNeverAnswers(
      tree,
      [&](ChildChecks& checks) {
        EndChatAtZzz chat(tree);
        const AheadReaders::Limits limits;
        const unsigned rounds = std::max(limits.readers, limits.diskReaders) + 2;
        for (unsigned round = 1; round <= rounds; ++round)
          checks.Check(
              chat.Round("a walk that comes to a mount that never answers, round " + std::to_string(round),
                         20),
              "round " + std::to_string(round) + " did not wait at zzz with a reader stuck in it");
      },
      seconds(60));
}

TEST(HostileStuckDrive, EndChatNeverWaitsForAReaderListingAFolderOfManyLinks) {
  HostTree tree;
  ASSERT_FALSE(tree.Root().empty());
  FilesInA(tree);
  tree.File("zzz/target.dat", "x");
  for (int i = 0; i < 50000; ++i) {
    const std::string link = tree.Host("zzz/l" + std::to_string(100000 + i) + ".lnk");
    ASSERT_EQ(symlink("target.dat", link.c_str()), 0);
  }
  const std::string zzz = std::filesystem::canonical(tree.Host("zzz")).string();
  const std::multiset<std::string> before = OpenPaths();
  EndChatInA chat(tree);
  bool listing = false;
  chat.Round([&] { listing = WaitFor([&] { return OpenedSince(before).count(zzz) > 0; }, seconds(10)); },
             "a drive with a folder of many links", 60);
  ASSERT_TRUE(chat.EndedInA());
  ASSERT_TRUE(listing) << "no reader listed the folder of many links";
  EXPECT_EQ(OpenedSince(before).count(zzz), 1u) << "End Chat waited for the reader listing the folder";
  // Readers busy elsewhere close what they held as their calls come back.
  EXPECT_TRUE(WaitFor([&] { return OnlyOpen(OpenedSince(before), zzz); }, seconds(5)))
      << "End Chat left more open than the folder being listed";
  EXPECT_TRUE(WaitFor([&] { return OpenedSince(before).empty(); }, seconds(30)))
      << "the reader did not close the folder once its listing was done";
}

}  // namespace
}  // namespace parlivo::testing
