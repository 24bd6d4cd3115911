// The listings of the folders along the path last listed or resolved, from
// the drive's root down. The walk goes down one folder at a time, lists each
// folder for its files and then for its subfolders, and opens the files of
// the folder it lists: so what the next call needs is on this trail, and a
// folder listed twice in a row is listed once and handed on, as long as it
// stands unchanged. Nothing here depends on how much time has passed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix_folder_listing.h"

namespace parlivo {

class ListingTrail {
 public:
  // The listing of `hostFolder` kept at `depth` (0 for the root), or null.
  const FolderListing* Kept(std::size_t depth, std::string_view hostFolder) const;
  // Lists the folder afresh and keeps it at `depth`, in place of the deeper
  // listings; null when it cannot be listed.
  const FolderListing* ListAfresh(std::size_t depth, const std::string& hostFolder, dev_t device);
  // The kept listing while the folder stands as it was listed, else a fresh one.
  const FolderListing* ListAgain(std::size_t depth, const std::string& hostFolder, dev_t device);

 private:
  struct Level {
    std::string folder;
    std::unique_ptr<FolderListing> listing;
  };
  std::vector<Level> levels_;
};

}  // namespace parlivo
