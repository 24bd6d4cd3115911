// What the hostile-drive tests share: a host folder that serves as drive C:
// with helpers to put odd things in it (pipes, links, sparse files, names no
// drive path can spell), a random source that lets every step go ahead, and
// one search round run under an alarm, so a hang ends the test program with
// the name of the case instead of stalling the run.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/query_engine.h"
#include "platform/host.h"
#include "search/walker.h"
#include "shell/chat_state.h"

namespace parlivo::testing {

// A temporary host folder, removed with everything in it (permissions given
// back first, so that folders without them can be removed too).
class HostTree {
 public:
  explicit HostTree(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string pattern = (base / "parlivo-hostile-XXXXXX").string();
    if (mkdtemp(pattern.data())) root_ = pattern;
    chmod(root_.c_str(), 0755);  // an ordinary user may walk it too
  }
  ~HostTree() {
    if (root_.empty()) return;
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (!it->is_symlink()) chmod(it->path().c_str(), 0755);
    }
    std::filesystem::remove_all(root_, ignored);
  }
  HostTree(const HostTree&) = delete;
  HostTree& operator=(const HostTree&) = delete;

  const std::string& Root() const { return root_; }
  // Paths are relative to the root, "/" between names; any byte but "/" and NUL may stand in a name.
  std::string Host(const std::string& path) const { return root_ + "/" + path; }

  void Folder(const std::string& path) const { std::filesystem::create_directories(Host(path)); }
  void File(const std::string& path, const std::string& bytes) const {
    const std::filesystem::path full = Host(path);
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << bytes;
  }
  void Pipe(const std::string& path) const { mkfifo(Host(path).c_str(), 0644); }
  void Link(const std::string& path, const std::string& target) const {
    if (symlink(target.c_str(), Host(path).c_str()) != 0) std::perror("symlink");
  }
  // A file of `size` bytes that holds no data at all: it takes no room on the disk.
  void Sparse(const std::string& path, off_t size) const {
    File(path, "");
    if (truncate(Host(path).c_str(), size) != 0) std::perror("truncate");
  }
  void Mode(const std::string& path, mode_t mode) const { chmod(Host(path).c_str(), mode); }

 private:
  std::string root_;
};

// Lets every random step go ahead: the random start passes, the typing delay
// is the shortest, and every picture offered is shown.
class GoAheadRandom : public RandomSource {
 public:
  void SeedFromClock() override {}
  int Draw(int n) override { return n == 10 ? 1 : 0; }
};

namespace round_detail {
inline char hungMessage[512];
inline void ReportHang(int) {
  const ssize_t ignored = write(STDERR_FILENO, hungMessage, std::strlen(hungMessage));
  (void)ignored;
  _exit(124);
}
}  // namespace round_detail

// One round for "cat or dog" over drive C:, prepared as the session loop
// prepares it: exploring, or keeping to the directories listed in ListBox1. A round that has not ended after
// `seconds` ends the test program with a message that names `what`.
inline void RunGuardedRound(ChatState& state, const std::string& what, unsigned seconds = 120,
                            bool exploring = true) {
  std::snprintf(round_detail::hungMessage, sizeof round_detail::hungMessage,
                "\nHANG: the search round over %s did not end within %u s\n", what.c_str(), seconds);
  signal(SIGALRM, round_detail::ReportHang);
  alarm(seconds);
  state.Form1.DriveComboBox1.SetDrive('c');
  SetUpQuery(state, "cat or dog");
  state.Exploring = exploring;
  state.AnswerCount = 0;
  state.NoAnswerYet = true;
  state.FilesTried = 0;
  state.RandomStartDone = false;
  // The files stand a tick of the file system's clock before the round, so
  // that the read-ahead may serve them: what changed in the tick it reads in
  // is always read again.
  usleep(10000);
  SearchRound(state);
  alarm(0);
  signal(SIGALRM, SIG_DFL);
}

inline bool AllPrintable(const std::string& text) {
  for (const unsigned char c : text)
    if (c < 32 || c > 126) return false;
  return true;
}

}  // namespace parlivo::testing
