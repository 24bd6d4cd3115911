// The reader's confinement, applied for real: each case is a process of its
// own that confines itself as the reader does and then tries one thing. What
// the confinement forbids must fail, and leave no trace; reading documents,
// the system's data and the served socket must still work.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "extract/confinement.h"
#include "extract/document_bytes.h"
#include "extract/extraction.h"
#include "fixtures/documents.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/reader_process.h"

namespace parlivo::extract {
namespace {

using fixtures::Scratch;

// With this flag, a null attribute and size 0, the call returns the Landlock version and creates
// no ruleset; a kernel without Landlock answers -1.
bool KernelHasLandlock() {
  return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
}

// What a confined process sees of the world: its served socket, and a
// descriptor of a file for writing opened before it was confined.
struct Inside {
  // One end of a pair whose other end stays open in the same child, so a message sent here has a
  // peer.
  int socket;
  // Negative when the open failed, so an attempt checks it before relying on it.
  int openForWriting;
};

// Runs `attempt` in a child that confined itself first; true when the child
// ran it and it held (the forbidden thing failed, the allowed one worked).
bool HoldsWhenConfined(const std::function<bool(const Inside&)>& attempt, const std::string& writable) {
  // Confinement cannot be taken off again, so it is put on in a child; the test process stays free
  // to run further cases and to look at the files afterwards.
  const pid_t child = fork();
  if (child == 0) {
    int ends[2];
    // Codes 10 and 11 mark a setup that failed. They are nonzero like the 1 of a failed attempt,
    // so a child that never reached its attempt does not count as held.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) _exit(10);
    // Opened ahead of Confine, since an attempt needs a descriptor that was already writable.
    // There is no O_TRUNC, so a byte that one child managed to write is still there after the
    // later ones.
    const int openForWriting = open(writable.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    PrepareLibraries();
    // Only seccomp is required here; Landlock may be missing, and the test that depends on it asks
    // the kernel itself.
    if (!Confine(ends[0]).seccomp) _exit(11);
    // _exit leaves without running destructors or flushing inherited buffers, so the child neither
    // cleans up the parent's scratch folder nor prints test output twice.
    _exit(attempt({ends[0], openForWriting}) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal counts as not held: a forbidden call has to come back with an error,
  // not kill the process.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ConfinementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    existing_ = scratch_.Write("existing.txt", "kept as it was");
    // Only the path is set; the file itself appears when the first child opens it with O_CREAT.
    writable_ = scratch_.path() + "/opened-before.txt";
  }

  bool Holds(const std::function<bool(const Inside&)>& attempt) {
    return HoldsWhenConfined(attempt, writable_);
  }
  // Gives an empty string also for a file that cannot be opened.
  std::string Contents(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  Scratch scratch_;
  std::string existing_;
  std::string writable_;
};

TEST_F(ConfinementTest, NothingIsWrittenCreatedOrRemoved) {
  const std::string fresh = scratch_.path() + "/fresh.txt";
  const std::string existing = existing_;
  const std::string folder = scratch_.path() + "/folder";
  // Taken before any attempt, to compare with after the chmod case.
  const auto permissions = std::filesystem::status(existing_).permissions();
  const struct {
    const char* what;
    std::function<bool(const Inside&)> attempt;
  } attempts[] = {
      {"a new file", [&](const Inside&) { return open(fresh.c_str(), O_WRONLY | O_CREAT, 0600) < 0; }},
      {"creat", [&](const Inside&) { return creat(fresh.c_str(), 0600) < 0; }},
      {"a file for writing", [&](const Inside&) { return open(existing.c_str(), O_WRONLY) < 0; }},
      {"a file for reading and writing", [&](const Inside&) { return open(existing.c_str(), O_RDWR) < 0; }},
      {"a file for appending",
       [&](const Inside&) { return open(existing.c_str(), O_RDONLY | O_APPEND) < 0; }},
      {"a file truncated by its open",
       [&](const Inside&) { return open(existing.c_str(), O_RDONLY | O_TRUNC) < 0; }},
      {"an unnamed file",
       [&](const Inside&) { return open(scratch_.path().c_str(), O_TMPFILE | O_RDWR, 0600) < 0; }},
      {"a descriptor opened for writing before",
       [&](const Inside& inside) {
         // The check on the descriptor comes first because a write to -1 fails in any process and
         // would prove nothing about the confinement.
         return inside.openForWriting >= 0 && write(inside.openForWriting, "x", 1) < 0;
       }},
      {"standard output", [&](const Inside&) { return write(STDOUT_FILENO, "x\n", 2) < 0; }},
      {"truncate", [&](const Inside&) { return truncate(existing.c_str(), 0) < 0; }},
      {"unlink", [&](const Inside&) { return unlink(existing.c_str()) < 0; }},
      {"rename", [&](const Inside&) { return rename(existing.c_str(), fresh.c_str()) < 0; }},
      {"mkdir", [&](const Inside&) { return mkdir(folder.c_str(), 0700) < 0; }},
      {"chmod", [&](const Inside&) { return chmod(existing.c_str(), 0777) < 0; }},
      {"symlink", [&](const Inside&) { return symlink(existing.c_str(), fresh.c_str()) < 0; }},
  };
  for (const auto& entry : attempts) EXPECT_TRUE(Holds(entry.attempt)) << entry.what << " was allowed";
  // The attempts report only what their calls returned; from here on the unconfined parent looks
  // for effects on the disk itself.
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(Contents(existing_), "kept as it was");
  // Empty is how O_CREAT made it; an "x" here would mean that the write to the earlier descriptor
  // went through.
  EXPECT_EQ(Contents(writable_), "");
  EXPECT_EQ(std::filesystem::status(existing_).permissions(), permissions);
}

TEST_F(ConfinementTest, NoProcessNoExecNoNetworkNoTracing) {
  const struct {
    const char* what;
    std::function<bool(const Inside&)> attempt;
  } attempts[] = {
      {"exec",
       [](const Inside&) {
         char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
         execv("/bin/true", argv);
         return true;  // still here: exec failed
       }},
      {"fork", [](const Inside&) { return fork() < 0; }},
      {"a socket of the internet", [](const Inside&) { return socket(AF_INET, SOCK_STREAM, 0) < 0; }},
      {"a socket of IPv6", [](const Inside&) { return socket(AF_INET6, SOCK_DGRAM, 0) < 0; }},
      {"a local socket", [](const Inside&) { return socket(AF_UNIX, SOCK_STREAM, 0) < 0; }},
      {"a socket pair",
       [](const Inside&) {
         int ends[2];
         // The child made its own served pair with this same call before it was confined.
         return socketpair(AF_UNIX, SOCK_STREAM, 0, ends) < 0;
       }},
      {"connecting the served socket",
       [](const Inside& inside) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         return connect(inside.socket, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0;
       }},
      {"ptrace", [](const Inside&) { return ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) < 0; }},
      {"a signal to another process", [](const Inside&) { return kill(getppid(), 0) < 0; }},
  };
  for (const auto& entry : attempts) EXPECT_TRUE(Holds(entry.attempt)) << entry.what << " was allowed";
}

TEST_F(ConfinementTest, ReadsOnlyTheSystemsFoldersWhereTheKernelHasLandlock) {
  // Seccomp sees the raw arguments of a call and cannot follow a pointer to a path, so telling one
  // folder from another takes Landlock.
  if (!KernelHasLandlock()) GTEST_SKIP() << "this kernel has no Landlock";
  const std::string existing = existing_;
  // This file is normally readable by every user, so the refusal does not come from its
  // permissions.
  EXPECT_TRUE(Holds([](const Inside&) { return open("/etc/passwd", O_RDONLY) < 0; }))
      << "/etc/passwd was read";
  EXPECT_TRUE(Holds([&](const Inside&) { return open(existing.c_str(), O_RDONLY) < 0; }))
      << existing << " was read";
  EXPECT_TRUE(Holds([](const Inside&) { return open("/", O_RDONLY | O_DIRECTORY) < 0; })) << "/ was listed";
  // The counterpart to the three refusals above: a confinement that refused every open would pass
  // those and fail here.
  EXPECT_TRUE(Holds([](const Inside&) { return open("/usr/bin/env", O_RDONLY) >= 0; }))
      << "/usr was not read";
}

TEST_F(ConfinementTest, DocumentsAreStillReadAndRepliesSent) {
  const std::string pdf = scratch_.Write(
      "owl.pdf", fixtures::WritePdf({fixtures::PageOfLines({"The owl sleeps by day."}),
                                     fixtures::TwoColumnPage({"Left column."}, {"Right column."})}));
  const std::string docx =
      scratch_.Write("owl.docx", fixtures::WriteDocx(fixtures::WordParagraph("A word file.")));
  const std::string epub =
      scratch_.Write("owl.epub", fixtures::WriteEpub({{"one.xhtml", "<p>An e-book.</p>"}}, {0}));
  // Opened by the parent, because the confined child may not open these paths. O_CLOEXEC acts on
  // exec and not on fork, so the child inherits the descriptors, and Landlock does not recheck
  // files that are already open.
  const int pdfFd = open(pdf.c_str(), O_RDONLY | O_CLOEXEC);
  const int docxFd = open(docx.c_str(), O_RDONLY | O_CLOEXEC);
  const int epubFd = open(epub.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_TRUE(Holds([&](const Inside& inside) {
    const auto textOf = [](int fd, document::Format format) {
      DocumentBytes bytes(fd);
      return ReadDocument(format, bytes.bytes(), document::kMaxTextLimit).text;
    };
    // Each line ends in a newline, a form feed stands between the pages, and the left column is
    // read before the right one.
    if (textOf(pdfFd, document::Format::kPdf) != "The owl sleeps by day.\n\fLeft column.\nRight column.\n")
      return false;
    if (textOf(docxFd, document::Format::kDocx) != "A word file.\n") return false;
    if (textOf(epubFd, document::Format::kEpub) != "An e-book.\n") return false;
    // The single byte E9 is not valid UTF-8 here, yet it comes out as é, the two bytes C3 A9.
    if (ReadDocument(document::Format::kHtml, "<p>Caf\xE9</p>", 100).text != "Caf\xC3\xA9\n") return false;
    char reply[] = "reply";
    // Five bytes are the letters alone, without the closing zero of the array.
    iovec piece{reply, 5};
    msghdr message{};
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    return sendmsg(inside.socket, &message, 0) == 5;
  }));
  close(pdfFd);
  close(docxFd);
  close(epubFd);
}

// The reader runs below the chat's priority, and cannot come back up, as
// root either; seen from outside, as the scheduler sees it.
TEST_F(ConfinementTest, TheReaderRunsBelowTheChatsPriorityForGood) {
  int release[2];
  ASSERT_EQ(pipe(release), 0);
  const int ours = getpriority(PRIO_PROCESS, 0);
  // Forked here and not through Holds, because the parent has to look at the child while it is
  // still alive.
  const pid_t child = fork();
  if (child == 0) {
    // If the child kept its copy of the write end, its read below would never see the end of the
    // pipe and would wait forever.
    close(release[1]);
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) _exit(10);
    PrepareLibraries();
    if (!Confine(ends[0]).seccomp) _exit(11);
    char none = 0;
    // Nothing is ever written to the pipe: the read returns 0 once the parent closes its end, and
    // only a negative result is a failure.
    if (read(release[0], &none, 1) < 0) _exit(12);  // held here while the test looks at it
    // Here success is the bad outcome: 13 says the old priority was restored, 0 that the attempt
    // was refused.
    _exit(setpriority(PRIO_PROCESS, 0, ours) == 0 ? 13 : 0);
  }
  close(release[0]);
  // Looked at until it is confined, a moment at most.
  const int wanted = std::min(ours + 10, 19);
  // A higher nice value means a lower priority, and 19 is the highest: from 0 the child should
  // reach 10, from 15 it stops at 19.
  int theirs = ours;
  // Counts milliseconds in steps of 5, so it looks at most 400 times.
  for (int waited = 0; theirs != wanted && waited < 2000; waited += 5) {
    usleep(5000);
    // -1 is a valid nice value, so only errno, cleared beforehand, tells an error from a result.
    errno = 0;
    theirs = getpriority(PRIO_PROCESS, static_cast<id_t>(child));
    if (errno != 0) break;
  }
  // Lets the child go on to its last step. It has to come before waitpid, or parent and child
  // would wait for each other.
  close(release[1]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(theirs, wanted);
  ASSERT_TRUE(WIFEXITED(status));
  // Checked apart from the other codes to give its own message; the next line also catches the
  // setup failures 10 to 12.
  EXPECT_NE(WEXITSTATUS(status), 13) << "the reader raised its priority again";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Left out under the address and thread sanitizers, which reserve far more address space than such
// a limit leaves.
TEST_F(ConfinementTest, MemoryBeyondTheAddressSpaceLimitIsRefused) {
  EXPECT_TRUE(Holds([](const Inside&) {
    void* small = std::malloc(64 << 20);
    // 1.5 GiB, never touched: the limit counts reserved addresses, not used pages, so the request
    // itself must fail. The 64 MiB before it shows that ordinary requests still succeed.
    void* huge = std::malloc(std::size_t{1536} << 20);
    const bool held = small != nullptr && huge == nullptr;
    std::free(small);
    std::free(huge);
    return held;
  }));
}
#endif

}  // namespace
}  // namespace parlivo::extract
