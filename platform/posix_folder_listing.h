// One listing of a host folder as the drive shows it: its plain files and
// folders in byte order of their names, with the attributes of the DOS
// directory search, and the folder as it stood when it was listed. Pipes,
// sockets, devices, broken links and names that no drive path can spell are
// left out, and so is whatever lies on another file system than the drive's.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/posix_case_blind_names.h"

namespace parlivo {

// A folder as it stood: whatever is added, removed or renamed in it moves its
// times, and a folder put in its place has another inode.
struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{}, changed{};
  // Both times lie before the listing began, so a change after it cannot leave them as they were.
  bool timesPredateListing = false;
};

struct FolderListing {
  FolderIdentity identity;
  CaseBlindNames names;                  // in listing order
  std::vector<std::uint8_t> attributes;  // of each name
  // When the read-ahead made it (its monotonic clock), for a visit moments
  // later; 0 for a listing the visit made itself.
  std::int64_t madeAheadAt = 0;
  // The entries a visit's two listings hand out, by their places in the
  // listing, made ready by the reader that listed the folder ahead
  // (PrepareVisitEntries): its files for the file loop, and every entry for
  // the look at its folders ("." and ".." come before them below the root).
  // Null when not made ready. Mutable: the main thread lets them go once the
  // round is over (the listing is kept on the trail, and a later visit
  // picks its entries anew).
  using Places = std::vector<std::uint32_t>;
  mutable std::shared_ptr<const Places> visitFiles, visitAll;
  bool visitBelowRoot = false;  // whether the look at its folders begins with "." and ".."
  // Whether it follows from the folder's own entries alone: no link or entry
  // of unknown kind was looked through, and nothing was left out but names
  // no drive path can spell. Then only a change that moves the folder's
  // times, or another file system mounted on one of its folders, could
  // change it.
  bool fromEntriesAlone = false;
  bool IsFolder(std::size_t i) const;
};

// Makes a listing's visit entries ready (FolderListing::visitFiles and
// visitAll) for a folder at the root or `belowRoot`.
void PrepareVisitEntries(FolderListing& listing, bool belowRoot);

// The entries a find-first hands out from a listing: "." and ".." first,
// where `dots` wants them and `wildcard` matches them, then the listing's
// entries at `places`, in order.
class PickedEntries final : public ListedEntries {
 public:
  PickedEntries(std::shared_ptr<const FolderListing> listing,
                std::shared_ptr<const FolderListing::Places> places, bool dots, std::string_view wildcard);
  std::size_t Count() const override { return dotCount_ + places_->size(); }
  std::string_view Name(std::size_t i) const override {
    return i < dotCount_ ? dots_[i] : listing_->names.ShownName((*places_)[i - dotCount_]);
  }
  std::uint8_t Attributes(std::size_t i) const override {
    return i < dotCount_ ? std::uint8_t{kAttrDirectory} : listing_->attributes[(*places_)[i - dotCount_]];
  }

 private:
  std::shared_ptr<const FolderListing> listing_;
  std::shared_ptr<const FolderListing::Places> places_;
  std::string_view dots_[2];
  std::size_t dotCount_ = 0;
};

// Whether a visit's listing asked with `mask` and `wildcard` hands out the
// entries made ready, and which: the file loop's ("*.*" with every
// attribute but hidden and folder) or the look at the folders' ("*.*" with
// every attribute).
std::shared_ptr<const ListedEntries> VisitEntriesFor(std::shared_ptr<const FolderListing> listing,
                                                     std::uint8_t mask, std::string_view wildcard,
                                                     bool belowRoot);

// A name that cannot stand in a drive path, or that would step out of its
// folder on the host, is never listed nor looked up.
bool IsDriveName(std::string_view name);

// Lists a host folder of the drive on `device`; null when it cannot be read
// or lies on another file system. A folder too large to be read in one piece
// lets `pump`, when given, run between its pieces, so that the window stays
// responsive; nothing of the listing is seen by anyone until it is done.
std::unique_ptr<FolderListing> ListHostFolder(const std::string& folder, dev_t device,
                                              EventPump* pump = nullptr);
// The same for a folder open for reading as `fd`, which stays open; `start`
// is ListingClock() as it was just before the folder was opened.
std::unique_ptr<FolderListing> ListOpenFolder(int fd, dev_t device, const timespec& start,
                                              EventPump* pump = nullptr);
// The clock whose ticks file times are stamped with: a change made from now on has a time from now on.
timespec ListingClock();

// Whether the folder at `folder` is still the one that was listed, unchanged.
bool StillAsListed(const std::string& folder, const FolderIdentity& listed);

// The listing `before` of the folder open as `fd`, where it still stands as
// a listing made now would: the folder is the one listed and unchanged
// (StillAsListed), the listing followed from its entries alone, and each of
// its folders is still a folder on `device`. Taken over where `before` is
// its only owner, copied otherwise; null where the folder is to be listed afresh.
std::unique_ptr<FolderListing> ListingStillStanding(int fd, dev_t device,
                                                    std::shared_ptr<const FolderListing> before);

}  // namespace parlivo
