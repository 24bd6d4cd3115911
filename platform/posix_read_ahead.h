// Reading the file loop's next files ahead, many at once, on a small pool of
// threads of the drive layer's own. The main thread announces a folder's
// files, resolved onto the host, with the folder held open; a reader opens
// each relative to that folder by the rules of every open (a plain file on
// the drive's own device, never blocking on a pipe), reads its first bytes,
// runs the logic's test on them and hands the file over whole through the
// one queue. Nothing else crosses between the threads: the readers never see
// the chat, the listings or the pump, and the main thread touches a file only
// once a reader has let it go.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/host.h"
#include "platform/posix_ahead_times.h"

namespace parlivo {

// The folder of one announcement, held open while its files are read ahead.
class AheadFolder {
 public:
  // Opens the host folder; Valid() tells whether it could, on `device`, and
  // whether its file system's times can vouch for what is read ahead in it.
  AheadFolder(const std::string& hostFolder, dev_t device);
  ~AheadFolder();
  AheadFolder(const AheadFolder&) = delete;
  AheadFolder& operator=(const AheadFolder&) = delete;

  bool Valid() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // Whether no entry of the folder was made, removed, renamed or replaced
  // since it was opened: only then does a name still lead to the file that
  // was read ahead under it.
  bool Unchanged() const;
  // How much older than a look a change time must be to vouch for it, on the folder's file system.
  const timespec& TimesMargin() const { return margin_; }

 private:
  int fd_ = -1;
  struct stat seen_ {};
  timespec openedFrom_{};  // the coarse real time just before it was looked at
  timespec margin_{};
};

// A lock for the queue's few fields, held for a few instructions at a time
// by the main thread and the readers: taken by spinning, since a lock that
// sleeps makes each brush between two threads a pair of system calls.
class SpinLock {
 public:
  void lock() {
    for (int spins = 0; flag_.test_and_set(std::memory_order_acquire); ++spins) {
      if (spins < 256) {
        __builtin_ia32_pause();
      } else {
        std::this_thread::yield();  // the holder may have lost its processor
      }
    }
  }
  bool try_lock() { return !flag_.test_and_set(std::memory_order_acquire); }
  void unlock() { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

// One file of an announcement: the main thread fills in where it is, a reader
// what it found; each side touches it only while the queue gives it that side.
struct AheadFile {
  AheadFile() = default;
  ~AheadFile();
  AheadFile(const AheadFile&) = delete;
  AheadFile& operator=(const AheadFile&) = delete;

  // Where: the drive path by which the file loop will open it, and its name in the folder.
  std::string drivePath;
  std::string hostName;
  std::shared_ptr<const AheadFolder> folder;
  dev_t device = 0;
  std::size_t firstBytes = 0;
  std::shared_ptr<const AheadTest> test;

  // What the reader found: an open plain file, its status as it was read,
  // its first bytes and the test's finding; or the open's failure code.
  int code = kIoOk;
  int fd = -1;
  struct stat info {};
  timespec readFrom{};  // the coarse real time just before it was looked at
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t length = 0;
  bool tested = false;
  AheadFinding finding;
};

// A folder just below an announced one: a reader lists it and has the system
// fetch the first bytes of the files in it that the test says may be
// announced next, into its cache only, so that the disk is kept busy with
// many requests while the walk has not yet come there.
struct AheadWarm {
  std::shared_ptr<const AheadFolder> parent;  // the announced folder
  std::string hostPath;  // relative to it
  int level = 1;         // below it
  int deepest = 1;       // the deepest level below it that is warmed
  dev_t device = 0;
  std::size_t firstBytes = 0;
  std::shared_ptr<const AheadTest> test;
};

// Six readers keep a cold disk as busy as more do here (15 processors, a
// round over 20,000 files, cold: 0.27-0.34 s with 4 or 6, 0.37 s with 10;
// warm alike, and each spinning reader more takes from the main thread);
// fewer where there are fewer processors, two being left to the main
// thread and the rest of the machine.
inline unsigned DefaultReaders() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors <= 3 ? 1 : std::min(processors - 2, 6u);
}

class AheadReaders {
 public:
  struct Limits {
    unsigned readers = DefaultReaders();  // none: nothing is read ahead
    // Held ahead at most, read or being read and not yet taken.
    std::size_t mostBytes = std::size_t{4} << 20;
    std::size_t mostFiles = 64;
  };
  explicit AheadReaders(Limits limits);
  // Drops everything and stops the readers.
  ~AheadReaders();
  AheadReaders(const AheadReaders&) = delete;
  AheadReaders& operator=(const AheadReaders&) = delete;

  // Queues the files after those queued, to be read in that order.
  void Queue(std::vector<std::unique_ptr<AheadFile>> files);
  // Queues folders to warm, which readers take only when no file waits for them.
  void QueueWarm(std::vector<AheadWarm> folders);
  // The file of `drivePath`, once read, waiting while a reader has it; the
  // files queued before it are dropped, since the file loop has passed them.
  // Null when it is not queued, or no reader took it yet (it is then
  // dropped too, and the caller opens it itself).
  std::unique_ptr<AheadFile> Take(std::string_view drivePath);
  // How many files are queued and not yet taken.
  std::size_t Queued();
  // Drops every file queued or read, and lets the readers drop those they
  // are reading, without waiting for them: a new announcement replaces the files.
  void DropFiles();
  // Drops every file and folder to warm, waits for those being read, and
  // closes all of them: the read-ahead ends.
  void DropAll();

 private:
  struct Entry {
    std::unique_ptr<AheadFile> file;
    enum class State { kQueued, kReading, kRead };
    std::atomic<State> state = State::kQueued;  // changed with the lock held, watched without
    bool dropped = false;  // while a reader has it: the reader lets it go
  };
  void Readers();
  bool ReaderMayTakeNext() const;
  bool ReaderHasWork() const { return ReaderMayTakeNext() || !warm_.empty(); }
  // Lists the folder and fetches ahead; ends early once everything is dropped.
  void Warm(const AheadWarm& folder, std::uint64_t dropsWhenTaken);
  bool RoomRegained() const;
  // The main thread's wait for the readers, which wake it only while it waits.
  template <typename Condition>
  void WaitUntil(std::unique_lock<SpinLock>& lock, Condition condition) {
    if (condition()) return;
    mainWaits_ = true;
    read_.wait(lock, condition);
    mainWaits_ = false;
  }
  // Takes the front entry off the queue, with the lock held; its file when
  // it was read, to be closed once the lock is let go.
  std::unique_ptr<AheadFile> PopFront();
  void StartReaders();

  const Limits limits_;
  SpinLock mutex_;
  std::condition_variable_any work_;  // for the readers: a file queued, room made, or stop
  std::condition_variable_any read_;  // for the main thread: a file read
  std::deque<std::shared_ptr<Entry>> queue_;
  // Folders to warm, the next first; the furthest ahead are let go past this many.
  static constexpr std::size_t kMostWarmQueued = 4096;
  std::deque<AheadWarm> warm_;
  std::unordered_set<ino_t> warmed_;  // the folders of the drive warmed since the read-ahead began
  std::atomic<std::uint64_t> drops_{0};  // how often everything was dropped
  std::size_t firstQueued_ = 0;     // entries before it are being read or read
  std::size_t reading_ = 0;         // files a reader has now, dropped ones included
  std::size_t heldFiles_ = 0;       // being read or read, not yet taken
  std::size_t heldBytes_ = 0;
  std::size_t idleReaders_ = 0;     // readers asleep, waiting for work or room
  std::atomic<std::uint64_t> changes_{0};  // counts what a spinning reader waits for
  bool mainWaits_ = false;
  bool stop_ = false;
  std::vector<std::thread> threads_;  // started with the first files queued
};

// Opens and reads one file as a reader does; fills in what it found.
void ReadAheadOne(AheadFile& file);

}  // namespace parlivo
