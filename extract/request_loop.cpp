/*
 * Takes one request at a time from a socket, along with the descriptor of the document it
 * concerns, and answers with an outcome and any text. ServeRequests drives the cycle: Receive
 * splits a message into request and descriptor, ReadDescriptor maps the document and passes its
 * bytes to ReadDocument, and Reply sends header and text in one call. An open descriptor passes
 * from Receive to its caller, which must see it closed on every path.
 */
#include "extract/request_loop.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "extract/confinement.h"
#include "extract/document_bytes.h"
#include "extract/document_protocol.h"
#include "extract/extraction.h"

namespace parlivo::extract {

namespace {

constexpr int kMaxDescriptors = 4;  // one is expected; any more are closed unread

struct Received {
  bool closed = false;  // the drive layer's end is gone, or the socket broke
  std::optional<document::DocumentRequest> request;
  int fd = -1;  // the document, when exactly one came
};

Received Receive(int socketFd) {
  Received received;
  // The spare byte lets an overlong message show as a larger count instead of passing for a
  // request of the right size.
  std::uint8_t bytes[document::kRequestSize + 1];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)];
  iovec piece{bytes, sizeof bytes};
  msghdr message{};
  message.msg_iov = &piece;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got = 0;
  do {
    got = recvmsg(socketFd, &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    received.closed = true;
    return received;
  }
  std::vector<int> fds;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    // cmsg_len includes the header, so that part comes off first: with 4-byte ints, 8 bytes of
    // payload are two descriptors.
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
      fds.push_back(fd);
    }
  }
  const bool whole = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) == 0;
  // Received descriptors are already open in this process, so those not kept must be closed or
  // they would pile up over the loop. A whole message with none or several still yields its
  // request; fd stays -1 and the outcome is kDamaged.
  if (whole && fds.size() == 1) {
    received.fd = fds[0];
  } else {
    for (int fd : fds) close(fd);
  }
  if (whole) received.request = document::DecodeRequest(bytes, static_cast<std::size_t>(got));
  return received;
}

bool Reply(int socketFd, const Extraction& extraction) {
  document::DocumentReplyHeader header;
  header.outcome = extraction.outcome;
  header.textLength = static_cast<std::uint32_t>(extraction.text.size());
  auto encoded = document::EncodeReplyHeader(header);
  iovec pieces[2] = {{encoded.data(), encoded.size()},
                     {const_cast<char*>(extraction.text.data()), extraction.text.size()}};
  msghdr message{};
  message.msg_iov = pieces;
  message.msg_iovlen = extraction.text.empty() ? 1 : 2;
  ssize_t sent = 0;
  do {
    // With MSG_NOSIGNAL a closed peer gives an error here instead of a SIGPIPE that would end the
    // process.
    sent = sendmsg(socketFd, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(encoded.size() + extraction.text.size());
}

Extraction ReadDescriptor(int fd, const document::DocumentRequest& request) {
  if (fd < 0) return Failed(document::Outcome::kDamaged);
  DocumentBytes document(fd);
  close(fd);  // the mapping stays
  switch (document.status()) {
    case DocumentBytes::Status::kMapped:
      return ReadDocument(request.format, document.bytes(), request.textLimit);
    case DocumentBytes::Status::kTooLarge:
      return Failed(document::Outcome::kTooLarge);
    case DocumentBytes::Status::kNotAFile:
    case DocumentBytes::Status::kFailed:
      break;
  }
  return Failed(document::Outcome::kDamaged);
}

}  // namespace

int ServeRequests(int socketFd) {
  for (;;) {
    Received received = Receive(socketFd);
    if (received.closed) return 0;
    if (!received.request) {
      if (received.fd >= 0) close(received.fd);
      return 2;
    }
    LimitProcessorTimeForNextDocument();
    Extraction extraction = ReadDescriptor(received.fd, *received.request);
    // Partial text is dropped, so that textLength is 0 and Reply sends the header alone.
    if (extraction.outcome != document::Outcome::kText) extraction.text.clear();
    if (!Reply(socketFd, extraction)) return 2;
  }
}

}  // namespace parlivo::extract
