/*
 * Finds a display number with neither socket nor lock file, spawns Xvfb there with its output
 * discarded, and polls until the server's socket appears. The constructor sets pid_ and display_
 * together, and only on success; from then on the object owns the child, which the destructor ends
 * and reaps. A server that exits early or never shows its socket is given up and the next number
 * tried.
 */
#include "bench/x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

extern char** environ;

namespace parlivo::bench {
namespace {

constexpr int kFirstDisplay = 141, kLastDisplay = 190;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string Numbered(const char* before, int n, const char* after = "") {
  char text[64];
  std::snprintf(text, sizeof text, "%s%d%s", before, n, after);
  return text;
}

pid_t StartXvfb(const std::string& display) {
  std::vector<std::string> command = {"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
  std::vector<char*> args;
  // The pointers lead into the strings of `command`, which must stay alive and unchanged until the
  // spawn has returned.
  for (std::string& word : command) args.push_back(word.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

}  // namespace

XServer::XServer() {
  for (int n = kFirstDisplay; n <= kLastDisplay; ++n) {
    const std::string socket = Numbered("/tmp/.X11-unix/X", n), display = Numbered(":", n);
    if (Exists(socket) || Exists(Numbered("/tmp/.X", n, "-lock"))) continue;
    const pid_t pid = StartXvfb(display);
    if (pid < 0) return;  // no Xvfb
    // Ready once its socket is there; gone at once when another took the display meanwhile.
    bool ended = false;
    // 500 waits of 10 ms give each display about 5 seconds.
    for (int wait = 0; wait < 500 && !ended; ++wait) {
      ended = waitpid(pid, nullptr, WNOHANG) == pid;
      if (!ended && Exists(socket)) {
        pid_ = pid;
        display_ = display;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child that waitpid has already reaped must not be signalled: its pid may belong to another
    // process by now.
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
}

XServer::~XServer() {
  if (pid_ < 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace parlivo::bench
