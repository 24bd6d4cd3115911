// Drive paths such as C:\LETTERS\OLD.TXT mapped onto a drive's host folder
// name by name, without regard to the case of A-Z, through the listings of
// the trail; a name that the kept listing does not know is looked for in a
// fresh one, since the folder may have changed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/posix_listing_trail.h"

namespace parlivo {

// The names of a drive path after its "X:", with "." dropped and ".." taken
// back, never above the drive's root. A path of more names than fit is no path.
class DrivePathNames {
 public:
  explicit DrivePathNames(std::string_view drivePath);
  bool Valid() const { return valid_; }
  std::size_t Count() const { return count_; }
  std::string_view operator[](std::size_t i) const { return path_.substr(starts_[i], lengths_[i]); }
  // The length of all names together.
  std::size_t TotalSize() const {
    std::size_t total = 0;
    for (std::size_t i = 0; i < count_; ++i) total += lengths_[i];
    return total;
  }

 private:
  static constexpr std::size_t kMostNames = 160;  // a path of 255 characters has at most 128
  std::string_view path_;
  // Where each name lies in the path; only the first count_ are set.
  std::uint32_t starts_[kMostNames];
  std::uint32_t lengths_[kMostNames];
  std::size_t count_ = 0;
  bool valid_ = true;
};

struct ResolvedPath {
  std::string hostPath;
  bool isFolder = true;
};

// Maps the names onto the host below `rootFolder`, keeping to `device`.
// kIoNotFound when the last name is missing, kIoPathNotFound when a name
// before it is. Large folders listed on the way let `pump` run.
int ResolveDrivePath(ListingTrail& trail, const std::string& rootFolder, dev_t device,
                     const DrivePathNames& names, ResolvedPath& resolved, EventPump* pump = nullptr);

// The kept level that lists the folder of the last name, when the trail's
// chained levels lead there from the root (so that looking the names up
// would give that folder); null otherwise, and for a path without names.
const ListingTrail::Level* KeptFolderOf(const ListingTrail& trail, const std::string& rootFolder,
                                        const DrivePathNames& names);

// True when the kept listings alone show that the names lead to something
// that is no folder: resolving them would fail at that name, whatever the
// drive's root has become since.
bool KeptListingsShowNoFolder(const ListingTrail& trail, const std::string& rootFolder,
                              const DrivePathNames& names);

}  // namespace parlivo
