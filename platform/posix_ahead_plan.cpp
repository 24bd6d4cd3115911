// The walk ahead's plan: its steps kept in the walk's order, each with an
// order number so that two places can be told apart without walking the
// list, and the steps dropped from it, which a reader lets go of; whether a
// reader may take the next step, within the bounds of what is held ahead.
// Every function here runs with the queue's lock held.
#include <tuple>

#include "platform/posix_read_ahead.h"

namespace parlivo {

std::vector<std::shared_ptr<AheadReaders::Entry>> AheadReaders::MakeEntries(std::vector<AheadStep> steps) {
  std::vector<std::shared_ptr<Entry>> entries;
  entries.reserve(steps.size());
  for (AheadStep& step : steps) {
    auto entry = std::make_shared<Entry>();
    entry->step = std::move(step);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void AheadReaders::InsertAfter(Plan::iterator at, std::vector<std::shared_ptr<Entry>> steps) {
  if (steps.empty()) return;
  const Plan::iterator before = at == plan_.end() ? plan_.begin() : std::next(at);
  const auto bounds = [&] {
    return std::pair<std::uint64_t, std::uint64_t>{at == plan_.end() ? 0 : (*at)->order,
                                                   before == plan_.end() ? UINT64_MAX : (*before)->order};
  };
  auto [low, high] = bounds();
  if (high - low <= steps.size()) {
    Renumber();
    std::tie(low, high) = bounds();
  }
  const std::uint64_t stride = (high - low) / (steps.size() + 1);
  Plan::iterator first = plan_.end();
  std::uint64_t order = low;
  for (std::shared_ptr<Entry>& entry : steps) {
    entry->order = order += stride;
    const Plan::iterator placed = Place(before, std::move(entry));
    (*placed)->self = placed;
    if (first == plan_.end()) first = placed;
    const AheadStep& queued = (*placed)->step;
    if (queued.kind == AheadStep::Kind::kList) {
      lists_.emplace(std::string_view(queued.hostFolder), placed);
    } else if (queued.kind == AheadStep::Kind::kRead) {
      reads_.emplace(queued.node, placed);  // the first of its listing's stays the one found
    } else if (queued.kind == AheadStep::Kind::kMore) {
      mores_.emplace(queued.node, placed);
    }
    ++queued_;
  }
  // The first step to take is the earliest queued one.
  if (next_ == plan_.end() || (*first)->order < (*next_)->order) next_ = first;
}

void AheadReaders::SplitForTheDisk(Plan::iterator at) {
  AheadStep& step = (*at)->step;
  if (step.kind != AheadStep::Kind::kRead || step.HoldsDocument() ||
      step.files.size() <= kFilesPerStepFromDisk)
    return;
  std::vector<AheadStep> rest(1);
  rest[0].kind = AheadStep::Kind::kRead;
  rest[0].depth = step.depth;
  rest[0].node = step.node;
  rest[0].folder = step.folder;
  rest[0].files.reserve(step.files.size() - kFilesPerStepFromDisk);
  for (std::size_t i = kFilesPerStepFromDisk; i < step.files.size(); ++i)
    rest[0].files.push_back(std::move(step.files[i]));
  while (step.files.size() > kFilesPerStepFromDisk) step.files.pop_back();
  InsertAfter(at, std::move(rest));
}

void AheadReaders::Renumber() {
  std::uint64_t order = std::uint64_t{1} << 62;
  for (const std::shared_ptr<Entry>& entry : plan_) entry->order = order += std::uint64_t{1} << 40;
}

void AheadReaders::Remove(Plan::iterator at, std::vector<std::shared_ptr<Entry>>& letGo) {
  Entry& entry = **at;
  if (entry.step.kind == AheadStep::Kind::kList) {
    const auto found = lists_.find(std::string_view(entry.step.hostFolder));
    if (found != lists_.end() && found->second == at) lists_.erase(found);
  } else if (entry.step.kind == AheadStep::Kind::kMore) {
    const auto found = mores_.find(entry.step.node);
    if (found != mores_.end() && found->second == at) mores_.erase(found);
  } else if (entry.step.kind == AheadStep::Kind::kMoreFolders) {
    // a mark of folders is looked up by no one
  } else if (const auto found = reads_.find(entry.step.node); found != reads_.end() && found->second == at) {
    // The listing's next Read step, which follows this one, is found from now on.
    const Plan::iterator after = std::next(at);
    if (after != plan_.end() && (*after)->step.kind == AheadStep::Kind::kRead &&
        (*after)->step.node == entry.step.node) {
      found->second = after;
    } else {
      reads_.erase(found);
    }
  }
  switch (entry.state.load(std::memory_order_relaxed)) {
    case Entry::State::kQueued:
      --queued_;
      break;
    case Entry::State::kMaking:
      entry.dropped = true;  // its reader lets it go, and gives back what it holds
      entry.givenUp.store(true, std::memory_order_release);  // a reading program's reader gives up its wait
      break;
    case Entry::State::kMade:
      --heldSteps_;
      heldBytes_ -= entry.held;
      break;
  }
  if (next_ == at) ++next_;
  letGo.push_back(std::move(*at));
  spareNodes_.splice(spareNodes_.end(), plan_, at);
  SkipTaken();
}

AheadReaders::Plan::iterator AheadReaders::Place(Plan::iterator before, std::shared_ptr<Entry> entry) {
  if (spareNodes_.empty()) return plan_.insert(before, std::move(entry));
  const Plan::iterator node = spareNodes_.begin();
  *node = std::move(entry);
  plan_.splice(before, spareNodes_, node);
  return node;
}

void AheadReaders::SkipTaken() {
  while (next_ != plan_.end() && (*next_)->state.load(std::memory_order_relaxed) != Entry::State::kQueued)
    ++next_;
}

void AheadReaders::PopBefore(Plan::iterator until, std::vector<std::shared_ptr<Entry>>& letGo) {
  while (plan_.begin() != until) Remove(plan_.begin(), letGo);
}

void AheadReaders::PopBelow(Plan::iterator at, std::vector<std::shared_ptr<Entry>>& letGo) {
  const AheadStep& folder = (*at)->step;
  for (Plan::iterator next = std::next(at); next != plan_.end(); next = std::next(at)) {
    const AheadStep& step = (*next)->step;
    const bool below =
        step.depth > folder.depth || (step.kind != AheadStep::Kind::kList && step.node == folder.node);
    if (!below) break;
    Remove(next, letGo);
  }
}

void AheadReaders::DropPlan(std::vector<std::shared_ptr<Entry>>& letGo) {
  PopBefore(plan_.end(), letGo);
  next_ = plan_.end();
}

void AheadReaders::LetGoLater(std::vector<std::shared_ptr<Entry>>& letGo) {
  for (std::shared_ptr<Entry>& entry : letGo)
    if (entry) graveyard_.push_back(std::move(entry));
  letGo.clear();
}

// What the readers may take, and what a step takes with it.

bool AheadReaders::ReaderMayTakeNext() const {
  if (earlyQueued_ > 0) return true;
  if (next_ == plan_.end()) return false;
  const AheadStep& step = (*next_)->step;
  // A folder's further files are queued as the walk comes to them: no reader goes past them meanwhile.
  if (step.kind == AheadStep::Kind::kMore) return false;
  // A listing queues the steps below it, and a mark the folders after it:
  // past this many queued, the walk is left to catch up.
  if ((step.kind == AheadStep::Kind::kList || step.kind == AheadStep::Kind::kMoreFolders) &&
      queued_ > kMostQueued)
    return false;
  // Each document ahead holds a reading program: past as many as there may
  // be, the walk's order waits for one to be done.
  if (step.HoldsDocument() && documents_ > 0 && documentsMaking_ >= documents_) return false;
  // One step is always let through, however large, so that none waits for room forever.
  if (heldSteps_ == 0) return true;
  const std::size_t reserved = step.files.size() * walk_.firstBytes;
  return heldSteps_ < limits_.mostSteps && heldBytes_ + reserved <= limits_.mostBytes;
}

bool AheadReaders::RoomRegained(const Held& before) const {
  // Not for every step taken: each wake costs the main thread a call. Over
  // files held in memory the bytes fill first (a block is counted whole).
  const std::size_t steps = limits_.mostSteps * 3 / 4, bytes = limits_.mostBytes / 4 * 3;
  const bool regained =
      (before.steps >= steps && heldSteps_ < steps) || (before.bytes >= bytes && heldBytes_ < bytes);
  return regained && ReaderMayTakeNext();
}

void AheadReaders::Ready(Entry& entry) {
  if (entry.step.test != walk_.test) entry.step.test = walk_.test;
  for (AheadFile& file : entry.step.files) {
    file.test = entry.step.test.get();
    if (!blocks_.empty() && file.firstBytes + 1 <= blockSize_) {
      file.bytes = std::move(blocks_.back());
      file.poolBlockSize = blockSize_;
      blocks_.pop_back();
    }
  }
}

bool AheadReaders::ListedByAReader(std::string_view hostFolder) const {
  return listingNow_ > 0 && std::find(listing_.begin(), listing_.end(), hostFolder) != listing_.end();
}

AheadFiles AheadReaders::FilesOfListing(AheadStep& step) {
  return AheadFiles{std::move(step.candidates),
                    step.candidatesQueued,
                    step.folder,
                    step.depth,
                    walk_.device,
                    walk_.firstBytes,
                    walk_.test};
}

AheadReaders::Plan::iterator AheadReaders::FindRead(std::uint64_t node, std::uint32_t index) {
  const auto found = reads_.find(node);
  if (found == reads_.end()) return plan_.end();
  const auto ofListing = [&](Plan::iterator at) {
    return at != plan_.end() && (*at)->step.kind == AheadStep::Kind::kRead && (*at)->step.node == node;
  };
  Plan::iterator at = found->second;
  while (ofListing(at) && (*at)->step.files.back().index < index) ++at;
  if (!ofListing(at) || (*at)->step.files.front().index > index) return plan_.end();
  return at;
}

}  // namespace parlivo
