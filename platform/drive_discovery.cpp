/*
 * Turns the kernel's mount table into the list of drives. DiscoverDrives puts the home folder
 * first as C:, reads /proc/self/mountinfo and passes its text to DataVolumeMountPoints, which
 * works on that text alone, without looking at the disk, and gives back sorted mount points. Only
 * then is each point looked at with stat and given the next letter. No state is kept between
 * calls, so a volume's letter can change when the mounts do.
 */
#include "platform/drive_discovery.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace parlivo {
namespace {

// File systems that hold no user data: kernel interfaces, memory file systems,
// container layers and the read-only images that software comes in.
constexpr std::array<std::string_view, 36> kNonDataTypes = {
    "proc",    "sysfs",      "devtmpfs",   "devpts",        "tmpfs",           "ramfs",       "cgroup",
    "cgroup2", "securityfs", "debugfs",    "tracefs",       "configfs",        "fusectl",     "pstore",
    "bpf",     "mqueue",     "hugetlbfs",  "autofs",        "binfmt_misc",     "efivarfs",    "rpc_pipefs",
    "nsfs",    "overlay",    "aufs",       "squashfs",      "erofs",           "cramfs",      "selinuxfs",
    "nfsd",    "devfs",      "fuse.lxcfs", "fuse.snapfuse", "fuse.gvfsd-fuse", "fuse.portal", "zonefs",
    "ecryptfs"};

// Folders of the system itself; a volume mounted there is not the user's data.
// Volumes below /run/media are removable media and stay.
constexpr std::array<std::string_view, 11> kSystemFolders = {"/proc", "/sys", "/dev", "/run", "/boot", "/efi",
                                                             "/snap", "/tmp", "/etc", "/usr", "/var"};

// Matches whole path components: /devices is not below /dev, since the character after the folder
// must be a slash. A folder other than "/" must therefore come without a trailing slash.
bool IsAtOrBelow(std::string_view path, std::string_view folder) {
  if (folder == "/") return true;
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// /run/media is tested first, because /run in the list would otherwise match it.
bool InSystemFolder(std::string_view mountPoint) {
  if (IsAtOrBelow(mountPoint, "/run/media")) return false;
  return std::any_of(kSystemFolders.begin(), kSystemFolders.end(),
                     [&](std::string_view folder) { return IsAtOrBelow(mountPoint, folder); });
}

// mountinfo writes blanks, tabs, newlines and backslashes in paths as \ooo.
std::string UnescapeMountPath(std::string_view field) {
  std::string path;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](std::size_t at) {
      return at < field.size() && field[at] >= '0' && field[at] <= '7';
    };
    if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      // Three octal digits make one byte: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
      path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    path += field[i];
  }
  return path;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::vector<std::string> DataVolumeMountPoints(std::string_view mountinfo, std::string_view home) {
  std::set<std::string> points;
  std::set<std::string> volumesSeen;  // device and root, so a bind mount counts once
  std::istringstream lines{std::string(mountinfo)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    const std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                         std::istream_iterator<std::string>()};
    // id parent major:minor root mount-point options [optional...] - type source ...
    const auto separator = std::find(words.begin(), words.end(), "-");
    if (words.size() < 7 || separator == words.end() || separator + 1 == words.end()) continue;
    const std::string& type = *(separator + 1);
    const std::string mountPoint = UnescapeMountPath(words[4]);
    // Home is the path here and the mount point the folder, so with home /home/user a volume at
    // /home is dropped, but one at /home/user/disk stays.
    if (mountPoint == "/" || InSystemFolder(mountPoint) || IsAtOrBelow(home, mountPoint)) continue;
    if (std::find(kNonDataTypes.begin(), kNonDataTypes.end(), type) != kNonDataTypes.end()) continue;
    // Tested after the other filters, so a mount dropped above does not claim its volume; of
    // several that pass, the first in the text stays.
    if (!volumesSeen.insert(words[2] + " " + words[3]).second) continue;
    points.insert(mountPoint);
  }
  return {points.begin(), points.end()};
}

std::string LabelOfFolder(std::string_view folder) {
  std::string path = WithoutTrailingSlashes(std::string(folder));
  const std::size_t slash = path.rfind('/');
  std::string label = slash == std::string::npos ? path : path.substr(slash + 1);
  // An empty path and "/" end up here, with nothing left after the slash.
  if (label.empty()) label = "root";
  return label.substr(0, 11);
}

std::vector<DriveRoot> DiscoverDrives() {
  const std::string home = WithoutTrailingSlashes(HomeFolder());
  std::vector<DriveRoot> drives{{'c', home, "home"}};
  std::ifstream file("/proc/self/mountinfo");
  // If the file cannot be read, the text is empty and C: is the only drive.
  const std::string mountinfo{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  char letter = 'd';
  for (const std::string& point : DataVolumeMountPoints(mountinfo, home)) {
    if (letter > 'z') break;
    struct stat info {};
    if (stat(point.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;  // a bind-mounted file
    // The letter moves on only for a folder that is added, so skipped points leave no gaps.
    drives.push_back({letter++, point, LabelOfFolder(point)});
  }
  return drives;
}

}  // namespace parlivo
