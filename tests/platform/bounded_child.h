// Runs part of a test in a forked child with a bound on its time: what the
// child finds comes back as text, and a child that has not ended within the
// bound is killed and reported as hung, so that a hang fails its test instead
// of stalling the suite. A child may also mount what it needs in a mount
// namespace of its own (private_mount.h), which ends with it.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace parlivo::testing {

struct ChildReport {
  enum class Kind : char { kPassed = 'P', kFailed = 'F', kSkipped = 'S' };
  Kind kind = Kind::kFailed;
  std::string text;  // what failed, or why the child skipped
};

// The failures a child collects, one a line; empty when all held.
class ChildChecks {
 public:
  bool Check(bool held, const std::string& what) {
    if (!held) failures_ += what + "\n";
    return held;
  }
  ChildReport Report() const {
    return {failures_.empty() ? ChildReport::Kind::kPassed : ChildReport::Kind::kFailed, failures_};
  }

 private:
  std::string failures_;
};

inline ChildReport RunBoundedChild(const std::function<ChildReport()>& body, std::chrono::seconds bound) {
  int channel[2];
  if (pipe(channel) != 0) return {ChildReport::Kind::kFailed, "no pipe to a child"};
  const pid_t child = fork();
  if (child < 0) return {ChildReport::Kind::kFailed, "no child"};
  if (child == 0) {
    close(channel[0]);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const ChildReport report = body();
    const std::string out = static_cast<char>(report.kind) + report.text;
    const bool written = write(channel[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    _exit(written ? 0 : 2);  // without the exit handlers of the test program
  }
  close(channel[1]);
  const auto deadline = std::chrono::steady_clock::now() + bound;
  std::string received;
  bool ended = false;
  for (char block[4096];;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{channel[0], POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = read(channel[0], block, sizeof block);
    if (n <= 0) {
      ended = true;  // the child closed its end: it has ended, or is about to
      break;
    }
    received.append(block, static_cast<std::size_t>(n));
  }
  close(channel[0]);
  int status = 0;
  pid_t reaped = 0;
  while (ended && (reaped = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (reaped != child) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return {ChildReport::Kind::kFailed,
            "did not end within " + std::to_string(bound.count()) + " s (killed); it had said: " + received};
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || received.empty()) {
    const std::string how = WIFEXITED(status) ? "exited with code " + std::to_string(WEXITSTATUS(status))
                                              : "was ended by signal " + std::to_string(WTERMSIG(status));
    return {ChildReport::Kind::kFailed, how + " before it had said all: " + received};
  }
  return {static_cast<ChildReport::Kind>(received[0]), received.substr(1)};
}

}  // namespace parlivo::testing
