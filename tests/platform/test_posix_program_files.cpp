#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix_program_files.h"
#include "platform_test_support.h"
#include "private_mount.h"

namespace parlivo {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

class ProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.empty());
    index_ = (folder_ / "index.dat").string();
  }
  Bytes Read(const std::string& path, std::size_t limit = 63000, int* code = nullptr) {
    Bytes bytes{9, 9};
    const int result = files_.ReadFileBytes(path, limit, bytes);
    if (code) *code = result;
    return bytes;
  }
  int Replace(const std::string& path, std::string_view text) {
    return files_.ReplaceFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

  testing::TempFolder temp_;
  const fs::path& folder_ = temp_.Path();
  std::string index_;
  PosixProgramFiles files_;
};

TEST_F(ProgramFolder, CurrentDirectoryAndSeparator) {
  EXPECT_EQ(files_.Separator(), '/');
  EXPECT_EQ(fs::path(files_.CurrentDirectory()), fs::current_path());
}

// The folder's name is taken byte for byte, also where it is no valid UTF-8,
// so that index.dat is read and saved in the folder the program started in.
TEST_F(ProgramFolder, CurrentDirectoryIsTheFoldersOwnBytes) {
  const fs::path before = fs::current_path();
  const std::string odd = (folder_ / "d\xffx\xc3(").string();
  ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
  ASSERT_EQ(chdir(odd.c_str()), 0);
  const std::string current = files_.CurrentDirectory();
  const std::string index = current + files_.Separator() + "index.dat";
  const int saved = Replace(index, "kept");
  fs::current_path(before);
  EXPECT_EQ(current, odd);
  EXPECT_EQ(saved, kIoOk);
  EXPECT_EQ(Read(odd + "/index.dat"), BytesOf("kept"));
}

TEST_F(ProgramFolder, ReplacesAndReadsBackUpToTheLimit) {
  EXPECT_EQ(Replace(index_, "first"), kIoOk);
  EXPECT_EQ(Replace(index_, "second index"), kIoOk);
  EXPECT_EQ(Read(index_), BytesOf("second index"));
  EXPECT_EQ(Read(index_, 6), BytesOf("second"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()),
            1);  // nothing left aside
}

TEST_F(ProgramFolder, AReadOnlyIndexStillReads) {
  ASSERT_EQ(Replace(index_, "kept"), kIoOk);
  chmod(index_.c_str(), 0444);
  int code = -1;
  EXPECT_EQ(Read(index_, 63000, &code), BytesOf("kept"));
  EXPECT_EQ(code, kIoOk);
}

TEST_F(ProgramFolder, MissingAndNonPlainFilesGiveCodes) {
  int code = 0;
  EXPECT_TRUE(Read(index_, 63000, &code).empty());
  EXPECT_EQ(code, kIoNotFound);
  ASSERT_EQ(mkfifo(index_.c_str(), 0644), 0);
  EXPECT_TRUE(Read(index_, 63000, &code).empty());  // would hang on a blocking open
  EXPECT_EQ(code, kIoInvalid);
}

TEST_F(ProgramFolder, AFailedSaveLeavesTheOldFile) {
  EXPECT_NE(Replace((folder_ / "missing" / "index.dat").string(), "x"), kIoOk);
  ASSERT_EQ(Replace(index_, "old"), kIoOk);
  // A full disk: a small file system in a private mount namespace of a child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const fs::path small = folder_ / "small";
    fs::create_directory(small);
    if (!testing::MountPrivateTmpfs(small.string(), "size=64k")) _exit(testing::kNoPrivateMount);
    PosixProgramFiles files;
    const std::string path = (small / "index.dat").string();
    const std::string old(1000, 'o'), big(200000, 'n');
    if (files.ReplaceFile(path, reinterpret_cast<const std::uint8_t*>(old.data()), old.size()) != kIoOk)
      _exit(2);
    if (files.ReplaceFile(path, reinterpret_cast<const std::uint8_t*>(big.data()), big.size()) == kIoOk)
      _exit(3);
    Bytes back;
    if (files.ReadFileBytes(path, 63000, back) != kIoOk || back != Bytes(old.begin(), old.end())) _exit(4);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == testing::kNoPrivateMount) GTEST_SKIP() << "no mount namespace available";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Read-only is the mode's word, for root too (who could write the file all the same).
TEST_F(ProgramFolder, AReadOnlyFileIsNeitherReplacedNorDeleted) {
  for (const mode_t mode : {0444, 0400, 0555, 0044, 0000}) {
    SCOPED_TRACE(std::to_string(mode));
    fs::remove(index_);
    ASSERT_EQ(Replace(index_, "kept"), kIoOk);
    ASSERT_EQ(chmod(index_.c_str(), mode), 0);
    EXPECT_FALSE(files_.MayReplace(index_));
    EXPECT_NE(Replace(index_, "new"), kIoOk);
    EXPECT_NE(files_.DeleteFile(index_), kIoOk);
    chmod(index_.c_str(), 0600);  // so that the test may read it as any user
    EXPECT_EQ(Read(index_), BytesOf("kept"));
    chmod(index_.c_str(), mode);
    EXPECT_EQ(ModeOf(index_), mode);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  }
}

TEST_F(ProgramFolder, AReplacedFileKeepsItsMode) {
  EXPECT_TRUE(files_.MayReplace(index_)) << "a missing file may be created";
  for (const mode_t mode : {0600, 0640, 0664, 0604, 0200}) {
    SCOPED_TRACE(std::to_string(mode));
    ASSERT_EQ(Replace(index_, "old"), kIoOk);
    ASSERT_EQ(chmod(index_.c_str(), mode), 0);
    EXPECT_TRUE(files_.MayReplace(index_));
    EXPECT_EQ(Replace(index_, "new"), kIoOk);
    EXPECT_EQ(ModeOf(index_), mode);
    EXPECT_EQ(Read(index_), BytesOf("new"));
  }
}

// A link in index.dat's place: the file it points to (through a chain of
// links, relative or absolute) is replaced beside itself or deleted, and the
// link stays. What no plain file stands behind is left alone.
TEST_F(ProgramFolder, ALinkIsFollowedToTheFileItNames) {
  const fs::path elsewhere = folder_ / "elsewhere";
  fs::create_directory(elsewhere);
  const fs::path real = elsewhere / "real.dat";
  struct Case {
    const char* name;
    std::vector<std::pair<fs::path, fs::path>> links;  // each link and what it holds
  } cases[] = {
      {"relative", {{index_, "elsewhere/real.dat"}}},
      {"absolute", {{index_, real}}},
      {"chain", {{index_, "middle"}, {folder_ / "middle", "elsewhere/../elsewhere/real.dat"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [link, target] : c.links) fs::create_symlink(target, link);
    EXPECT_TRUE(files_.MayReplace(index_)) << "a missing target may be created";
    ASSERT_EQ(Replace(index_, "first"), kIoOk);
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(Replace(index_, "second"), kIoOk);
    for (const auto& [link, target] : c.links) {
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(fs::read_symlink(link), target);
    }
    EXPECT_EQ(Read(real.string()), BytesOf("second"));
    EXPECT_EQ(ModeOf(real.string()), 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
    EXPECT_EQ(files_.DeleteFile(index_), kIoOk);
    EXPECT_FALSE(fs::exists(real));
    EXPECT_TRUE(fs::is_symlink(index_));
    for (const auto& [link, target] : c.links) fs::remove(link);
  }

  ASSERT_EQ(Replace(real.string(), "kept"), kIoOk);
  ASSERT_EQ(chmod(real.c_str(), 0444), 0);
  fs::create_directory(folder_ / "folder");
  ASSERT_EQ(mkfifo((folder_ / "pipe").c_str(), 0644), 0);
  for (const auto& [name, target] :
       std::vector<std::pair<const char*, fs::path>>{{"to a read-only file", real},
                                                     {"to a folder", "folder"},
                                                     {"to a pipe", "pipe"},
                                                     {"loop", "index.dat"}}) {
    SCOPED_TRACE(name);
    fs::create_symlink(target, index_);
    EXPECT_FALSE(files_.MayReplace(index_));
    EXPECT_NE(Replace(index_, "new"), kIoOk);
    EXPECT_NE(files_.DeleteFile(index_), kIoOk);
    EXPECT_TRUE(fs::is_symlink(index_));
    fs::remove(index_);
  }
  chmod(real.c_str(), 0644);
  EXPECT_EQ(Read(real.string()), BytesOf("kept"));
  EXPECT_TRUE(fs::is_directory(folder_ / "folder"));
  EXPECT_TRUE(fs::is_fifo(folder_ / "pipe"));
}

constexpr int kCannotDropPrivileges = 77;

// Runs `steps` in a child that has become "nobody" (root may write anything,
// so what an ordinary user meets is seen only so); gives the child's exit
// code: 0 when every step did as expected, else the number of the step that
// did not, or kCannotDropPrivileges.
int AsNobody(const std::function<int()>& steps) {
  constexpr uid_t kNobody = 65534;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0 || geteuid() == 0)
      _exit(kCannotDropPrivileges);
    _exit(steps());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A file of another user that this one may not read stays as it is, also in
// a folder where this user may create and rename files.
TEST_F(ProgramFolder, AFileThisUserCannotReadIsNeitherReplacedNorDeleted) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
  ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
  for (const mode_t mode : {0600, 0622}) {  // 0622: others may write it, not read it
    SCOPED_TRACE(std::to_string(mode));
    ASSERT_EQ(Replace(index_, "root's"), kIoOk);
    ASSERT_EQ(chmod(index_.c_str(), mode), 0);
    const int failed = AsNobody([&] {
      PosixProgramFiles files;
      Bytes bytes;
      if (files.ReadFileBytes(index_, 63000, bytes) != kIoAccessDenied) return 2;
      if (files.MayReplace(index_)) return 3;
      const std::uint8_t text[] = {'x'};
      if (files.ReplaceFile(index_, text, 1) == kIoOk) return 4;
      if (files.DeleteFile(index_) == kIoOk) return 5;
      return 0;
    });
    if (failed == kCannotDropPrivileges) GTEST_SKIP() << "cannot become nobody";
    EXPECT_EQ(failed, 0) << "the step that failed, as nobody";
    EXPECT_EQ(Read(index_), BytesOf("root's"));
    EXPECT_EQ(ModeOf(index_), mode);
    struct stat info {};
    ASSERT_EQ(stat(index_.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    fs::remove(index_);
  }
}

// An index.dat that this user may write, in a folder where nothing may be
// created or deleted: the save writes the file in place and Jettison empties
// it, so neither a new entry nor a jettisoned one is lost at the next start.
TEST_F(ProgramFolder, AWritableFileInAFolderThatIsNotIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a folder this user may not write";
  ASSERT_EQ(Replace(index_, "old index"), kIoOk);
  ASSERT_EQ(chmod(index_.c_str(), 0666), 0);
  ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
  const int failed = AsNobody([&] {
    PosixProgramFiles files;
    if (!files.MayReplace(index_)) return 2;
    const std::string saved = "saved";
    if (files.ReplaceFile(index_, reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size()) != kIoOk)
      return 3;
    Bytes back;
    if (files.ReadFileBytes(index_, 63000, back) != kIoOk || back != Bytes(saved.begin(), saved.end()))
      return 4;
    if (files.DeleteFile(index_) != kIoOk) return 5;
    if (files.ReadFileBytes(index_, 63000, back) != kIoOk || !back.empty()) return 6;
    return 0;
  });
  chmod(folder_.c_str(), 0755);
  if (failed == kCannotDropPrivileges) GTEST_SKIP() << "cannot become nobody";
  EXPECT_EQ(failed, 0) << "the step that failed, as nobody";
  EXPECT_EQ(ModeOf(index_), 0666u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ProgramFolder, DeletingAMissingFileIsNoError) {
  EXPECT_EQ(files_.DeleteFile(index_), kIoOk);
  ASSERT_EQ(Replace(index_, "x"), kIoOk);
  EXPECT_EQ(files_.DeleteFile(index_), kIoOk);
  EXPECT_FALSE(fs::exists(index_));
}

}  // namespace
}  // namespace parlivo
