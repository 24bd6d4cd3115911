#include "platform/posix_drive_root.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>

#include "shell/ascii_case.h"

namespace parlivo {
namespace {

// The coarse monotonic clock is read from memory without a system call; its
// steps of a few milliseconds are fine enough for the moment a look serves.
std::chrono::nanoseconds Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

DriveRoots::DriveRoots(std::vector<DriveRoot> roots) : roots_(std::move(roots)), seen_(roots_.size()) {}

const DriveRoot* DriveRoots::Find(char letter) const {
  letter = LowerChar(letter);
  const auto found = std::find_if(roots_.begin(), roots_.end(),
                                  [&](const DriveRoot& root) { return root.letter == letter; });
  return found == roots_.end() ? nullptr : &*found;
}

bool DriveRoots::LookAt(const DriveRoot& root, Check check, dev_t& device) {
  Seen& seen = seen_[static_cast<std::size_t>(&root - roots_.data())];
  const std::chrono::nanoseconds now = Now();
  if (check.recentWillDo && seen.folder && now - seen.at < kRootRecheck) {
    if (check.servedFromMemory) *check.servedFromMemory = true;
    device = seen.device;
    return true;
  }
  struct stat info {};
  seen.folder = stat(root.folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  seen.device = info.st_dev;
  seen.at = now;
  device = seen.device;
  return seen.folder;
}

}  // namespace parlivo
