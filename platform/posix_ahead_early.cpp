// Listings made apart from the walk ahead's plan: a folder far larger than
// the others is listed by a reader as the round begins, and its List step in
// the plan, or the walk itself, takes that listing when the folder still
// stands as it was listed. And the same look for a listing of the plan that
// was made earlier than a moment ago. Every look at the folder is made
// outside the queue's lock.
#include <algorithm>
#include <mutex>

#include "platform/posix_read_ahead.h"

namespace parlivo {

template <typename StillThere>
std::unique_ptr<FolderListing> AheadReaders::TakeIfStillAsListed(const std::shared_ptr<Entry>& entry,
                                                                 StillThere stillThere) {
  FolderIdentity identity;
  {
    std::lock_guard lock(mutex_);
    if (!stillThere() || entry->state.load(std::memory_order_relaxed) != Entry::State::kMade ||
        !entry->step.listing)
      return nullptr;
    identity = entry->step.listing->identity;
  }
  // A step's folder is set when it is queued and never changes.
  if (!StillAsListed(entry->step.hostFolder, identity)) return nullptr;
  std::lock_guard lock(mutex_);
  if (!stillThere() || !entry->step.listing) return nullptr;  // taken or dropped meanwhile
  return std::move(entry->step.listing);
}

std::unique_ptr<FolderListing> AheadReaders::TakeStillAsListed(std::string_view hostFolder,
                                                               std::uint64_t node, AheadFiles& files) {
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard lock(mutex_);
    const auto found = lists_.find(hostFolder);
    if (found == lists_.end() || (*found->second)->step.node != node) return nullptr;
    entry = *found->second;
  }
  const auto stillThere = [&] {
    const auto found = lists_.find(hostFolder);
    return found != lists_.end() && *found->second == entry;
  };
  std::unique_ptr<FolderListing> listing = TakeIfStillAsListed(entry, stillThere);
  if (!listing) return nullptr;
  std::vector<std::shared_ptr<Entry>> letGo;
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    const Held heldBefore = HeldNow();
    files = FilesOfListing(entry->step);
    // Only the main thread takes a step off the plan, so it is still there.
    Remove(lists_.find(hostFolder)->second, letGo);
    LetGoLater(letGo);
    Publish();
    wake = idleReaders_ > 0 && RoomRegained(heldBefore);
  }
  Wake(wake);
  return listing;
}

void AheadReaders::ListEarly(std::vector<EarlyFolder> folders) {
  if (threads_.empty()) StartReaders();
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    for (EarlyFolder& early : folders) {
      const std::string& folder = early.hostFolder;
      if (early_.size() >= kMostEarly) break;
      if (FindEarly(folder) != early_.end()) continue;
      // Once a reader has its List step, there is nothing to win.
      const auto listed = lists_.find(std::string_view(folder));
      if (listed != lists_.end() &&
          (*listed->second)->state.load(std::memory_order_relaxed) != Entry::State::kQueued)
        continue;
      auto entry = std::make_shared<Entry>();
      entry->early = true;
      entry->step.kind = AheadStep::Kind::kList;
      entry->step.hostFolder = folder;
      entry->step.depth = 2;  // below the root, as every folder remembered as large is
      entry->step.rest = std::move(early.before);
      early_.push_back(std::move(entry));
      ++earlyQueued_;
    }
    Publish();
    wake = idleReaders_ > 0 && earlyQueued_ > 0;
  }
  Wake(wake);
}

std::unique_ptr<FolderListing> AheadReaders::TakeEarlyListing(std::string_view hostFolder) {
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard lock(mutex_);
    const auto found = FindEarly(hostFolder);
    if (found == early_.end()) return nullptr;
    entry = *found;
  }
  std::unique_ptr<FolderListing> listing = TakeIfStillAsListed(
      entry, [&] { return FindEarly(hostFolder) != early_.end() && *FindEarly(hostFolder) == entry; });
  if (!listing) return nullptr;
  std::vector<std::shared_ptr<Entry>> letGo;
  {
    std::lock_guard lock(mutex_);
    const auto found = FindEarly(hostFolder);
    if (found != early_.end() && *found == entry) {
      letGo.push_back(std::move(*found));
      early_.erase(found);
    }
    LetGoLater(letGo);
  }
  return listing;
}

std::shared_ptr<AheadReaders::Entry> AheadReaders::TakeEarly() {
  if (earlyQueued_ == 0) return nullptr;
  for (const std::shared_ptr<Entry>& entry : early_) {
    if (entry->state.load(std::memory_order_relaxed) != Entry::State::kQueued) continue;
    entry->state.store(Entry::State::kMaking, std::memory_order_relaxed);
    --earlyQueued_;
    return entry;
  }
  return nullptr;
}

void AheadReaders::AdoptEarly(Entry& entry, std::vector<std::shared_ptr<Entry>>& letGo) {
  const auto found = FindEarly(entry.step.hostFolder);
  if (found == early_.end()) return;
  Entry& early = **found;
  switch (early.state.load(std::memory_order_relaxed)) {
    case Entry::State::kMaking:
      return;  // its reader is inside the folder: the step is made without a listing, and the walk takes it
    case Entry::State::kQueued:
      --earlyQueued_;  // too late to be early: the step lists the folder itself
      entry.step.rest = std::move(early.step.rest);
      break;
    case Entry::State::kMade:
      entry.step.listing = std::move(early.step.listing);
      entry.step.folder = std::move(early.step.folder);
      entry.step.listedAt = early.step.listedAt;
      break;
  }
  letGo.push_back(std::move(*found));
  early_.erase(found);
}

std::vector<std::shared_ptr<AheadReaders::Entry>>::iterator AheadReaders::FindEarly(
    std::string_view hostFolder) {
  return std::find_if(early_.begin(), early_.end(), [&](const std::shared_ptr<Entry>& entry) {
    return entry->step.hostFolder == hostFolder;
  });
}

void AheadReaders::DropEarly(std::vector<std::shared_ptr<Entry>>& letGo) {
  for (std::shared_ptr<Entry>& entry : early_) {
    if (entry->state.load(std::memory_order_relaxed) == Entry::State::kMaking) {
      entry->dropped = true;  // its reader lets it go
    } else {
      letGo.push_back(std::move(entry));
    }
  }
  early_.clear();
  earlyQueued_ = 0;
}

}  // namespace parlivo
