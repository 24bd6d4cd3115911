// The walk ahead: a small pool of threads of the drive layer's own lists the
// folders that the walk will come to and reads the files that it will open,
// in the walk's own order, a bounded stretch ahead of it. The main thread
// queues the first steps from where the walk stands (the folder just listed,
// its files, the folders below it and those after it), and takes what the
// readers made as the walk reaches it: a folder's listing for its visit, a
// file's first bytes and the test's finding. A reader that lists a folder
// queues the steps that follow it in the walk: its files, then its folders.
// Nothing else crosses between the threads: the readers never see the chat,
// the listing trail or the pump, and the main thread touches a step only
// once the queue hands it over. Nor does the main thread ever wait for a
// step that the walk has left behind: a reader may be held in a call to the
// drive for long, or for good (a mount whose server never answers), and it
// lets go of what that step opened when its call returns.
//
// One class, its jobs apart: the readers (posix_read_ahead.cpp), the plan
// they take their steps from (posix_ahead_plan.cpp), the walk's takes
// (posix_ahead_takes.cpp) and the folders listed early, before the plan
// (posix_ahead_early.cpp).
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/host.h"
#include "platform/posix_ahead_spin.h"
#include "platform/posix_ahead_step.h"
#include "platform/posix_reader_folder.h"

namespace parlivo {

// Nine readers keep pace with the walk over files the system holds in memory
// (15 processors, a round over 20,000 files: with six the walk waited for
// them some 10 ms a round, with nine about 1 ms, and twelve were no faster);
// fewer where there are fewer processors, two being left to the main thread
// and the rest of the machine.
inline unsigned DefaultReaders() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors <= 3 ? 1 : std::min(processors - 2, 9u);
}
// While the files must come from the disk, waiting readers cost nothing but
// a thread each, and sixteen keep it busier (a cold round over 20,000 files
// here: 0.50 s with six, 0.33 s with twelve, 0.30 s with sixteen).
inline unsigned DefaultDiskReaders() {
  return std::thread::hardware_concurrency() <= 3 ? DefaultReaders() : 16u;
}

// Made as a shared object, which each reader holds too: a reader held in a
// call to the drive when the pool stops is left to finish on its own.
class AheadReaders : public std::enable_shared_from_this<AheadReaders> {
 public:
  struct Limits {
    unsigned readers = DefaultReaders();  // none: nothing is read ahead
    // As many in all while the files read take the disk's time (fewer than
    // `readers`: no more are started).
    unsigned diskReaders = DefaultDiskReaders();
    // Held ahead at most: steps taken by a reader and not yet by the walk,
    // and their bytes (a file's block holds its first bytes at most).
    std::size_t mostBytes = std::size_t{8} << 20;
    std::size_t mostSteps = 256;
    // Documents read ahead at once at most, each by a reading program while
    // its reader waits; once a round meets a document, as many more readers
    // work till its end, so that the files read as their bytes keep their
    // pace. 0: the walk reads every document itself. Unset: as many as the
    // drive's reading of documents has reading programs for the read-ahead.
    std::optional<unsigned> documents;
    // How long before the walk takes it a listing or a file read ahead may
    // have been made; one made earlier is made again by the walk itself.
    std::chrono::milliseconds moment{50};
    // A read of a file that takes this long, or longer, comes from the disk.
    std::chrono::nanoseconds diskBoundPerFile = std::chrono::microseconds(250);
  };
  // `limits.documents` is set (PosixDriveFiles sets it). A pool for walks
  // that read no document gives each reader a table of descriptors of its
  // own (readers that open files by the thousand would otherwise contend for
  // the process's); a document goes to a reading program from the process's
  // table, so a pool for walks that read documents shares it.
  AheadReaders(Limits limits, bool readsDocuments);
  ~AheadReaders();
  AheadReaders(const AheadReaders&) = delete;
  AheadReaders& operator=(const AheadReaders&) = delete;

  // A walk ahead from where the walk stands, in place of the one before
  // (whose steps go, the readers letting go of those they are making,
  // without waiting for them): `steps` in the walk's order.
  void Begin(AheadWalk walk, std::vector<AheadStep> steps);
  // The test that the files read from now on are tested with.
  void UseTest(std::shared_ptr<const AheadTest> test);
  // The walk ahead as it stands; only the main thread changes it, and only it may look.
  const AheadWalk& Walk() const { return walk_; }
  // Whether it was made for walks that read documents.
  bool ReadsDocuments() const;
  // The listing a reader made of `hostFolder` for the walk's visit, at most
  // a moment ago, waiting while it is being made; `node` is its mark, and
  // `files` the files of the folder that the walk will open, the first
  // stretch of them queued. Null when there is none: the walk lists the
  // folder itself, and where the walk ahead expected it there (`node` not
  // 0), it hands on the steps that follow from its listing with Continue.
  // A listing made earlier than a moment ago (`tooOld`: the walk waited for
  // a document meanwhile, say) is not handed out, but what followed from it
  // stays queued until the walk's own listing settles it (SettleTooOld).
  // Given `upTo` and `making`, it first waits at most `upTo` while a reader
  // is still listing the folder, for the walk's visit or for a step dropped
  // since, and returns null with `making` when one still is: a large folder
  // takes a while, and the walk serves the window system meanwhile, as it
  // does while it lists one itself, and asks again. One look at the queue
  // where the listing is made already.
  std::unique_ptr<FolderListing> TakeListing(std::string_view hostFolder, std::uint64_t& node,
                                             AheadFiles& files, bool& tooOld,
                                             std::optional<std::chrono::microseconds> upTo = std::nullopt,
                                             bool* making = nullptr);
  // What followed from the listing of `hostFolder` marked `node`, made too
  // early: kept, with `files` filled in as TakeListing fills them, when
  // `listed`, the walk's own listing of the folder, lists what it listed;
  // else dropped (null: the walk could not list it), and the walk goes on
  // with Continue.
  bool SettleTooOld(std::string_view hostFolder, std::uint64_t node, const FolderListing* listed,
                    AheadFiles& files);
  // A listing made earlier than a moment ago, which TakeListing left
  // (`tooOld`), handed out as TakeListing hands one out when the folder still
  // stands as it was listed: its times lay before the listing began and are
  // unchanged (one look at the folder, outside the lock). Null otherwise,
  // and it stays for SettleTooOld.
  std::unique_ptr<FolderListing> TakeStillAsListed(std::string_view hostFolder, std::uint64_t node,
                                                   AheadFiles& files);

  // Lists these host folders before any step of the walk ahead, apart from
  // it: folders far larger than the others, which take a reader long to
  // list, so that the walk does not wait for them when it comes to them.
  // The folder's List step takes the listing in place of listing it again;
  // where a reader was still making it then, the walk takes it itself
  // (TakeEarlyListing). At most kMostEarly at once; gone with DropAll. A
  // folder's listing of the round before, where there is one, is taken in
  // place of listing it where it still stands (ListingStillStanding).
  struct EarlyFolder {
    std::string hostFolder;
    std::shared_ptr<const FolderListing> before;
  };
  void ListEarly(std::vector<EarlyFolder> folders);
  // The early listing of `hostFolder` for the walk's own visit, when the
  // folder still stands as it was listed; null otherwise.
  std::unique_ptr<FolderListing> TakeEarlyListing(std::string_view hostFolder);
  static constexpr std::size_t kMostEarly = 4;

  // Queues the steps that follow from the walk's own listing of the folder
  // just taken, before all others, and tests with `test` from now on.
  void Continue(std::vector<AheadStep> steps, std::shared_ptr<const AheadTest> test);
  // The file of entry `index` of the listing marked `node`, once read,
  // waiting while a reader has it: at most `upTo` where `making` is given
  // (then null with `making`, for the walk to serve the window system and
  // look again). Its step is taken whole: the walk opens the files after it
  // next. A step no reader took yet the main thread makes itself. Null when
  // the file was not to be read ahead.
  std::shared_ptr<AheadFile> TakeFile(std::uint64_t node, std::uint32_t index,
                                      std::chrono::microseconds upTo = std::chrono::microseconds::max(),
                                      bool* making = nullptr);
  // The document of entry `index` of the listing marked `node`, once read,
  // waiting at most `upTo` while a reader has it (then null with `making`):
  // a document takes a while, and the walk serves the window system between
  // two looks. Null without `making` when it was not read ahead, or no
  // reader took it yet: the walk opens it itself, pumping while it waits.
  std::shared_ptr<AheadFile> TakeDocument(std::uint64_t node, std::uint32_t index,
                                          std::chrono::microseconds upTo, bool& making);
  // Each take drops the steps queued before the one it takes: the walk has passed them.

  // What the walk is done with that a reader made (a listing made ahead,
  // with its names and entries): freed by a reader, on its own heap, not by
  // the main thread. `held` is emptied.
  void LetGoOf(std::vector<std::shared_ptr<const void>>& held);

  // Queues the next stretch of the files of the listing marked `node` where
  // its mark stands, taking the mark away when `last`; false when the mark
  // is gone (the walk ahead was dropped there).
  bool MoreFiles(std::uint64_t node, std::vector<AheadStep> steps, bool last);

  // Blocks for the files' first bytes, made by the main thread, which lets
  // them go again: one thread's heap makes and takes them all. The blocks
  // the walk gave back serve first.
  void TopUpBlocks();
  // A block handed out with a file's first bytes, which the walk is done
  // with: kept by the main thread for TopUpBlocks, instead of a free and a
  // new block (each a trip through the heap, and now and then its trim and
  // growth, with the faults of its fresh pages in the readers).
  // `size` is the block's, which is kept only while the blocks are of that size.
  void KeepSpareBlock(std::unique_ptr<std::uint8_t[]> block, std::size_t size);

  // Drops every step and closes everything they held, but for what a step
  // being made holds, which its reader closes once its call returns, and
  // what a reader is closing at that moment: the read-ahead ends, without
  // waiting for any reader.
  void DropAll();
  // Once the reading programs were ended (DocumentReading::End), waits at
  // most `upTo` for the readers whose documents they were reading to let go
  // of them: each sees its program gone at once, and closes the document,
  // its folder and its socket.
  void AwaitDocumentsLetGo(std::chrono::milliseconds upTo);
  // Drops everything and stops the readers: those that are not making a step
  // end now, the others once their calls return (the pool lives as long as
  // they do). Nothing is read ahead after it.
  void Stop();

  const Limits& Bounds() const { return limits_; }

 private:
  struct Entry;
  using Plan = std::list<std::shared_ptr<Entry>>;
  using Lists = std::unordered_map<std::string_view, Plan::iterator>;
  struct Entry {
    AheadStep step;
    Plan::iterator self;      // its place in the plan, while it is there
    std::uint64_t order = 0;  // grows along the plan, so that two places can be told apart in order
    enum class State { kQueued, kMaking, kMade };
    std::atomic<State> state = State::kQueued;  // changed with the lock held, watched without
    bool dropped = false;                       // while a reader makes it: the reader lets it go
    bool early = false;                         // a listing made apart from the plan (ListEarly)
    // The same, watched without the lock by a reader waiting for a reading program.
    std::atomic<bool> givenUp{false};
    std::size_t held = 0;  // bytes counted against the bound while it is held
  };

  void Readers(unsigned index);
  // Whether reader `index` is one that works now: the first `readers`
  // always, the next `documents` once the round met a document, the others
  // only while reads wait for the disk.
  bool Works(unsigned index) const {
    return index < limits_.readers || diskBound_.load(std::memory_order_relaxed) ||
           (index < limits_.readers + documents_ && documentsMet_.load(std::memory_order_relaxed));
  }
  // Notes how long a reader took per file of a step it read, and wakes the
  // further readers when the disk became what the reads wait for.
  void NoteReadTime(std::chrono::nanoseconds perFile);
  bool ReaderMayTakeNext() const;
  // Sets workWaits_ as the plan now stands, with the lock held.
  void Publish() { workWaits_.store(stop_ || ReaderMayTakeNext(), std::memory_order_release); }
  // Makes one step, outside the lock; a List step gives the steps that follow it.
  void Make(Entry& entry, const AheadWalk& walk, std::vector<AheadStep>& following, ReaderFolder& held);
  // Readies a step that is taken now, with the lock held: the test of the
  // query as it stands, and the blocks its files are read into.
  void Ready(Entry& entry);
  // The files of the folder a List step listed that the walk will open, as
  // its visit takes them, with the lock held.
  AheadFiles FilesOfListing(AheadStep& step);
  // Takes the Read step at `at` for the walk (taken_), with the lock held,
  // when it is the made first step of the files of the listing marked `node`
  // just taken: the walk opens them next, and takes them with the listing
  // rather than with a look at the queue of their own.
  bool TakeMadeRead(Plan::iterator at, std::uint64_t node, std::vector<std::shared_ptr<Entry>>& letGo);
  // Fetches the records of the taken step's files, outside the lock.
  void PrefetchTakenFiles() const;
  // The file of entry `index` in the Read step taken last, when it is there.
  std::shared_ptr<AheadFile> FromTaken(std::uint32_t index, bool& past);
  // The Read step of the listing marked `node` that holds entry `index`, with the lock held; the plan's end
  // when none.
  Plan::iterator FindRead(std::uint64_t node, std::uint32_t index);
  // Queues steps right after `at` (or at the front when it is the end).
  void InsertAfter(Plan::iterator at, std::vector<AheadStep> steps) {
    InsertAfter(at, MakeEntries(std::move(steps)));
  }
  // The same for entries made before the lock was taken, as the many steps
  // that follow from a listing are: the lock is held only to link them in.
  void InsertAfter(Plan::iterator at, std::vector<std::shared_ptr<Entry>> entries);
  // Puts the entry in the plan before `before`, in a spare node where there is one.
  Plan::iterator Place(Plan::iterator before, std::shared_ptr<Entry> entry);
  static std::vector<std::shared_ptr<Entry>> MakeEntries(std::vector<AheadStep> steps);
  // While the files come from the disk, a reader takes the first few files
  // of a Read step and leaves the rest queued right after them, so that the
  // walk, which waits for the step of the file it opens, waits for a few
  // reads from the disk, not for eight.
  void SplitForTheDisk(Plan::iterator at);
  // Spreads the orders of the plan's entries evenly, room left before the first.
  void Renumber();
  // Takes the entry off the plan, with the lock held; its step is let go of
  // (closing what it holds) once `letGo` goes, after the lock.
  void Remove(Plan::iterator at, std::vector<std::shared_ptr<Entry>>& letGo);
  // Drops the entries before `until`, which stays.
  void PopBefore(Plan::iterator until, std::vector<std::shared_ptr<Entry>>& letGo);
  // Drops the steps that followed from the listing of `at` (its files and all
  // below it), which stays.
  void PopBelow(Plan::iterator at, std::vector<std::shared_ptr<Entry>>& letGo);
  void DropPlan(std::vector<std::shared_ptr<Entry>>& letGo);
  // Hands the entries let go of to the readers, with the lock held, so that
  // the closing of their descriptors and the freeing of their blocks is no
  // work of the main thread's.
  void LetGoLater(std::vector<std::shared_ptr<Entry>>& letGo);
  struct ClearOnReturn {
    std::vector<std::shared_ptr<Entry>>& list;
    ~ClearOnReturn() { list.clear(); }
  };
  // How many blocks TopUpBlocks would make, and of what size, with the lock
  // held; false when the spare blocks are enough.
  bool BlocksWanted(std::size_t& missing, std::size_t& size) const;
  // Makes that many blocks outside the lock and adds them, with one look at it.
  void AddBlocks(std::size_t missing, std::size_t size);
  // Lets go of a step dropped while a reader made it, and of the steps that
  // followed from it, with the lock held (it is let go of meanwhile).
  void LetGoOfOwnStep(std::shared_ptr<Entry>& entry, std::vector<std::shared_ptr<Entry>>& following,
                      std::unique_lock<SpinLock>& lock);
  // The main thread's wait for a reader to finish `entry`, when the walk
  // needs it, for at most `upTo`.
  void WaitWhileMaking(std::unique_lock<SpinLock>& lock, const std::shared_ptr<Entry>& entry,
                       std::chrono::microseconds upTo = std::chrono::microseconds::max());
  // Moves the first step to take past those taken since.
  void SkipTaken();
  // The first early listing no reader took yet, marked as being made; null when none waits.
  std::shared_ptr<Entry> TakeEarly();
  // Gives List step `entry` the early listing of its folder, when one was
  // made: its reader goes on from it without listing the folder again.
  void AdoptEarly(Entry& entry, std::vector<std::shared_ptr<Entry>>& letGo);
  // The early listing of `hostFolder`, made or not; early_.end() when none.
  std::vector<std::shared_ptr<Entry>>::iterator FindEarly(std::string_view hostFolder);
  // Drops the early listings, as DropPlan drops the plan.
  void DropEarly(std::vector<std::shared_ptr<Entry>>& letGo);
  // Takes the made listing of `entry` when its folder still stands as it
  // was listed, looked at outside the lock; `stillThere` tells, under the
  // lock again, whether the entry is still where it was.
  template <typename StillThere>
  std::unique_ptr<FolderListing> TakeIfStillAsListed(const std::shared_ptr<Entry>& entry,
                                                     StillThere stillThere);

  // Whether a reader is making the listing of `hostFolder`, or is inside it
  // for a step dropped since, with the lock held; and the wait of at most
  // `upTo` for that to end, true when it did not.
  bool ListingUnderWay(std::string_view hostFolder) const;
  // The same, with the folder's List step already looked up in lists_.
  bool ListingUnderWay(Lists::const_iterator found, std::string_view hostFolder) const;
  bool StillListing(std::unique_lock<SpinLock>& lock, std::string_view hostFolder,
                    std::chrono::microseconds upTo);
  // Whether a reader is inside the listing of `hostFolder`, with the lock held.
  bool ListedByAReader(std::string_view hostFolder) const;
  // What is held ahead, steps and bytes, against the bound.
  struct Held {
    std::size_t steps = 0, bytes = 0;
  };
  Held HeldNow() const { return Held{heldSteps_, heldBytes_}; }
  // Whether readers that stopped for room, steps or bytes, should hear that a good part is free again.
  bool RoomRegained(const Held& before) const;
  void StartReaders();
  void Wake(bool readersAsleep);

  const Limits limits_;
  const bool ownTables_;      // each reader in a table of descriptors of its own
  const unsigned documents_;  // limits_.documents; none with tables of their own
  SpinLock mutex_;
  std::condition_variable_any work_;  // for the readers: steps queued, room made, or stop
  std::condition_variable_any disk_;  // for the further readers: the reads wait for the disk, or stop
  std::condition_variable_any made_;  // for the main thread: a step made

  AheadWalk walk_;
  Plan plan_;  // in the walk's order
  // The plan's nodes of the steps let go of, which the next steps queued
  // take: the walk lets go of most steps and readers queue most, and a node
  // made on one thread's heap and freed on another's, with the lock held,
  // made both hold it longer.
  Plan spareNodes_;
  Plan::iterator next_;  // the first step no reader has taken
  Lists lists_;          // by the folder's host path
  // Listings made apart from the plan, in the order asked (ListEarly), and how many no reader took yet.
  std::vector<std::shared_ptr<Entry>> early_;
  std::size_t earlyQueued_ = 0;
  // The first Read step left of each listing's, by its mark: the others follow it.
  std::unordered_map<std::uint64_t, Plan::iterator> reads_;
  // The mark where each listing's files go on, by the listing's mark.
  std::unordered_map<std::uint64_t, Plan::iterator> mores_;
  // Steps queued beyond this many are not added to by further listings until the walk catches up.
  static constexpr std::size_t kMostQueued = 16384;
  std::size_t queued_ = 0;     // steps no reader has taken
  std::size_t heldSteps_ = 0;  // taken by a reader and not by the walk
  std::size_t heldBytes_ = 0;
  std::size_t idleReaders_ = 0;      // readers asleep, waiting for work or room
  std::size_t documentsMaking_ = 0;  // documents being read by readers
  // Let go of by the main thread, to be closed or freed by a reader: steps,
  // and listings made on the readers' heaps.
  std::vector<std::shared_ptr<const void>> graveyard_;
  // Blocks of firstBytes + 1 bytes for readers to read into, made by the
  // main thread; at most this many kept here, and as many in spares_. (As
  // many as the readers may fill ahead, some 290, took a round over 200,000
  // files 0.95 to 1.02 of the time, but every tree's peak memory 3 to 9 MB
  // more.)
  static constexpr std::size_t kMostSpareBlocks = 64;
  static constexpr std::size_t kCacheLine = 64;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::size_t blockSize_ = 0;
  // Whether a reader may take the next step (or must stop): kept so with the
  // lock held, so that a spinning reader watches it without taking the lock.
  std::atomic<bool> workWaits_{false};
  // Whether the files read lately came from the disk rather than the system's memory.
  std::atomic<bool> diskBound_{false};
  // Whether a reader took a document since the round began.
  std::atomic<bool> documentsMet_{false};
  bool mainWaits_ = false;
  bool stop_ = false;
  std::vector<std::thread> threads_;  // started with the first walk ahead
  std::vector<bool> inStep_;          // by reader: making a step, outside the lock
  // By reader: the host folder it is listing outside the lock, or empty. A
  // reader stays in the listing of a folder that never answers after its
  // step was dropped: the walk that comes to that folder waits for it as
  // for a listing being made, and no other reader goes in after it. Each is
  // the path of the step its reader holds, which it clears before it lets
  // go of the step; listingNow_ counts those not empty.
  std::vector<std::string_view> listing_;
  std::size_t listingNow_ = 0;

  // The main thread's alone, on cache lines of their own: beside the fields
  // the readers write with the lock held, each look at one of these cost the
  // main thread a miss (a tenth of its time giving blocks back).
  // The Read step the walk took last, out of the plan, and its next file.
  alignas(kCacheLine) std::shared_ptr<Entry> taken_;
  std::size_t takenNext_ = 0;
  // What a take of the walk's lets go of, kept for its room: a take clears
  // it as it returns, after the lock, of what it did not hand to the readers.
  std::vector<std::shared_ptr<Entry>> letGo_;
  // Given back by the walk, of sparesSize_ bytes (blockSize_, as Begin set
  // both), for the next TopUpBlocks.
  std::vector<std::unique_ptr<std::uint8_t[]>> spares_;
  std::size_t sparesSize_ = 0;
  alignas(kCacheLine) char endOfTheMainThreads_ = 0;
};

}  // namespace parlivo
