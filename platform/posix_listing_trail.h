// The listings of the folders along the path last listed or resolved, from
// the drive's root down. The walk goes down one folder at a time, lists each
// folder for its files and then for its subfolders, and opens the files of
// the folder it lists: so what the next call needs is on this trail. A visit
// of a folder lists it afresh, and the listings that follow in the same visit
// take that one while the folder stands unchanged; no listing serves a later
// visit, since a drive whose times step by seconds may show a changed folder
// with its old times. Nothing here depends on how much time has passed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix_folder_listing.h"

namespace parlivo {

class ListingTrail {
 public:
  struct Level {
    std::string folder;  // host path
    // The drive name by which the level above led here, when this level was
    // listed as the folder that the level above's entry of that name is.
    std::string reachedBy;
    bool chained = false;
    // Listed as a visit began, and not yet handed to the visit's listing of its folders.
    bool awaitsFolderListing = false;
    // Shared, so that a listing being handed out outlives a handler that
    // lists the folder afresh inside a pump meanwhile.
    std::shared_ptr<const FolderListing> listing;
    // The read-ahead's mark of the listing, by which the files it read ahead
    // in the folder for this visit are found; 0 for none.
    std::uint64_t aheadNode = 0;
    // The entry last looked up in it: the walk goes through a folder's
    // entries in order, trying each as a folder (twice: for its files and
    // for its subfolders). A hint only; it changes no answer.
    mutable std::size_t nextLookUp = 0;
  };

  // The level kept at `depth` (0 for the root) when it lists `hostFolder`, or null.
  const Level* Kept(std::size_t depth, std::string_view hostFolder) const;
  // The level kept at `depth`, whatever it lists, or null.
  const Level* At(std::size_t depth) const;
  // The level at `depth` when the kept level above led to it by `name`, or
  // null. Following such levels from the root gives the folder that looking
  // each name up in the level above would give.
  const Level* Next(std::size_t depth, std::string_view name) const;
  // Lists the folder afresh and keeps it at `depth`, in place of the deeper
  // listings; null when it cannot be listed. `reachedBy` is the drive name
  // that led from the level above to it, if that level is the folder's parent.
  // A listing the read-ahead made for this visit (`madeAhead`, with its mark)
  // is kept in place of one read now.
  const FolderListing* ListAfresh(std::size_t depth, const std::string& hostFolder, dev_t device,
                                  std::string_view reachedBy, EventPump* pump = nullptr,
                                  std::unique_ptr<FolderListing> madeAhead = nullptr,
                                  std::uint64_t aheadNode = 0);
  // A large folder's listing lets `pump` run while it is read (see ListHostFolder);
  // what the pump does to the trail meanwhile is kept, save the level listed.

  // How a listing asked for stands in a visit of the folder: the visit begins
  // with the listing of its files, which is always made afresh; the listing
  // of its folders follows once; a look for names (such as "memo.txt*.*")
  // follows a listing of the folder made moments before.
  enum class Use { kVisitBegins, kVisitsFolders, kLookForNames };
  // The listing of the folder for `use`: the kept one where the visit may take
  // it and the folder stands as it was listed, else a fresh one.
  // The visit's first listing may be one the read-ahead made for it (see
  // ListAfresh); such a listing made at `freshSince` or later is as fresh
  // as one made now, and serves the visit's listing of its folders without a
  // look at the folder.
  const FolderListing* ListFor(Use use, std::size_t depth, const std::string& hostFolder, dev_t device,
                               std::string_view reachedBy, EventPump* pump = nullptr,
                               std::unique_ptr<FolderListing> madeAhead = nullptr,
                               std::uint64_t aheadNode = 0, std::int64_t freshSince = INT64_MAX);
  // Marks the listing kept at `depth` as the one whose files the read-ahead reads for this visit.
  void MarkAhead(std::size_t depth, std::uint64_t aheadNode) {
    if (depth < levels_.size()) levels_[depth].aheadNode = aheadNode;
  }

  // The listings made ahead that the trail has let go of since the last
  // call, for their readers' threads to free: the main thread need not.
  std::vector<std::shared_ptr<const void>>& MadeAheadDone() { return madeAheadDone_; }

  // Lets go of the visit entries made ready with the listings kept: they
  // serve the visit they were made for, and the round is over.
  // They go into `done`, to be freed where they were made.
  void LetGoOfVisitEntries(std::vector<std::shared_ptr<const void>>& done) {
    for (Level& level : levels_) {
      if (!level.listing) continue;
      if (level.listing->visitFiles) done.push_back(std::move(level.listing->visitFiles));
      if (level.listing->visitAll) done.push_back(std::move(level.listing->visitAll));
      level.listing->visitFiles.reset();
      level.listing->visitAll.reset();
    }
  }

  // Forgets every listing, so that the next look goes to the drive itself.
  void Forget() {
    levels_.clear();
    noFolderKept_ = false;
  }
  bool Empty() const { return levels_.empty(); }

  // The walk asks twice in a row whether each file is a folder, for its files
  // and for its subfolders; what the kept listings showed the first time
  // holds the second, since only a fresh listing changes them. So the drive
  // path last shown to be no folder is kept until the next level is listed.
  bool ShownAsNoFolder(std::string_view drivePath) const { return noFolderKept_ && drivePath == noFolder_; }
  void KeepShownAsNoFolder(std::string_view drivePath) {
    noFolder_.assign(drivePath);
    noFolderKept_ = true;
  }

 private:
  std::vector<Level> levels_;
  std::vector<std::shared_ptr<const void>> madeAheadDone_;
  std::string noFolder_;
  bool noFolderKept_ = false;
};

}  // namespace parlivo
