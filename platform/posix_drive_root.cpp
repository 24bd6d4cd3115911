#include "platform/posix_drive_root.h"

#include <sys/stat.h>

#include <algorithm>

namespace parlivo {

DriveRoots::DriveRoots(std::vector<DriveRoot> roots) : roots_(std::move(roots)), seen_(roots_.size()) {}

const DriveRoot* DriveRoots::Find(char letter) const {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  const auto found = std::find_if(roots_.begin(), roots_.end(),
                                  [&](const DriveRoot& root) { return root.letter == letter; });
  return found == roots_.end() ? nullptr : &*found;
}

bool DriveRoots::LookAt(const DriveRoot& root, Check check, dev_t& device) {
  Seen& seen = seen_[static_cast<std::size_t>(&root - roots_.data())];
  const auto now = std::chrono::steady_clock::now();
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
