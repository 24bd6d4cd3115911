#include "platform/posix_listing_trail.h"

namespace parlivo {

const FolderListing* ListingTrail::Kept(std::size_t depth, std::string_view hostFolder) const {
  if (depth >= levels_.size() || !levels_[depth].listing || levels_[depth].folder != hostFolder)
    return nullptr;
  return levels_[depth].listing.get();
}

const FolderListing* ListingTrail::ListAfresh(std::size_t depth, const std::string& hostFolder,
                                              dev_t device) {
  std::unique_ptr<FolderListing> listing = ListHostFolder(hostFolder, device);
  levels_.resize(depth + 1);
  Level& level = levels_[depth];
  level.folder = hostFolder;
  level.listing = std::move(listing);
  return level.listing.get();
}

const FolderListing* ListingTrail::ListAgain(std::size_t depth, const std::string& hostFolder, dev_t device) {
  if (const FolderListing* kept = Kept(depth, hostFolder);
      kept && kept->identity.device == device && StillAsListed(hostFolder, kept->identity))
    return kept;
  return ListAfresh(depth, hostFolder, device);
}

}  // namespace parlivo
