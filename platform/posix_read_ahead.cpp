#include "platform/posix_read_ahead.h"

#include <immintrin.h>
#include <malloc.h>

#include <algorithm>
#include <mutex>

#include "platform/posix_ahead_document.h"

namespace parlivo {
namespace {

using SteadyClock = std::chrono::steady_clock;
// How long a thread spins for what it waits for before it sleeps.
constexpr auto kSpinMoment = std::chrono::microseconds(50);

// Spins while `condition` holds, until `until` at most.
template <typename Condition>
void SpinWhile(Condition condition, SteadyClock::time_point until) {
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (!condition()) return;
      _mm_pause();
    }
    if (SteadyClock::now() >= until) return;
  }
}

// Each reader allocates from a heap of its own, where the large blocks of a
// listing it made stay as room once freed, if the allocator served them from
// there: left to itself it does so for ever larger blocks once the main
// thread has freed one (up to 32 MB), and after some rounds every reader's
// heap kept the room of the largest folder it listed (116 MB after 20
// rounds over a folder of 200,000 files, against 55 MB without readers).
// Blocks of a megabyte and more are mapped apart and given back whole when
// freed, and a heap gives back free room at its top past 2 MB: 65 MB after
// 20 such rounds, and a megabyte more or less over a wide tree.
void KeepTheHeapsFlat() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 2 << 20);
  });
}

}  // namespace

AheadReaders::AheadReaders(Limits limits)
    : limits_(limits), documents_(limits.documents.value_or(0)), next_(plan_.end()) {}

// Stop() has joined or let go of every reader; the last of them to end, or
// the owner, frees what is left.
AheadReaders::~AheadReaders() = default;

void AheadReaders::Stop() {
  DropAll();
  std::vector<bool> making;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    Publish();
    making = inStep_;
  }
  work_.notify_all();
  disk_.notify_all();
  // A reader that is not making a step ends at once; one that is may be held
  // in its call for good, and ends when it returns, if ever.
  for (std::size_t i = 0; i < threads_.size(); ++i) {
    if (making[i]) {
      threads_[i].detach();
    } else {
      threads_[i].join();
    }
  }
}

void AheadReaders::StartReaders() {
  KeepTheHeapsFlat();
  const unsigned count = std::max({limits_.readers, limits_.diskReaders, limits_.readers + documents_, 1u});
  inStep_.assign(count, false);
  listing_.assign(count, std::string());
  for (unsigned i = 0; i < count; ++i)
    threads_.emplace_back([pool = shared_from_this(), i] { pool->Readers(i); });
}

void AheadReaders::Wake(bool readersAsleep) {
  if (readersAsleep) work_.notify_all();
}

void AheadReaders::Begin(AheadWalk walk, std::vector<AheadStep> steps) {
  if (threads_.empty()) StartReaders();
  std::vector<std::shared_ptr<Entry>> letGo;  // let go of once the lock is released
  letGo.push_back(std::move(taken_));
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
    InsertAfter(plan_.end(), std::move(steps));
    Publish();
    wake = idleReaders_ > 0 && ReaderMayTakeNext();
  }
  Wake(wake);
  TopUpBlocks();
}

void AheadReaders::UseTest(std::shared_ptr<const AheadTest> test) {
  std::lock_guard lock(mutex_);
  walk_.test = std::move(test);
}

void AheadReaders::Continue(std::vector<AheadStep> steps, std::shared_ptr<const AheadTest> test) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    walk_.test = std::move(test);
    InsertAfter(plan_.end(), std::move(steps));
    Publish();
    wake = idleReaders_ > 0 && ReaderMayTakeNext();
  }
  Wake(wake);
}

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

bool AheadReaders::RoomRegained(std::size_t heldBefore) const {
  // Not for every step taken: each wake costs the main thread a call.
  const std::size_t mark = limits_.mostSteps * 3 / 4;
  return heldBefore >= mark && heldSteps_ < mark && ReaderMayTakeNext();
}

void AheadReaders::Ready(Entry& entry) {
  entry.step.test = walk_.test;
  for (AheadFile& file : entry.step.files) {
    file.test = entry.step.test.get();
    if (!blocks_.empty() && file.firstBytes + 1 <= blockSize_) {
      file.bytes = std::move(blocks_.back());
      file.poolBlockSize = blockSize_;
      blocks_.pop_back();
    }
  }
}

void AheadReaders::Make(Entry& entry, const AheadWalk& walk, std::vector<AheadStep>& following) {
  AheadStep& step = entry.step;
  if (step.HoldsDocument()) {
    AheadFile& file = step.files.front();
    if (walk.documents && documents_ > 0) {
      ReadDocumentAhead(file, *walk.documents,
                        [&entry] { return entry.givenUp.load(std::memory_order_acquire); });
    } else {
      file.code = kIoGivenUp;  // the walk reads it itself
    }
    return;
  }
  if (step.kind == AheadStep::Kind::kRead) {
    const auto start = SteadyClock::now();
    for (AheadFile& file : step.files) ReadAheadOne(file);
    if (!step.files.empty()) NoteReadTime((SteadyClock::now() - start) / step.files.size());
    return;
  }
  if (step.kind == AheadStep::Kind::kMoreFolders) {
    StepsOfMoreFolders(step, walk, following);
    return;
  }
  // A listing made early, or taken from one made early, is not made again.
  if (!step.listing) ListAheadOne(step, walk.device);
  if (!entry.early) StepsOfListing(step, walk, following);
}

// A file the system holds in memory is opened, read and closed in some tens
// of microseconds; one from the disk takes a millisecond or more.
constexpr auto kMemoryBoundPerFile = std::chrono::microseconds(60);

void AheadReaders::NoteReadTime(std::chrono::nanoseconds perFile) {
  if (perFile >= limits_.diskBoundPerFile) {
    if (!diskBound_.exchange(true, std::memory_order_relaxed) && limits_.diskReaders > limits_.readers) {
      // The lock orders the change before a sleeping reader's look at it.
      { std::lock_guard lock(mutex_); }
      disk_.notify_all();
    }
  } else if (perFile <= std::min<std::chrono::nanoseconds>(kMemoryBoundPerFile, limits_.diskBoundPerFile)) {
    diskBound_.store(false, std::memory_order_relaxed);
  }
}

void AheadReaders::Readers(unsigned index) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The walk's main thread leaves the closing of what it dropped to the readers.
    LetGoOfTheDropped(lock);
    // A further reader sleeps while the reads do not wait for the disk.
    if (!Works(index)) {
      disk_.wait(lock, [&] { return stop_ || Works(index); });
      if (stop_) return;
    }
    // A moment's spin before sleeping: the walk takes what was made moments
    // after it was made, and waking a sleeping thread costs more than reading a small file.
    for (const auto until = SteadyClock::now() + kSpinMoment; !stop_ && !ReaderMayTakeNext();) {
      if (SteadyClock::now() >= until) {
        ++idleReaders_;
        work_.wait(lock, [&] { return stop_ || !Works(index) || ReaderMayTakeNext(); });
        --idleReaders_;
        break;
      }
      lock.unlock();
      SpinWhile([&] { return !workWaits_.load(std::memory_order_acquire); }, until);
      lock.lock();
    }
    if (stop_) return;
    if (!Works(index) || !ReaderMayTakeNext()) continue;
    // A folder to list early goes before the plan: it is what the walk would wait for longest.
    std::shared_ptr<Entry> entry = TakeEarly();
    const bool early = entry != nullptr;
    std::vector<std::shared_ptr<Entry>> adopted;
    if (!early) {
      entry = *next_;
      if (diskBound_.load(std::memory_order_relaxed)) SplitForTheDisk(next_);
      entry->state.store(Entry::State::kMaking, std::memory_order_relaxed);
      SkipTaken();
      --queued_;
      Ready(*entry);
      ++heldSteps_;
      entry->held = entry->step.files.size() * walk_.firstBytes;
      heldBytes_ += entry->held;
      if (entry->step.kind == AheadStep::Kind::kList) AdoptEarly(*entry, adopted);
    }
    inStep_[index] = true;
    const bool document = entry->step.HoldsDocument();
    // The first document of a round sets the further readers to work.
    const bool firstDocument = document && !documentsMet_.exchange(true, std::memory_order_relaxed);
    documentsMaking_ += document;
    // A folder another reader is still listing, perhaps for good, is left to
    // the walk: its step is made without a listing.
    const bool listing = entry->step.kind == AheadStep::Kind::kList && !entry->step.listing;
    const bool listedElsewhere = listing && ListedByAReader(entry->step.hostFolder);
    if (listing && !listedElsewhere) listing_[index] = entry->step.hostFolder;
    Publish();
    const AheadWalk walk = walk_;
    lock.unlock();
    adopted.clear();  // what an early listing left, once its listing went to the step
    if (firstDocument) disk_.notify_all();
    std::vector<AheadStep> following;
    if (!listedElsewhere) Make(*entry, walk, following);  // the step is this reader's alone while it makes it
    lock.lock();
    inStep_[index] = false;
    listing_[index].clear();
    bool wakeReaders = false;
    if (entry->dropped) {
      if (!early) {
        --heldSteps_;
        heldBytes_ -= entry->held;
      }
      LetGoOfOwnStep(entry, following, lock);
    } else if (early) {
      entry->state.store(Entry::State::kMade, std::memory_order_release);
    } else {
      // A file's block is counted whole, as the bound reserved it.
      const std::size_t bytes = HeldBytes(entry->step);
      heldBytes_ = heldBytes_ - entry->held + bytes;
      entry->held = bytes;
      entry->state.store(Entry::State::kMade, std::memory_order_release);
      if (!following.empty()) {
        InsertAfter(entry->self, std::move(following));
        wakeReaders = idleReaders_ > 0;
      }
    }
    // Counted till what a dropped one held is closed; a reading program is
    // free again, and a reader waiting for one may take the next document.
    documentsMaking_ -= document;
    const bool wakeOne = !wakeReaders && document && idleReaders_ > 0;
    Publish();
    const bool wakeMain = mainWaits_;
    if (wakeReaders || wakeOne || wakeMain) {
      lock.unlock();
      if (wakeReaders) work_.notify_all();
      if (wakeOne) work_.notify_one();
      if (wakeMain) made_.notify_all();
      lock.lock();
    }
  }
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

bool AheadReaders::ListedByAReader(std::string_view hostFolder) const {
  return std::find(listing_.begin(), listing_.end(), hostFolder) != listing_.end();
}

bool AheadReaders::ListingBeingMade(std::string_view hostFolder, std::chrono::microseconds upTo) {
  std::unique_lock lock(mutex_);
  const auto making = [&] {
    const auto found = lists_.find(hostFolder);
    return (found != lists_.end() &&
            (*found->second)->state.load(std::memory_order_relaxed) == Entry::State::kMaking) ||
           ListedByAReader(hostFolder);
  };
  if (!making()) return false;
  mainWaits_ = true;
  const bool still = !made_.wait_for(lock, upTo, [&] { return !making(); });
  mainWaits_ = false;
  return still;
}

std::unique_ptr<FolderListing> AheadReaders::TakeListing(std::string_view hostFolder, std::uint64_t& node,
                                                         AheadFiles& files, bool& tooOld) {
  tooOld = false;
  std::vector<std::shared_ptr<Entry>> letGo;
  letGo.push_back(std::move(taken_));  // the walk is done with the files of the folder before
  std::unique_ptr<FolderListing> listing;
  bool wake = false;
  {
    std::unique_lock lock(mutex_);
    const auto found = lists_.find(hostFolder);
    if (found == lists_.end()) return nullptr;
    const Plan::iterator at = found->second;
    const std::shared_ptr<Entry> entry = *at;
    const std::size_t heldBefore = heldSteps_;
    PopBefore(at, letGo);  // the walk has passed them
    WaitWhileMaking(lock, entry);
    AheadStep& step = entry->step;
    const std::int64_t moment = std::chrono::nanoseconds(limits_.moment).count();
    node = step.node;
    const bool made = entry->state.load(std::memory_order_relaxed) == Entry::State::kMade && step.listing;
    if (made && AheadNow() - step.listedAt <= moment) {
      listing = std::move(step.listing);
      files = FilesOfListing(step);
      Remove(at, letGo);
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
  return listing;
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
    const std::size_t heldBefore = heldSteps_;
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

AheadFiles AheadReaders::FilesOfListing(AheadStep& step) {
  return AheadFiles{std::move(step.candidates),
                    step.candidatesQueued,
                    step.folder,
                    step.depth,
                    walk_.device,
                    walk_.firstBytes,
                    walk_.test};
}

std::shared_ptr<AheadFile> AheadReaders::FromTaken(std::uint32_t index, bool& past) {
  std::vector<AheadFile>& files = taken_->step.files;
  while (takenNext_ < files.size() && files[takenNext_].index < index) ++takenNext_;
  past = takenNext_ == files.size();
  if (past || files[takenNext_].index != index) return nullptr;
  // It keeps its step, which holds its folder and its test, while it is served.
  return std::shared_ptr<AheadFile>(taken_, &files[takenNext_++]);
}

std::shared_ptr<AheadFile> AheadReaders::TakeFile(std::uint64_t node, std::uint32_t index) {
  // The walk opens a folder's files one after another: mostly the next file of the step taken last.
  bool past = true;
  if (taken_ && taken_->step.node == node) {
    std::shared_ptr<AheadFile> file = FromTaken(index, past);
    if (file || !past) return file;
  }
  std::vector<std::shared_ptr<Entry>> letGo;
  letGo.push_back(std::move(taken_));
  bool wake = false, lowOnBlocks = false, makeHere = false;
  {
    std::unique_lock lock(mutex_);
    const Plan::iterator at = FindRead(node, index);
    // A document is taken by TakeDocument, with the walk's pump between two looks.
    if (at == plan_.end() || (*at)->step.HoldsDocument()) return nullptr;
    const std::shared_ptr<Entry> entry = *at;
    const std::size_t heldBefore = heldSteps_;
    PopBefore(at, letGo);
    WaitWhileMaking(lock, entry);
    // No reader took it yet: the walk reads its files itself, as a reader would.
    makeHere = entry->state.load(std::memory_order_relaxed) == Entry::State::kQueued;
    Remove(at, letGo);
    if (makeHere) Ready(*entry);
    taken_ = entry;
    takenNext_ = 0;
    LetGoLater(letGo);
    Publish();
    wake = idleReaders_ > 0 && RoomRegained(heldBefore);
    lowOnBlocks = blocks_.size() * 2 < kMostSpareBlocks;
  }
  Wake(wake);
  if (makeHere) {
    std::vector<AheadStep> none;
    Make(*taken_, AheadWalk{}, none);
  }
  if (lowOnBlocks) TopUpBlocks();
  return FromTaken(index, past);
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

std::shared_ptr<AheadFile> AheadReaders::TakeDocument(std::uint64_t node, std::uint32_t index,
                                                      std::chrono::microseconds upTo, bool& making) {
  making = false;
  std::vector<std::shared_ptr<Entry>> letGo;
  letGo.push_back(std::move(taken_));  // the walk is done with the files before this one
  std::shared_ptr<AheadFile> file;
  bool wake = false;
  {
    std::unique_lock lock(mutex_);
    const Plan::iterator at = FindRead(node, index);
    if (at != plan_.end() && (*at)->step.HoldsDocument() && (*at)->step.files.front().index == index) {
      const std::shared_ptr<Entry> entry = *at;
      const std::size_t heldBefore = heldSteps_;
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
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    const auto found = mores_.find(node);
    if (found == mores_.end()) return false;
    const Plan::iterator more = found->second;
    InsertAfter(more == plan_.begin() ? plan_.end() : std::prev(more), std::move(steps));
    if (last) Remove(more, letGo);
    Publish();
    wake = idleReaders_ > 0 && ReaderMayTakeNext();
  }
  Wake(wake);
  return true;
}

void AheadReaders::TopUpBlocks() {
  std::size_t missing = 0, size = 0;
  {
    std::lock_guard lock(mutex_);
    if (blocks_.size() * 2 >= kMostSpareBlocks || blockSize_ == 0) return;
    missing = kMostSpareBlocks - blocks_.size();
    size = blockSize_;
  }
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
  // Read without the lock: only the main thread sets the size, in Begin.
  if (spares_.size() >= kMostSpareBlocks || size != blockSize_) return;
  if (sparesSize_ != blockSize_) {
    spares_.clear();
    sparesSize_ = blockSize_;
  }
  spares_.push_back(std::move(block));
}

void AheadReaders::LetGoOfTheDropped(std::unique_lock<SpinLock>& lock) {
  if (graveyard_.empty()) return;
  std::vector<std::shared_ptr<const void>> dropped;
  dropped.swap(graveyard_);
  lock.unlock();
  dropped.clear();
  lock.lock();
}

void AheadReaders::LetGoOfOwnStep(std::shared_ptr<Entry>& entry, std::vector<AheadStep>& following,
                                  std::unique_lock<SpinLock>& lock) {
  lock.unlock();
  entry.reset();
  following.clear();
  lock.lock();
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
