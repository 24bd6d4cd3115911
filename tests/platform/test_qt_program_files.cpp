/*
 * Checks how QtProgramFiles reads, replaces and deletes index.dat in a temporary folder, and which
 * codes it gives. The fixture's Read and Replace wrap the calls under test. A save must either
 * succeed completely or leave the old file readable, which is tried with a missing folder, a
 * folder without write permission and a full disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt_program_files.h"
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
    // Starts with two stray bytes, so a test that expects an empty result also proves that a
    // failed read clears the buffer.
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
  // Refers into temp_, which must therefore be declared first.
  const fs::path& folder_ = temp_.Path();
  std::string index_;
  QtProgramFiles files_;
};

TEST_F(ProgramFolder, CurrentDirectoryAndSeparator) {
  EXPECT_EQ(files_.Separator(), '/');
  EXPECT_EQ(fs::path(files_.CurrentDirectory()), fs::current_path());
}

TEST_F(ProgramFolder, ReplacesAndReadsBackUpToTheLimit) {
  EXPECT_EQ(Replace(index_, "first"), kIoOk);
  EXPECT_EQ(Replace(index_, "second index"), kIoOk);
  EXPECT_EQ(Read(index_), BytesOf("second index"));
  // A file longer than the limit is cut to it, not refused: "second index" gives its first 6
  // bytes.
  EXPECT_EQ(Read(index_, 6), BytesOf("second"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()),
            1);  // nothing left aside
}

TEST_F(ProgramFolder, AReadOnlyIndexStillReads) {
  ASSERT_EQ(Replace(index_, "kept"), kIoOk);
  chmod(index_.c_str(), 0444);
  // A value that is not kIoOk, so the check below shows that the code was really set.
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
  // Root may write regardless of the folder's mode, so this step makes sense only for other users.
  // The mode is put back afterwards because the child below creates a folder here.
  if (geteuid() != 0) {
    chmod(folder_.c_str(), 0555);
    EXPECT_NE(Replace(index_, "new"), kIoOk);
    EXPECT_EQ(Read(index_), BytesOf("old"));
    chmod(folder_.c_str(), 0755);
  }
  // A full disk: a small file system in a private mount namespace of a child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves only through _exit, so it neither runs the remaining tests nor destroys its
  // copy of the fixture, which shares the temporary folder with the parent. Its exit code names
  // the step that went wrong: 2 for the first save, 3 for a big save that succeeded, 4 for old
  // contents lost.
  if (child == 0) {
    const fs::path small = folder_ / "small";
    fs::create_directory(small);
    if (!testing::MountPrivateTmpfs(small.string(), "size=64k")) _exit(testing::kNoPrivateMount);
    QtProgramFiles files;
    const std::string path = (small / "index.dat").string();
    // The file system holds 65536 bytes: 1000 fit, 200000 cannot.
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
  // Without the right to mount there is no full disk to test, which counts as skipped, not failed.
  if (WEXITSTATUS(status) == testing::kNoPrivateMount) GTEST_SKIP() << "no mount namespace available";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ProgramFolder, DeletingAMissingFileIsNoError) {
  EXPECT_EQ(files_.DeleteFile(index_), kIoOk);
  ASSERT_EQ(Replace(index_, "x"), kIoOk);
  EXPECT_EQ(files_.DeleteFile(index_), kIoOk);
  EXPECT_FALSE(fs::exists(index_));
}

}  // namespace
}  // namespace parlivo
