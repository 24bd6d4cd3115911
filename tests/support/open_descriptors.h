// A census of what this process has open: the descriptors of its table, and
// those of each thread that keeps a table of its own (the readers of the
// read-ahead do), which /proc/self/fd alone does not show. Such a table is
// counted without the standard input, output and error it keeps of the
// process's, so that a reader idle with nothing open adds nothing.
#pragma once

#include <dirent.h>
#include <linux/kcmp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace parlivo::testing {

// Whether threads `a` and `b` share their table of descriptors; where the
// system cannot tell, they are taken to share the process's.
inline bool ShareDescriptors(pid_t a, pid_t b) {
  if (a == b) return true;
  const long compared = syscall(SYS_kcmp, a, b, KCMP_FILES, 0, 0);
  return compared <= 0;
}

// What each descriptor open in any of this process's tables leads to.
inline std::vector<std::string> OpenDescriptorTargets() {
  const pid_t self = getpid();
  std::vector<pid_t> tables{self};
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* task = readdir(tasks)) {
      const pid_t id = static_cast<pid_t>(std::atoi(task->d_name));
      if (id <= 0) continue;
      bool known = false;
      for (const pid_t table : tables) known = known || ShareDescriptors(id, table);
      if (!known) tables.push_back(id);
    }
    closedir(tasks);
  }
  std::vector<std::string> targets;
  for (const pid_t table : tables) {
    const std::string folder = "/proc/self/task/" + std::to_string(table) + "/fd";
    std::error_code ignored;
    for (const auto& fd : std::filesystem::directory_iterator(folder, ignored)) {
      if (table != self && std::atoi(fd.path().filename().c_str()) <= 2) continue;
      const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), ignored);
      if (!ignored) targets.push_back(target.string());
    }
  }
  return targets;
}

inline int OpenDescriptorCount() { return static_cast<int>(OpenDescriptorTargets().size()); }

}  // namespace parlivo::testing
