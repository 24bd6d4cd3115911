#include "platform/posix_document_readers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace parlivo {
namespace {

using Clock = std::chrono::steady_clock;

// While a document is awaited with a pump, the socket is looked at for at
// most this long between two pumps; without one (a reader of the
// read-ahead), for at most the longer time between two looks at whether the
// wait gives up, so that a reading the walk has left ends within a moment.
constexpr int kPumpSliceMs = 2;
constexpr int kQuietSliceMs = 10;
// How often the reader's memory is looked at.
constexpr auto kMemoryLookEvery = std::chrono::milliseconds(25);
// How long a reader that closed its socket has to end before it is killed.
constexpr auto kEndingTime = std::chrono::milliseconds(50);
// How long no reader is started after one failed to start or refused to work.
constexpr auto kPauseAfterRefusal = std::chrono::seconds(5);
// How long the end of the readers waits for the killed ones to be reaped.
constexpr auto kReapTime = std::chrono::milliseconds(50);
// How many readers the walk's own readings may start beyond the bound.
constexpr int kWalkBeyondBound = 2;

// The memory the process holds, in bytes; 0 when it cannot be told.
std::size_t ResidentBytes(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/statm";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::array<char, 128> line{};
  const ssize_t n = read(fd, line.data(), line.size() - 1);
  close(fd);
  if (n <= 0) return 0;
  // "size resident shared ...", in pages.
  char* end = nullptr;
  std::strtoull(line.data(), &end, 10);
  const unsigned long long pages = std::strtoull(end, nullptr, 10);
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

bool IsProgram(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

void CloseReceivedDescriptors(msghdr& message) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      if (fd >= 0) close(fd);
    }
  }
}

}  // namespace

int DefaultDocumentReaders() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors > 1 ? static_cast<int>(processors) - 1 : 1;
}

std::string LocateDocumentReader() {
  std::array<char, 4096> self{};
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return {};
  std::string folder(self.data(), static_cast<std::size_t>(n));
  folder.erase(folder.rfind('/') + 1);
  for (const char* below : {"../libexec/parlivo/parlivo-extract", "libexec/parlivo/parlivo-extract"}) {
    const std::string path = folder + below;
    if (IsProgram(path)) return path;
  }
  return {};
}

DocumentReaders::DocumentReaders(Limits limits) : limits_(std::move(limits)) {}

DocumentReaders::~DocumentReaders() { End(); }

DocumentReaders::Result DocumentReaders::Read(int fd, document::Format format, const ReadWait& wait,
                                              std::string& text, For reading) {
  text.clear();
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = generation_;
  }
  if (wait.GivesUp()) return Result::kGivenUp;
  std::unique_ptr<Reader> reader;
  // An idle reader may have ended since its last document: the next one takes it.
  for (int attempt = 0; attempt < 3 && !reader; ++attempt) {
    bool givenUp = false;
    reader = Take(reading, generation, givenUp);
    if (givenUp) return Result::kGivenUp;
    if (!reader) return Result::kNoReader;
    if (!Send(*reader, fd, format)) EndReader(std::move(reader));
  }
  if (!reader) return Result::kNoReader;
  pid_t pid = -1;
  {
    std::lock_guard lock(mutex_);
    ++counts_.asked;
    counts_.mostAtOnce = std::max<long>(counts_.mostAtOnce, ++reading_);
    pid = reader->pid;
  }
  Reply reply = Await(*reader, pid, wait, text);
  {
    std::lock_guard lock(mutex_);
    --reading_;
    if (reader->ended) reply = Reply::kGivenUp;  // End killed it meanwhile
    if (reply == Reply::kText || reply == Reply::kNoText) {
      ++counts_.finished;
      std::erase(busy_, reader.get());
      idle_.push_back(std::move(reader));
      return reply == Reply::kText ? Result::kText : Result::kNoText;
    }
    if (reply == Reply::kGivenUp || reply == Reply::kPastDeadline || reply == Reply::kOverMemory) {
      ++counts_.killed;
      if (reply == Reply::kOverMemory) ++counts_.overMemory;
      if (reply == Reply::kPastDeadline) ++counts_.pastDeadline;
    }
    if (reply == Reply::kBroken) noStartBefore_ = Clock::now() + kPauseAfterRefusal;
  }
  text.clear();
  EndReader(std::move(reader));
  switch (reply) {
    case Reply::kGivenUp:
      return Result::kGivenUp;
    case Reply::kBroken:
      return Result::kNoReader;
    default:
      return Result::kNoText;  // it crashed on the document, or ran past its bounds
  }
}

void DocumentReaders::EndIdle() {
  std::vector<std::unique_ptr<Reader>> idle;
  {
    std::lock_guard lock(mutex_);
    idle.swap(idle_);
  }
  for (auto& reader : idle) EndReader(std::move(reader));
  AwaitTheEnded();
}

void DocumentReaders::End() {
  std::vector<std::unique_ptr<Reader>> idle;
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    idle.swap(idle_);
    // The readings under way see their readers gone at once; each caller
    // closes its own socket and gives its reading up.
    for (Reader* reader : busy_) {
      reader->ended = true;
      Kill(*reader);
    }
  }
  for (auto& reader : idle) EndReader(std::move(reader));
  AwaitTheEnded();
}

void DocumentReaders::AwaitTheEnded() {
  // A killed process ends within a moment, and a start takes about a millisecond.
  const auto until = Clock::now() + kReapTime;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      ReapDying();
      if (dying_.empty() && starting_ == 0) return;
    }
    if (Clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // One that takes longer (a loaded machine, a sanitizer's build of the
  // reader) is reaped in the background, so that it does not stay a zombie
  // until the next chat; it is no longer this pool's to wait for.
  std::vector<pid_t> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(dying_);
  }
  if (!left.empty()) {
    std::thread([left = std::move(left)] {
      for (const pid_t pid : left) waitpid(pid, nullptr, 0);
    }).detach();
  }
}

DocumentReaders::Counts DocumentReaders::Totals() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

std::unique_ptr<DocumentReaders::Reader> DocumentReaders::Take(For reading, std::uint64_t generation,
                                                               bool& givenUp) {
  {
    std::lock_guard lock(mutex_);
    ReapDying();
    if (generation != generation_) {
      givenUp = true;
      return nullptr;
    }
    if (!idle_.empty()) {
      std::unique_ptr<Reader> reader = std::move(idle_.back());
      idle_.pop_back();
      busy_.push_back(reader.get());
      return reader;
    }
    const int bound = limits_.readers + (reading == For::kWalk ? kWalkBeyondBound : 0);
    if (limits_.program.empty() || live_ >= bound || Clock::now() < noStartBefore_) return nullptr;
    ++live_;
    ++starting_;
  }
  std::unique_ptr<Reader> reader = Start();
  std::lock_guard lock(mutex_);
  --starting_;
  if (!reader) {
    --live_;
    noStartBefore_ = Clock::now() + kPauseAfterRefusal;
    return nullptr;
  }
  ++counts_.started;
  if (generation != generation_) {
    // End came while it started: it ends at once, and End waits for that.
    close(reader->socket);
    Kill(*reader);
    --live_;
    givenUp = true;
    return nullptr;
  }
  busy_.push_back(reader.get());
  return reader;
}

std::unique_ptr<DocumentReaders::Reader> DocumentReaders::Start() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
  // Never 3 itself, so that its copy onto 3 in the reader loses close-on-exec.
  const int readerEnd = fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
  close(pair[1]);
  if (readerEnd < 0) {
    close(pair[0]);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, readerEnd, 3);
  posix_spawn_file_actions_addclosefrom_np(&actions, 4);
  // Signals as a new process has them, whatever this one blocks or ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string program = limits_.program;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  const int code = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(readerEnd);
  if (code != 0) {
    close(pair[0]);
    return nullptr;
  }
  auto reader = std::make_unique<Reader>();
  reader->pid = pid;
  reader->socket = pair[0];
  return reader;
}

bool DocumentReaders::Send(const Reader& reader, int fd, document::Format format) {
  document::DocumentRequest request;
  request.format = format;
  request.textLimit = document::kMaxTextLimit;
  auto bytes = document::EncodeRequest(request);
  iovec part{bytes.data(), bytes.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* rights = CMSG_FIRSTHDR(&message);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
  ssize_t sent;
  do {
    sent = sendmsg(reader.socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(bytes.size());
}

DocumentReaders::Reply DocumentReaders::Await(Reader& reader, pid_t pid, const ReadWait& wait,
                                              std::string& text) {
  // A reader may just have been started: the window is served first.
  if (wait.pump) wait.pump->Pump();
  if (wait.GivesUp()) return Reply::kGivenUp;
  const auto begun = Clock::now();
  const auto deadline = begun + limits_.deadline;
  auto nextMemoryLook = begun + kMemoryLookEvery;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Reply::kPastDeadline;
    pollfd socket{reader.socket, POLLIN, 0};
    const int slice = static_cast<int>(std::min<long long>(left, wait.pump ? kPumpSliceMs : kQuietSliceMs));
    if (poll(&socket, 1, slice) > 0) {
      const Reply reply = (socket.revents & POLLIN) ? Receive(reader, text) : Reply::kGone;
      if (reply == Reply::kGone) return Ended(reader, wait);
      if (reply != Reply::kNothing) return reply;
    }
    if (wait.pump) wait.pump->Pump();
    if (wait.GivesUp()) return Reply::kGivenUp;
    if (Clock::now() >= nextMemoryLook) {
      if (ResidentBytes(pid) > limits_.residentBytes) return Reply::kOverMemory;
      nextMemoryLook = Clock::now() + kMemoryLookEvery;
    }
  }
}

DocumentReaders::Reply DocumentReaders::Receive(const Reader& reader, std::string& text) {
  // One byte more than a reply may hold, to tell one that holds more.
  std::string buffer(document::kReplyHeaderSize + document::kMaxTextLimit + 1, '\0');
  iovec part{buffer.data(), buffer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = recvmsg(reader.socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  // A reader passes no descriptor back; any it did is closed unread.
  if (n >= 0) CloseReceivedDescriptors(message);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Reply::kNothing : Reply::kGone;
  if (n == 0) return Reply::kGone;
  const auto length = static_cast<std::size_t>(n);
  if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || length < document::kReplyHeaderSize ||
      length > buffer.size() - 1)
    return Reply::kBroken;
  const auto header = document::DecodeReplyHeader(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                                  document::kReplyHeaderSize);
  if (!header || header->textLength != length - document::kReplyHeaderSize) return Reply::kBroken;
  if (header->outcome != document::Outcome::kText || header->textLength == 0) return Reply::kNoText;
  text.assign(buffer, document::kReplyHeaderSize, header->textLength);
  return Reply::kText;
}

DocumentReaders::Reply DocumentReaders::Ended(Reader& reader, const ReadWait& wait) {
  const auto until = Clock::now() + kEndingTime;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (reader.ended) return Reply::kGivenUp;  // End killed and reaped it
      int status = 0;
      const pid_t got = waitpid(reader.pid, &status, WNOHANG);
      if (got == reader.pid || (got < 0 && errno == ECHILD)) {
        reader.pid = -1;  // reaped
        // An exit of its own is a reader that would not work (another build,
        // no confinement to be had); a signal ended one that crashed on the document.
        return got > 0 && WIFEXITED(status) ? Reply::kBroken : Reply::kGone;
      }
    }
    if (Clock::now() >= until) return Reply::kGone;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (wait.pump) wait.pump->Pump();
    if (wait.GivesUp()) return Reply::kGivenUp;
  }
}

void DocumentReaders::EndReader(std::unique_ptr<Reader> reader) {
  if (reader->socket >= 0) close(reader->socket);
  std::lock_guard lock(mutex_);
  std::erase(busy_, reader.get());
  Kill(*reader);
  --live_;
}

void DocumentReaders::Kill(Reader& reader) {
  if (reader.pid < 0) return;
  kill(reader.pid, SIGKILL);
  int status = 0;
  const pid_t got = waitpid(reader.pid, &status, WNOHANG);
  if (got != reader.pid && !(got < 0 && errno == ECHILD)) dying_.push_back(reader.pid);
  reader.pid = -1;  // reaped, or kept to be reaped
}

void DocumentReaders::ReapDying() {
  std::erase_if(dying_, [](pid_t pid) {
    int status = 0;
    const pid_t got = waitpid(pid, &status, WNOHANG);
    return got == pid || (got < 0 && errno == ECHILD);
  });
}

}  // namespace parlivo
