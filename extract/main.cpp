// parlivo-extract: the program that reads documents for the chat. The drive
// layer starts it with one end of a socket pair as its descriptor 3 and hands
// it each document as an open descriptor over that socket. It loads its
// libraries, confines itself, and then serves requests until the socket
// closes. A crash, a limit reached or a filtered call simply ends it: the
// drive layer sees the socket close and the process end, and starts another.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "extract/confinement.h"
#include "extract/extraction.h"
#include "extract/request_loop.h"

#if defined(__SANITIZE_ADDRESS__)
// The leak check at exit stops the process through ptrace, which the filter
// refuses: in the sanitizers' builds it is left to the reader's tests run
// in-process.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

constexpr int kBackgroundNice = 10;

}  // namespace

int main() {
  constexpr int kSocket = 3;
  struct stat status {};
  if (fstat(kSocket, &status) != 0 || !S_ISSOCK(status.st_mode)) {
    std::fputs(
        "parlivo-extract: descriptor 3 is not the socket to serve; this program is started by Parlivo\n",
        stderr);
    return 2;
  }
  // Nothing but the standard three and the socket stays open.
  close_range(kSocket + 1, ~0U, 0);
  // Reading documents is the chat's work in the background: where all the
  // processors are busy, the chat's window goes first.
  setpriority(PRIO_PROCESS, 0, kBackgroundNice);
  parlivo::extract::PrepareLibraries();
  if (!parlivo::extract::Confine(kSocket).seccomp) {
    std::fputs("parlivo-extract: the system-call filter could not be set; no document is read\n", stderr);
    return 3;
  }
  return parlivo::extract::ServeRequests(kSocket);
}
