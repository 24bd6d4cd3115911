// Which host folders become the program's drives: C: is the user's home, and
// D:, E:, ... are the further data volumes that are mounted (removable media,
// other disks, network shares), in the order of their mount points.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace parlivo {

struct DriveRoot {
  char letter = 'c';   // lower case
  std::string folder;  // host folder of the drive's root
  std::string label;   // short name shown in the drive chooser
};

// The mount points of data volumes in a /proc/self/mountinfo text, sorted and
// without duplicates. Left out: the root file system, virtual and system file
// systems, read-only system images, the system's own folders, mount points
// that are not folders, and every mount at or above `home` (it is drive C:).
std::vector<std::string> DataVolumeMountPoints(std::string_view mountinfo, std::string_view home);

// The drives of the user: C: for home, then D: to Z: for the data volumes.
std::vector<DriveRoot> DiscoverDrives();

// A short label for a host folder: its last component, at most 11 characters.
std::string LabelOfFolder(std::string_view folder);

}  // namespace parlivo
