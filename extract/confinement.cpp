#include "extract/confinement.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>

namespace parlivo::extract {

namespace {

// Address space: the largest document mapped (256 MB) and what its library
// builds of it. The sanitizers' shadow memory needs terabytes of address
// space reserved, so their builds go without this one limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr rlim_t kAddressSpace = RLIM_INFINITY;
#else
constexpr rlim_t kAddressSpace = 1024ull << 20;
#endif
constexpr rlim_t kDescriptors = 32;
constexpr rlim_t kSecondsPerDocument = 10;  // twice the drive layer's deadline
// As many readers as processors read at once, beside the chat's window: at
// this lower priority the window's thread runs first whenever it wakes (at
// the chat's own, a wait of 2 ms for a document once took 11 ms to come back).
constexpr int kNiceness = 10;  // steps below the chat

void Limit(int resource, rlim_t value) {
  struct rlimit limit {};
  if (getrlimit(resource, &limit) != 0) return;
  if (limit.rlim_max != RLIM_INFINITY && value > limit.rlim_max) value = limit.rlim_max;
  limit.rlim_cur = value;
  limit.rlim_max = value;
  setrlimit(resource, &limit);
}

// --- Landlock: reads only below these folders, no write anywhere.

// What the libraries read once confined: shared libraries and iconv's
// modules (/usr, /lib*), poppler's CMaps and encodings (/usr/share/poppler),
// fonts and their configuration and caches.
constexpr const char* kReadableFolders[] = {"/usr",   "/lib",       "/lib64",
                                            "/lib32", "/etc/fonts", "/var/cache/fontconfig"};

// Rights added by later versions of Landlock (the kernel's headers may be older).
constexpr std::uint64_t kRefer = 1ull << 13;     // version 2
constexpr std::uint64_t kTruncate = 1ull << 14;  // version 3
constexpr std::uint64_t kIoctlDev = 1ull << 15;  // version 5

bool ApplyLandlock() {
  const long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (version < 1) return false;             // no Landlock in this kernel, or it is off
  std::uint64_t handled = (1ull << 13) - 1;  // every right of version 1
  if (version >= 2) handled |= kRefer;
  if (version >= 3) handled |= kTruncate;
  if (version >= 5) handled |= kIoctlDev;
  struct landlock_ruleset_attr ruleset {};
  ruleset.handled_access_fs = handled;
  const int rules = static_cast<int>(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
  if (rules < 0) return false;
  for (const char* folder : kReadableFolders) {
    const int fd = open(folder, O_PATH | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0) continue;  // a folder this system does not have
    struct landlock_path_beneath_attr beneath {};
    beneath.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
    beneath.parent_fd = fd;
    syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0);
    close(fd);
  }
  const bool applied = syscall(SYS_landlock_restrict_self, rules, 0) == 0;
  close(rules);
  return applied;
}

// --- The system-call filter: what is not listed fails with EPERM, so that a
// library probing for something it may not have goes on without it.

bool ApplySeccomp(int socketFd) {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (filter == nullptr) return false;
  int failures = 0;
  auto allow = [&](int call) { failures += seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) != 0; };
  // Reading, finding and mapping what is already open or may be read.
  for (int call : {SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(lseek), SCMP_SYS(close),
                   SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(stat), SCMP_SYS(lstat),
                   SCMP_SYS(fstatfs), SCMP_SYS(getdents64), SCMP_SYS(readlink), SCMP_SYS(readlinkat),
                   SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2), SCMP_SYS(fcntl)}) {
    allow(call);
  }
  // Memory, time, signals to itself, and the process's own end.
  for (int call :
       {SCMP_SYS(mmap),           SCMP_SYS(munmap),       SCMP_SYS(mremap),      SCMP_SYS(mprotect),
        SCMP_SYS(madvise),        SCMP_SYS(brk),          SCMP_SYS(futex),       SCMP_SYS(getrandom),
        SCMP_SYS(clock_gettime),  SCMP_SYS(gettimeofday), SCMP_SYS(nanosleep),   SCMP_SYS(clock_nanosleep),
        SCMP_SYS(sched_yield),    SCMP_SYS(getrusage),    SCMP_SYS(getrlimit),   SCMP_SYS(setrlimit),
        SCMP_SYS(prlimit64),      SCMP_SYS(getpid),       SCMP_SYS(gettid),      SCMP_SYS(getuid),
        SCMP_SYS(geteuid),        SCMP_SYS(getgid),       SCMP_SYS(getegid),     SCMP_SYS(rt_sigaction),
        SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack), SCMP_SYS(exit),
        SCMP_SYS(exit_group)}) {
    allow(call);
  }
  // A signal only to itself (abort raises one).
  failures += seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                               SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(getpid()))) != 0;
  // Opens for reading only: no write, no creation, no truncation, no
  // appending, no unnamed file (O_TMPFILE's own bit: its other is O_DIRECTORY).
  constexpr scmp_datum_t kWriting =
      O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | (__O_TMPFILE & ~O_DIRECTORY);
  failures += seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                               SCMP_A2(SCMP_CMP_MASKED_EQ, kWriting, 0)) != 0;
  failures += seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(open), 1,
                               SCMP_A1(SCMP_CMP_MASKED_EQ, kWriting, 0)) != 0;
  // The requests and replies, over the one socket; reports to standard error.
  const auto socket = static_cast<scmp_datum_t>(socketFd);
  for (int call : {SCMP_SYS(recvmsg), SCMP_SYS(sendmsg)}) {
    failures += seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, socket)) != 0;
  }
  for (int call : {SCMP_SYS(write), SCMP_SYS(writev)}) {
    failures += seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, STDERR_FILENO)) != 0;
  }
  const bool loaded = failures == 0 && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return loaded;
}

}  // namespace

Confined Confine(int socketFd) {
  Confined confined;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return confined;
  Limit(RLIMIT_AS, kAddressSpace);
  Limit(RLIMIT_CORE, 0);
  Limit(RLIMIT_FSIZE, 0);
  Limit(RLIMIT_NOFILE, kDescriptors);
  [[maybe_unused]] const int niceness = nice(kNiceness);  // 19 at most, where a reader already there stays
  confined.landlock = ApplyLandlock();
  confined.seccomp = ApplySeccomp(socketFd);
  return confined;
}

void LimitProcessorTimeForNextDocument() {
  struct rusage usage {};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return;
  const rlim_t used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
  struct rlimit limit {};
  if (getrlimit(RLIMIT_CPU, &limit) != 0) return;
  limit.rlim_cur = used + 1 + kSecondsPerDocument;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_CPU, &limit);
}

}  // namespace parlivo::extract
