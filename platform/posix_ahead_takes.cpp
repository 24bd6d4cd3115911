// The walk's side of the read-ahead: the main thread begins a walk ahead,
// hands on what follows from its own listings, and takes what the readers
// made as the walk reaches it (a listing for a visit, a file's first bytes,
// a document's text), dropping what the walk has passed; and it ends it all.
// It waits for a reader only for the step the walk needs now.
#include <algorithm>
#include <mutex>

#include "platform/posix_ahead_spin.h"
#include "platform/posix_read_ahead.h"

namespace parlivo {

void AheadReaders::Begin(AheadWalk walk, std::vector<AheadStep> steps) {
  if (threads_.empty()) StartReaders();
  std::vector<std::shared_ptr<Entry>> letGo;  // let go of once the lock is released
  letGo.push_back(std::move(taken_));
  std::vector<std::shared_ptr<Entry>> entries = MakeEntries(std::move(steps));
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    DropPlan(letGo);
    walk_ = std::move(walk);
    // The spare blocks serve every walk ahead that reads as many bytes.
    if (walk_.firstBytes > 0 && blockSize_ != walk_.firstBytes + 1) {
      blocks_.clear();
      blockSize_ = walk_.firstBytes + 1;
    }
    if (sparesSize_ != blockSize_) {
      spares_.clear();
      sparesSize_ = blockSize_;
    }
    InsertAfter(plan_.end(), std::move(entries));
    Publish();
    wake = idleReaders_ > 0 && ReaderMayTakeNext();
  }
  Wake(wake);
  TopUpBlocks();
}

void AheadReaders::UseTest(std::shared_ptr<const AheadTest> test) {
  // Only the main thread changes the walk, so it may look at it without the lock.
  if (walk_.test == test) return;
  std::lock_guard lock(mutex_);
  walk_.test = std::move(test);
}

void AheadReaders::Continue(std::vector<AheadStep> steps, std::shared_ptr<const AheadTest> test) {
  std::vector<std::shared_ptr<Entry>> entries = MakeEntries(std::move(steps));
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    walk_.test = std::move(test);
    InsertAfter(plan_.end(), std::move(entries));
    Publish();
    wake = idleReaders_ > 0 && ReaderMayTakeNext();
  }
  Wake(wake);
}

void AheadReaders::WaitWhileMaking(std::unique_lock<SpinLock>& lock, const std::shared_ptr<Entry>& entry,
                                   std::chrono::microseconds upTo) {
  const auto made = [&] { return entry->state.load(std::memory_order_acquire) != Entry::State::kMaking; };
  if (made()) return;
  // A moment's spin first: a file read from memory is there sooner than a sleeping thread wakes.
  const bool bounded = upTo != std::chrono::microseconds::max();
  const auto start = SteadyClock::now();
  lock.unlock();
  SpinWhile([&] { return !made(); }, start + (bounded ? std::min(kSpinMoment, upTo) : kSpinMoment));
  lock.lock();
  if (made()) return;
  mainWaits_ = true;
  if (bounded) {
    made_.wait_until(lock, start + upTo, made);
  } else {
    made_.wait(lock, made);
  }
  mainWaits_ = false;
}

void AheadReaders::AwaitDocumentsLetGo(std::chrono::milliseconds upTo) {
  std::unique_lock lock(mutex_);
  mainWaits_ = true;
  made_.wait_for(lock, upTo, [&] { return documentsMaking_ == 0; });
  mainWaits_ = false;
}

bool AheadReaders::ListingUnderWay(std::string_view hostFolder) const {
  return ListingUnderWay(lists_.find(hostFolder), hostFolder);
}

bool AheadReaders::ListingUnderWay(Lists::const_iterator found, std::string_view hostFolder) const {
  return (found != lists_.end() &&
          (*found->second)->state.load(std::memory_order_relaxed) == Entry::State::kMaking) ||
         ListedByAReader(hostFolder);
}

bool AheadReaders::StillListing(std::unique_lock<SpinLock>& lock, std::string_view hostFolder,
                                std::chrono::microseconds upTo) {
  if (!ListingUnderWay(hostFolder)) return false;
  mainWaits_ = true;
  const bool still = !made_.wait_for(lock, upTo, [&] { return !ListingUnderWay(hostFolder); });
  mainWaits_ = false;
  return still;
}

std::unique_ptr<FolderListing> AheadReaders::TakeListing(std::string_view hostFolder, std::uint64_t& node,
                                                         AheadFiles& files, bool& tooOld,
                                                         std::optional<std::chrono::microseconds> upTo,
                                                         bool* making) {
  tooOld = false;
  if (making) *making = false;
  const ClearOnReturn clear{letGo_};
  std::vector<std::shared_ptr<Entry>>& letGo = letGo_;
  letGo.push_back(std::move(taken_));  // the walk is done with the files of the folder before
  std::unique_ptr<FolderListing> listing;
  bool wake = false, tookFiles = false;
  {
    std::unique_lock lock(mutex_);
    // A large folder takes a reader a while: the walk serves the window system between two looks.
    auto found = lists_.find(hostFolder);
    if (upTo && making && ListingUnderWay(found, hostFolder)) {
      if (StillListing(lock, hostFolder, *upTo)) {
        *making = true;
        return nullptr;
      }
      found = lists_.find(hostFolder);  // the plan moved on while the walk waited
    }
    if (found == lists_.end()) return nullptr;
    const Plan::iterator at = found->second;
    const std::shared_ptr<Entry> entry = *at;
    const Held heldBefore = HeldNow();
    PopBefore(at, letGo);  // the walk has passed them
    WaitWhileMaking(lock, entry);
    AheadStep& step = entry->step;
    const std::int64_t moment = std::chrono::nanoseconds(limits_.moment).count();
    node = step.node;
    const bool made = entry->state.load(std::memory_order_relaxed) == Entry::State::kMade && step.listing;
    if (made && AheadNow() - step.listedAt <= moment) {
      listing = std::move(step.listing);
      files = FilesOfListing(step);
      const Plan::iterator first = std::next(at);
      Remove(at, letGo);
      tookFiles = TakeMadeRead(first, node, letGo);
    } else if (made) {
      tooOld = true;  // it stays, with what followed from it, for SettleTooOld
    } else {
      PopBelow(at, letGo);  // a listing that could not be made has nothing of its own to follow
      Remove(at, letGo);
    }
    LetGoLater(letGo);
    // Spinning readers see the room at once; sleeping ones hear of it once a good part is free.
    Publish();
    wake = idleReaders_ > 0 && RoomRegained(heldBefore);
  }
  Wake(wake);
  if (tookFiles) PrefetchTakenFiles();
  return listing;
}

bool AheadReaders::TakeMadeRead(Plan::iterator at, std::uint64_t node,
                                std::vector<std::shared_ptr<Entry>>& letGo) {
  if (at == plan_.end()) return false;
  const std::shared_ptr<Entry> entry = *at;
  const AheadStep& step = entry->step;
  if (step.kind != AheadStep::Kind::kRead || step.node != node || step.HoldsDocument() ||
      entry->state.load(std::memory_order_relaxed) != Entry::State::kMade)
    return false;
  Remove(at, letGo);
  taken_ = entry;
  takenNext_ = 0;
  return true;
}

void AheadReaders::PrefetchTakenFiles() const {
  // The walk serves the step's files one after another: their records, last
  // written on a reader's processor, are fetched all at once now rather
  // than a miss at a time as each is served.
  for (const AheadFile& file : taken_->step.files)
    for (std::size_t at = 0; at < sizeof(AheadFile); at += 64)
      __builtin_prefetch(reinterpret_cast<const char*>(&file) + at);
}

bool AheadReaders::SettleTooOld(std::string_view hostFolder, std::uint64_t node, const FolderListing* listed,
                                AheadFiles& files) {
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard lock(mutex_);
    const auto found = lists_.find(hostFolder);
    if (found == lists_.end()) return false;
    entry = *found->second;
    if (entry->step.node != node || entry->state.load(std::memory_order_relaxed) != Entry::State::kMade)
      return false;
  }
  // A made step no reader touches again: its listing is compared outside the
  // lock, which a large folder would hold for long.
  const bool same = listed && entry->step.listing && ListsTheSame(*entry->step.listing, *listed);
  std::vector<std::shared_ptr<Entry>> letGo;
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    const auto found = lists_.find(hostFolder);
    if (found == lists_.end() || *found->second != entry) return false;  // dropped meanwhile
    const Held heldBefore = HeldNow();
    if (same) {
      files = FilesOfListing(entry->step);
    } else {
      PopBelow(found->second, letGo);
    }
    Remove(found->second, letGo);
    LetGoLater(letGo);
    Publish();
    wake = idleReaders_ > 0 && RoomRegained(heldBefore);
  }
  Wake(wake);
  return same;
}

std::shared_ptr<AheadFile> AheadReaders::FromTaken(std::uint32_t index, bool& past) {
  std::vector<AheadFile>& files = taken_->step.files;
  while (takenNext_ < files.size() && files[takenNext_].index < index) ++takenNext_;
  past = takenNext_ == files.size();
  if (past || files[takenNext_].index != index) return nullptr;
  // It keeps its step, which holds its folder and its test, while it is served.
  return std::shared_ptr<AheadFile>(taken_, &files[takenNext_++]);
}

std::shared_ptr<AheadFile> AheadReaders::TakeFile(std::uint64_t node, std::uint32_t index,
                                                  std::chrono::microseconds upTo, bool* making) {
  if (making) *making = false;
  // The walk opens a folder's files one after another: mostly the next file of the step taken last.
  bool past = true;
  if (taken_ && taken_->step.node == node) {
    std::shared_ptr<AheadFile> file = FromTaken(index, past);
    if (file || !past) return file;
  }
  const ClearOnReturn clear{letGo_};
  std::vector<std::shared_ptr<Entry>>& letGo = letGo_;
  letGo.push_back(std::move(taken_));
  bool wake = false, lowOnBlocks = false, makeHere = false;
  std::size_t blocksMissing = 0, blockSize = 0;
  {
    std::unique_lock lock(mutex_);
    const Plan::iterator at = FindRead(node, index);
    // A document is taken by TakeDocument, with the walk's pump between two looks.
    if (at == plan_.end() || (*at)->step.HoldsDocument()) return nullptr;
    const std::shared_ptr<Entry> entry = *at;
    const Held heldBefore = HeldNow();
    PopBefore(at, letGo);
    WaitWhileMaking(lock, entry, making ? upTo : std::chrono::microseconds::max());
    if (making && entry->state.load(std::memory_order_relaxed) == Entry::State::kMaking) {
      *making = true;  // it stays, for the next look
    } else {
      // No reader took it yet: the walk reads its files itself, as a reader would.
      makeHere = entry->state.load(std::memory_order_relaxed) == Entry::State::kQueued;
      Remove(at, letGo);
      if (makeHere) Ready(*entry);
      taken_ = entry;
      takenNext_ = 0;
    }
    LetGoLater(letGo);
    Publish();
    wake = idleReaders_ > 0 && RoomRegained(heldBefore);
    lowOnBlocks = BlocksWanted(blocksMissing, blockSize);
  }
  Wake(wake);
  if (making && *making) return nullptr;
  if (makeHere) {
    std::vector<AheadStep> none;
    ReaderFolder here;  // its folder open for these files alone
    Make(*taken_, AheadWalk{}, none, here);
  } else {
    PrefetchTakenFiles();
  }
  if (lowOnBlocks) AddBlocks(blocksMissing, blockSize);
  return FromTaken(index, past);
}

std::shared_ptr<AheadFile> AheadReaders::TakeDocument(std::uint64_t node, std::uint32_t index,
                                                      std::chrono::microseconds upTo, bool& making) {
  making = false;
  const ClearOnReturn clear{letGo_};
  std::vector<std::shared_ptr<Entry>>& letGo = letGo_;
  letGo.push_back(std::move(taken_));  // the walk is done with the files before this one
  std::shared_ptr<AheadFile> file;
  bool wake = false;
  {
    std::unique_lock lock(mutex_);
    const Plan::iterator at = FindRead(node, index);
    if (at != plan_.end() && (*at)->step.HoldsDocument() && (*at)->step.files.front().index == index) {
      const std::shared_ptr<Entry> entry = *at;
      const Held heldBefore = HeldNow();
      PopBefore(at, letGo);
      WaitWhileMaking(lock, entry, upTo);
      making = entry->state.load(std::memory_order_relaxed) == Entry::State::kMaking;
      if (!making) {
        // One no reader took yet is the walk's to read, with its pump: it leaves the plan.
        if (entry->state.load(std::memory_order_relaxed) == Entry::State::kMade) {
          taken_ = entry;
          takenNext_ = 1;
          file = std::shared_ptr<AheadFile>(entry, &entry->step.files.front());
        }
        Remove(at, letGo);
      }
      Publish();
      wake = idleReaders_ > 0 && RoomRegained(heldBefore);
    }
    LetGoLater(letGo);
  }
  Wake(wake);
  return file;
}

bool AheadReaders::MoreFiles(std::uint64_t node, std::vector<AheadStep> steps, bool last) {
  std::vector<std::shared_ptr<Entry>> letGo;
  std::vector<std::shared_ptr<Entry>> entries = MakeEntries(std::move(steps));
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    const auto found = mores_.find(node);
    if (found == mores_.end()) return false;
    const Plan::iterator more = found->second;
    InsertAfter(more == plan_.begin() ? plan_.end() : std::prev(more), std::move(entries));
    if (last) Remove(more, letGo);
    Publish();
    wake = idleReaders_ > 0 && ReaderMayTakeNext();
  }
  Wake(wake);
  return true;
}

bool AheadReaders::BlocksWanted(std::size_t& missing, std::size_t& size) const {
  if (blocks_.size() * 2 >= kMostSpareBlocks || blockSize_ == 0) return false;
  missing = kMostSpareBlocks - blocks_.size();
  size = blockSize_;
  return true;
}

void AheadReaders::TopUpBlocks() {
  std::size_t missing = 0, size = 0;
  {
    std::lock_guard lock(mutex_);
    if (!BlocksWanted(missing, size)) return;
  }
  AddBlocks(missing, size);
}

void AheadReaders::AddBlocks(std::size_t missing, std::size_t size) {
  std::vector<std::unique_ptr<std::uint8_t[]>> made;
  made.reserve(missing);
  if (sparesSize_ != size) spares_.clear();
  while (!spares_.empty() && made.size() < missing) {
    made.push_back(std::move(spares_.back()));
    spares_.pop_back();
  }
  while (made.size() < missing) made.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(size));
  std::lock_guard lock(mutex_);
  if (size != blockSize_) return;
  for (auto& block : made)
    if (blocks_.size() < kMostSpareBlocks) blocks_.push_back(std::move(block));
}

void AheadReaders::KeepSpareBlock(std::unique_ptr<std::uint8_t[]> block, std::size_t size) {
  if (size != sparesSize_ || spares_.size() >= kMostSpareBlocks) return;
  spares_.push_back(std::move(block));
}

void AheadReaders::LetGoOf(std::vector<std::shared_ptr<const void>>& held) {
  {
    std::lock_guard lock(mutex_);
    for (std::shared_ptr<const void>& one : held) graveyard_.push_back(std::move(one));
  }
  held.clear();
}

void AheadReaders::DropAll() {
  std::vector<std::shared_ptr<Entry>> letGo;
  letGo.push_back(std::move(taken_));
  std::vector<std::shared_ptr<const void>> dropped;
  {
    std::unique_lock lock(mutex_);
    DropPlan(letGo);
    DropEarly(letGo);
    walk_ = AheadWalk{};
    // The spare blocks are kept for the next round: freeing them all here
    // took the main thread 3 to 4 ms at the end of a round.
    Publish();
    documentsMet_.store(false, std::memory_order_relaxed);
    // The steps being made stay with their readers, who let go of them when
    // their calls return, and so does what a reader is closing now; all the
    // rest is closed before this returns.
    dropped.swap(graveyard_);
  }
}

}  // namespace parlivo
