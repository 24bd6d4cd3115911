// A stand-in for the document reader, speaking its protocol over descriptor
// 3: it replies to each request with the document's own first bytes as its
// text, or, when they begin with a line "#fake WHAT", does WHAT as a test
// asks of it:
//   hang       never replies
//   crash      dies of a signal before replying
//   eat        takes memory, a megabyte after another, and never replies
//   exit       ends by itself without replying (a reader that will not work)
//   close      closes its socket and stays
//   garbage    replies with bytes that are no reply
//   oversized  replies with more than a reply may hold
//   notext     replies that the document yields no text
//   slow MS    waits MS milliseconds, then replies with the lines after this one
//   fds        replies with the descriptors it had open when it started
#include <dirent.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "extract/document_protocol.h"

namespace {

using namespace parlivo::document;

constexpr int kSocket = 3;

std::string OpenDescriptors() {
  std::string list;
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return list;
  const int own = dirfd(folder);
  std::vector<int> fds;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != own) fds.push_back(fd);
  }
  closedir(folder);
  std::sort(fds.begin(), fds.end());
  for (const int fd : fds) list += (list.empty() ? "" : " ") + std::to_string(fd);
  return list;
}

void Reply(Outcome outcome, const std::string& text) {
  DocumentReplyHeader header;
  header.outcome = outcome;
  header.textLength = static_cast<std::uint32_t>(text.size());
  const auto head = EncodeReplyHeader(header);
  std::string message(reinterpret_cast<const char*>(head.data()), head.size());
  message += text;
  if (send(kSocket, message.data(), message.size(), MSG_NOSIGNAL) < 0) std::_Exit(4);
}

[[noreturn]] void Forever() {
  for (;;) pause();
}

void Answer(const std::string& bytes, const std::string& startedWith) {
  if (bytes.rfind("#fake ", 0) != 0) {
    Reply(bytes.empty() ? Outcome::kNoText : Outcome::kText, bytes);
    return;
  }
  const std::size_t lineEnd = bytes.find('\n');
  const std::string command = bytes.substr(6, lineEnd == std::string::npos ? std::string::npos : lineEnd - 6);
  const std::string rest = lineEnd == std::string::npos ? std::string() : bytes.substr(lineEnd + 1);
  if (command == "hang") Forever();
  if (command == "crash") {
    signal(SIGABRT, SIG_DFL);
    raise(SIGABRT);
  }
  if (command == "eat") {
    // Four megabytes a pause, their pages made at once: on a busy virtual
    // machine a pause of a millisecond lasts several and each page's first
    // touch costs microseconds, and a megabyte a pause, touched page by
    // page, stayed under the limit past the deadline.
    constexpr std::size_t kBite = std::size_t{4} << 20;
    for (std::size_t megabytes = 0; megabytes < 2048; megabytes += kBite >> 20) {
      void* block =
          mmap(nullptr, kBite, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
      if (block == MAP_FAILED) break;
      std::memset(block, 1, kBite);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Forever();
  }
  if (command == "exit") std::_Exit(3);
  if (command == "close") {
    close(kSocket);
    Forever();
  }
  if (command == "garbage") {
    send(kSocket, "junk!", 5, MSG_NOSIGNAL);
    return;
  }
  if (command == "oversized") {
    std::string huge(kReplyHeaderSize + kMaxTextLimit + 100, 'x');
    send(kSocket, huge.data(), huge.size(), MSG_NOSIGNAL);
    return;
  }
  if (command == "notext") {
    Reply(Outcome::kNoText, "");
    return;
  }
  if (command.rfind("slow ", 0) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(command.c_str() + 5)));
    Reply(Outcome::kText, rest);
    return;
  }
  if (command == "fds") {
    Reply(Outcome::kText, startedWith);
    return;
  }
  Reply(Outcome::kText, bytes);
}

}  // namespace

int main() {
  const std::string startedWith = OpenDescriptors();
  for (;;) {
    std::uint8_t request[kRequestSize + 1];
    iovec part{request, sizeof request};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(kSocket, &message, MSG_CMSG_CLOEXEC);
    if (n == 0) return 0;  // the drive layer went
    if (n < 0) return 2;
    const auto asked = DecodeRequest(request, static_cast<std::size_t>(n));
    const cmsghdr* rights = CMSG_FIRSTHDR(&message);
    if (!asked || !rights || rights->cmsg_type != SCM_RIGHTS) return 2;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(rights), sizeof fd);
    std::string bytes(asked->textLimit, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t r = pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);
    close(fd);
    Answer(bytes, startedWith);
  }
}
