// The pool of readers: threads of the drive layer's own that take the walk
// ahead's steps in order and make them (list a folder, read a few files, or
// a document through a reading program), started with the first walk ahead
// and stopped without waiting for one held in a call to the drive.
#include "platform/posix_read_ahead.h"

#include <malloc.h>

#include <algorithm>
#include <mutex>

#include "platform/posix_ahead_document.h"
#include "platform/posix_ahead_spin.h"

namespace parlivo {
namespace {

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

AheadReaders::AheadReaders(Limits limits, bool readsDocuments)
    : limits_(limits),
      ownTables_(!readsDocuments),
      documents_(readsDocuments ? limits.documents.value_or(0) : 0),
      next_(plan_.end()) {}

bool AheadReaders::ReadsDocuments() const { return !ownTables_; }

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
  listing_.assign(count, std::string_view());
  for (unsigned i = 0; i < count; ++i)
    threads_.emplace_back([pool = shared_from_this(), i] { pool->Readers(i); });
}

void AheadReaders::Wake(bool readersAsleep) {
  if (readersAsleep) work_.notify_all();
}

void AheadReaders::Make(Entry& entry, const AheadWalk& walk, std::vector<AheadStep>& following,
                        ReaderFolder& held) {
  AheadStep& step = entry.step;
  if (step.HoldsDocument()) {
    AheadFile& file = step.files.front();
    if (walk.documents && documents_ > 0) {
      ReadDocumentAhead(
          file, *walk.documents, [&entry] { return entry.givenUp.load(std::memory_order_acquire); }, held);
    } else {
      file.code = kIoGivenUp;  // the walk reads it itself
    }
    return;
  }
  if (step.kind == AheadStep::Kind::kRead) {
    const auto start = SteadyClock::now();
    for (AheadFile& file : step.files) ReadAheadOne(file, held);
    if (!step.files.empty()) NoteReadTime((SteadyClock::now() - start) / step.files.size());
    return;
  }
  if (step.kind == AheadStep::Kind::kMoreFolders) {
    StepsOfMoreFolders(step, walk, following);
    return;
  }
  // A listing made early, or taken from one made early, is not made again.
  if (!step.listing) ListAheadOne(step, walk.device, held);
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
  // The walk's main thread leaves the closing of what it dropped to the
  // readers: a reader takes it with the lock and lets go of it the next time
  // it lets go of the lock, which it does anyway, and keeps the room of the
  // list for the walk's next drops.
  std::vector<std::shared_ptr<const void>> dropped;
  // What a reader opens stays in its table, and is closed by it, at the
  // latest before it sleeps; a table of its own goes with the thread.
  if (ownTables_) TakeOwnDescriptorTable();
  ReaderFolder held;
  std::unique_lock lock(mutex_);
  const auto unlock = [&] {
    lock.unlock();
    dropped.clear();
  };
  const auto letGoBeforeSleeping = [&] {
    if (dropped.empty() && !held.Holds()) return;
    unlock();
    held.Close();
    lock.lock();
  };
  for (;;) {
    if (dropped.empty() && !graveyard_.empty()) dropped.swap(graveyard_);
    // A further reader sleeps while the reads do not wait for the disk.
    if (!Works(index)) {
      letGoBeforeSleeping();
      disk_.wait(lock, [&] { return stop_ || Works(index); });
      if (stop_) return;
    }
    // A moment's spin before sleeping: the walk takes what was made moments
    // after it was made, and waking a sleeping thread costs more than reading a small file.
    for (const auto until = SteadyClock::now() + kSpinMoment; !stop_ && !ReaderMayTakeNext();) {
      if (SteadyClock::now() >= until) {
        letGoBeforeSleeping();
        ++idleReaders_;
        work_.wait(lock, [&] { return stop_ || !Works(index) || ReaderMayTakeNext(); });
        --idleReaders_;
        break;
      }
      unlock();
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
    const bool listsHere = listing && !listedElsewhere;
    if (listsHere) {
      listing_[index] = entry->step.hostFolder;
      ++listingNow_;
    }
    Publish();
    // A plain Read step reads by its own test alone: the walk's shared
    // pointers, which every thread counts, are not touched for it.
    const bool readsByItself = entry->step.kind == AheadStep::Kind::kRead && !document;
    const AheadWalk walk = readsByItself ? AheadWalk{} : walk_;
    unlock();
    adopted.clear();  // what an early listing left, once its listing went to the step
    if (firstDocument) disk_.notify_all();
    std::vector<AheadStep> following;
    if (!listedElsewhere)
      Make(*entry, walk, following, held);  // the step is this reader's alone while it makes it
    std::vector<std::shared_ptr<Entry>> followingEntries = MakeEntries(std::move(following));
    lock.lock();
    inStep_[index] = false;
    if (listsHere) {
      listing_[index] = {};
      --listingNow_;
    }
    bool wakeReaders = false;
    if (entry->dropped) {
      if (!early) {
        --heldSteps_;
        heldBytes_ -= entry->held;
      }
      LetGoOfOwnStep(entry, followingEntries, lock);
    } else if (early) {
      entry->state.store(Entry::State::kMade, std::memory_order_release);
    } else {
      // A file's block is counted whole, as the bound reserved it.
      const std::size_t bytes = HeldBytes(entry->step);
      heldBytes_ = heldBytes_ - entry->held + bytes;
      entry->held = bytes;
      entry->state.store(Entry::State::kMade, std::memory_order_release);
      if (!followingEntries.empty()) {
        InsertAfter(entry->self, std::move(followingEntries));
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
      unlock();
      if (wakeReaders) work_.notify_all();
      if (wakeOne) work_.notify_one();
      if (wakeMain) made_.notify_all();
      lock.lock();
    }
  }
}

void AheadReaders::LetGoOfOwnStep(std::shared_ptr<Entry>& entry,
                                  std::vector<std::shared_ptr<Entry>>& following,
                                  std::unique_lock<SpinLock>& lock) {
  lock.unlock();
  entry.reset();
  following.clear();
  lock.lock();
}

}  // namespace parlivo
