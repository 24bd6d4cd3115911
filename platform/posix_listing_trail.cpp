/*
 * Keeps at most one folder listing for each depth, from the root down, and decides when a kept one
 * may serve again. ListFor holds the kept listing against the use asked for and the state of the
 * folder; where it does not fit, ListAfresh replaces the level and cuts off those below it. A
 * level without a listing counts as none kept. The Level pointers handed out point into the
 * vector, so they must not be used after a later ListAfresh.
 */
#include "platform/posix_listing_trail.h"

namespace parlivo {
namespace {

// Whether `path` names an entry right inside `folder`.
bool IsChildOf(std::string_view path, std::string_view folder) {
  if (!path.starts_with(folder)) return false;
  std::string_view name = path.substr(folder.size());
  // With "/d/A" as the folder, "/d/A/B" leaves "/B" and passes, while "/d/AB" leaves "B" without a
  // slash and is refused. A folder that ends in a slash has already taken the separator.
  if (folder.empty() || folder.back() != '/') {
    if (name.empty() || name.front() != '/') return false;
    name.remove_prefix(1);
  }
  return !name.empty() && name.find('/') == std::string_view::npos;
}

}  // namespace

const ListingTrail::Level* ListingTrail::Kept(std::size_t depth, std::string_view hostFolder) const {
  if (depth >= levels_.size() || !levels_[depth].listing || levels_[depth].folder != hostFolder)
    return nullptr;
  return &levels_[depth];
}

const ListingTrail::Level* ListingTrail::At(std::size_t depth) const {
  return depth < levels_.size() && levels_[depth].listing ? &levels_[depth] : nullptr;
}

const ListingTrail::Level* ListingTrail::Next(std::size_t depth, std::string_view name) const {
  if (depth >= levels_.size() || !levels_[depth].listing || !levels_[depth].chained ||
      levels_[depth].reachedBy != name)
    return nullptr;
  return &levels_[depth];
}

const FolderListing* ListingTrail::ListAfresh(std::size_t depth, const std::string& hostFolder, dev_t device,
                                              std::string_view reachedBy, EventPump* pump,
                                              std::unique_ptr<FolderListing> madeAhead,
                                              std::uint64_t aheadNode) {
  if (!madeAhead) aheadNode = 0;
  // Made before any level is touched: the pump may run handlers that change the trail, so no
  // reference into it is held across this call.
  std::unique_ptr<FolderListing> listing =
      madeAhead ? std::move(madeAhead) : ListHostFolder(hostFolder, device, pump);
  noFolderKept_ = false;  // also what a handler inside the pump kept meanwhile
  // A listing made ahead was made on a reader's heap, and goes back there (LetGoOfMadeAhead).
  for (std::size_t at = depth; at < levels_.size(); ++at)
    if (levels_[at].listing && levels_[at].listing->madeAheadAt != 0)
      madeAheadDone_.push_back(std::move(levels_[at].listing));
  // Drops the deeper levels, or fills a gap above with levels that have no listing.
  levels_.resize(depth + 1);
  Level& level = levels_[depth];
  // Chained only below a kept listing of the parent folder, which is what the name was looked up in.
  const Level* above = depth > 0 ? &levels_[depth - 1] : nullptr;
  level.chained = above && above->listing && !reachedBy.empty() && IsChildOf(hostFolder, above->folder);
  level.folder = hostFolder;
  level.reachedBy = reachedBy;
  level.awaitsFolderListing = false;
  level.aheadNode = aheadNode;
  // Null when the folder could not be listed; the level then stays but counts as not kept.
  level.listing = std::move(listing);
  return level.listing.get();
}

const FolderListing* ListingTrail::ListFor(Use use, std::size_t depth, const std::string& hostFolder,
                                           dev_t device, std::string_view reachedBy, EventPump* pump,
                                           std::unique_ptr<FolderListing> madeAhead, std::uint64_t aheadNode,
                                           std::int64_t freshSince) {
  if (use != Use::kVisitBegins) {
    const Level* kept = Kept(depth, hostFolder);
    const auto fresh = [&] {
      const std::int64_t madeAt = kept->listing->madeAheadAt;
      return use == Use::kVisitsFolders && madeAt != 0 && madeAt >= freshSince;
    };
    if (kept && (use == Use::kLookForNames || kept->awaitsFolderListing) &&
        kept->listing->identity.device == device &&
        (fresh() || StillAsListed(hostFolder, kept->listing->identity))) {
      // Cleared on use, so a second listing of the folders in the same visit is made afresh.
      if (use == Use::kVisitsFolders) levels_[depth].awaitsFolderListing = false;
      return kept->listing.get();
    }
  }
  if (use != Use::kVisitBegins) madeAhead.reset();  // made for a visit's first listing only
  const FolderListing* listed =
      ListAfresh(depth, hostFolder, device, reachedBy, pump, std::move(madeAhead), aheadNode);
  levels_[depth].awaitsFolderListing = listed && use == Use::kVisitBegins;
  return listed;
}

}  // namespace parlivo
