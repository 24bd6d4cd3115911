#include "platform/posix_read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <immintrin.h>

#include <algorithm>
#include <chrono>

#include "platform/posix_ahead_times.h"
#include "platform/posix_read.h"

namespace parlivo {

AheadFolder::AheadFolder(const std::string& hostFolder, dev_t device) {
  openedFrom_ = CoarseRealTime();
  // Held only to open its files by and to look at: a path descriptor reads nothing.
  fd_ = open(hostFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  const std::optional<timespec> margin = parlivo::TimesMargin(fd_);
  if (!margin || fstat(fd_, &seen_) != 0 || !S_ISDIR(seen_.st_mode) || seen_.st_dev != device) {
    close(fd_);
    fd_ = -1;
    return;
  }
  margin_ = *margin;
}

AheadFolder::~AheadFolder() {
  if (fd_ >= 0) close(fd_);
}

bool AheadFolder::Unchanged() const {
  struct stat now {};
  return fd_ >= 0 && fstat(fd_, &now) == 0 && StandsAsSeen(now, seen_, openedFrom_, margin_);
}

AheadFile::~AheadFile() {
  if (fd >= 0) close(fd);
}

void ReadAheadOne(AheadFile& file) {
  file.readFrom = CoarseRealTime();
  file.code = OpenPlainFileAt(file.folder->Descriptor(), file.hostName.c_str(), file.fd, file.info);
  if (file.code != kIoOk) {
    file.fd = -1;
    return;
  }
  // Never read off the drive, through a link either.
  if (file.info.st_dev != file.device) {
    file.code = kIoAccessDenied;
  } else {
    const auto size = static_cast<std::size_t>(std::max<off_t>(file.info.st_size, 0));
    file.length = std::min(size, file.firstBytes);
    file.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(file.length + 1);
    std::size_t got = 0;
    file.code = ReadUpTo(file.fd, file.bytes.get(), file.length, got);
    if (file.code == kIoOk && got != file.length) file.code = kIoReadFault;  // cut short meanwhile
  }
  if (file.code != kIoOk) {
    close(file.fd);
    file.fd = -1;
    file.bytes.reset();
    file.length = 0;
    return;
  }
  if (file.test) {
    const std::string_view path = file.drivePath;
    file.finding = file.test->Run(path.substr(path.rfind('\\') + 1),
                                  std::string_view(reinterpret_cast<const char*>(file.bytes.get()), file.length));
    file.tested = true;
  }
}

namespace {

using SteadyClock = std::chrono::steady_clock;
// How long a thread spins for what it waits for before it sleeps.
constexpr auto kSpinMoment = std::chrono::microseconds(1000);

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

}  // namespace

AheadReaders::AheadReaders(Limits limits) : limits_(limits) {}

AheadReaders::~AheadReaders() {
  DropAll();
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    changes_.fetch_add(1, std::memory_order_release);
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void AheadReaders::StartReaders() {
  for (unsigned i = 0; i < std::max(limits_.readers, 1u); ++i) threads_.emplace_back([this] { Readers(); });
}

void AheadReaders::Queue(std::vector<std::unique_ptr<AheadFile>> files) {
  if (files.empty()) return;
  if (threads_.empty()) StartReaders();
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    for (auto& file : files) {
      auto entry = std::make_shared<Entry>();
      entry->file = std::move(file);
      queue_.push_back(std::move(entry));
    }
    changes_.fetch_add(1, std::memory_order_release);
    wake = idleReaders_ > 0 && ReaderMayTakeNext();
  }
  if (wake) work_.notify_all();
}

void AheadReaders::QueueWarm(std::vector<AheadWarm> folders) {
  if (folders.empty()) return;
  if (threads_.empty()) StartReaders();
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    // The newest first, in their order: the walk goes down into them next,
    // and what was queued before lies further ahead of it.
    warm_.insert(warm_.begin(), std::make_move_iterator(folders.begin()), std::make_move_iterator(folders.end()));
    if (warm_.size() > kMostWarmQueued) warm_.resize(kMostWarmQueued);
    changes_.fetch_add(1, std::memory_order_release);
    wake = idleReaders_ > 0;
  }
  if (wake) work_.notify_all();
}

void AheadReaders::Warm(const AheadWarm& folder, std::uint64_t dropsWhenTaken) {
  // Links are not followed: the walk's own listings decide where they lead.
  const int fd = openat(folder.parent->Descriptor(), folder.hostPath.c_str(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  const bool onTheDrive = fstat(fd, &info) == 0 && info.st_dev == folder.device;
  bool first = false;
  if (onTheDrive) {
    // Each folder once a round: every announcement warms the folders below it again.
    std::lock_guard lock(mutex_);
    first = warmed_.insert(info.st_ino).second;
  }
  DIR* listing = first ? fdopendir(fd) : nullptr;
  if (!listing) {
    close(fd);
    return;
  }
  std::vector<AheadWarm> below;
  while (const dirent* entry = readdir(listing)) {
    if (drops_.load(std::memory_order_relaxed) != dropsWhenTaken) break;
    const std::string_view name = entry->d_name;
    if (entry->d_type == DT_DIR && folder.level < folder.deepest && name != "." && name != ".." &&
        folder.test->WarmsBelow(name, folder.level + 1, true)) {
      AheadWarm next = folder;
      next.hostPath.append("/").append(name);
      ++next.level;
      below.push_back(std::move(next));
    }
    if (entry->d_type != DT_REG || !folder.test->WarmsBelow(name, folder.level, false)) continue;
    const int file = openat(fd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (file < 0) continue;
    posix_fadvise(file, 0, static_cast<off_t>(folder.firstBytes), POSIX_FADV_WILLNEED);
    close(file);
  }
  closedir(listing);
  if (drops_.load(std::memory_order_relaxed) == dropsWhenTaken) QueueWarm(std::move(below));
}

bool AheadReaders::ReaderMayTakeNext() const {
  if (firstQueued_ >= queue_.size()) return false;
  const std::size_t bytes = queue_[firstQueued_]->file->firstBytes;
  // One file is always let through, however large, so that no file waits for room forever.
  return heldFiles_ == 0 || (heldFiles_ < limits_.mostFiles && heldBytes_ + bytes <= limits_.mostBytes);
}

bool AheadReaders::RoomRegained() const {
  // Not for every file taken: each wake costs the main thread a call, and
  // each spinning reader a look under the lock.
  return ReaderMayTakeNext() && heldFiles_ + 1 == limits_.mostFiles * 3 / 4;
}

void AheadReaders::Readers() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A moment's spin before sleeping: the file loop announces a folder's
    // files just before it opens the first, and waking a sleeping thread
    // costs more than reading a small file.
    for (const auto until = SteadyClock::now() + kSpinMoment; !stop_ && !ReaderHasWork();) {
      if (SteadyClock::now() >= until) {
        ++idleReaders_;
        work_.wait(lock, [this] { return stop_ || ReaderHasWork(); });
        --idleReaders_;
        break;
      }
      const std::uint64_t seen = changes_.load(std::memory_order_relaxed);
      lock.unlock();
      SpinWhile([&] { return changes_.load(std::memory_order_acquire) == seen; }, until);
      lock.lock();
    }
    if (stop_) return;
    if (!ReaderMayTakeNext()) {  // no file waits: a folder to warm does
      const AheadWarm folder = std::move(warm_.front());
      warm_.pop_front();
      ++reading_;
      const std::uint64_t drops = drops_.load(std::memory_order_relaxed);
      lock.unlock();
      Warm(folder, drops);
      lock.lock();
      --reading_;
      if (mainWaits_) read_.notify_all();
      continue;
    }
    std::shared_ptr<Entry> entry = queue_[firstQueued_++];
    entry->state.store(Entry::State::kReading, std::memory_order_relaxed);
    const std::size_t reserved = entry->file->firstBytes;
    ++reading_;
    ++heldFiles_;
    heldBytes_ += reserved;
    lock.unlock();
    ReadAheadOne(*entry->file);  // the file is this reader's alone while it reads
    lock.lock();
    --reading_;
    heldBytes_ -= reserved - entry->file->length;
    if (entry->dropped) {
      --heldFiles_;
      heldBytes_ -= entry->file->length;
      entry->file.reset();  // closes what the reader opened
    } else {
      entry->state.store(Entry::State::kRead, std::memory_order_release);
    }
    if (mainWaits_) read_.notify_all();
  }
}

std::unique_ptr<AheadFile> AheadReaders::PopFront() {
  const std::shared_ptr<Entry> entry = queue_.front();
  queue_.pop_front();
  if (firstQueued_ > 0) --firstQueued_;
  switch (entry->state) {
    case Entry::State::kQueued:
      return nullptr;
    case Entry::State::kReading:
      entry->dropped = true;  // its reader lets it go, and gives back what it holds
      return nullptr;
    case Entry::State::kRead:
      --heldFiles_;
      heldBytes_ -= entry->file->length;
      return std::move(entry->file);
  }
  return nullptr;
}

std::unique_ptr<AheadFile> AheadReaders::Take(std::string_view drivePath) {
  std::vector<std::unique_ptr<AheadFile>> passed;  // closed once the lock is let go
  std::unique_ptr<AheadFile> taken;
  bool wake = false;
  {
    std::unique_lock lock(mutex_);
    const auto found = std::find_if(queue_.begin(), queue_.end(),
                                    [&](const auto& entry) { return entry->file->drivePath == drivePath; });
    if (found == queue_.end()) return nullptr;
    const std::shared_ptr<Entry> entry = *found;
    // What lies before it goes: the file loop has passed it.
    while (queue_.front() != entry) passed.push_back(PopFront());
    if (entry->state == Entry::State::kReading) {
      lock.unlock();
      SpinWhile([&] { return entry->state.load(std::memory_order_acquire) == Entry::State::kReading; },
                SteadyClock::now() + kSpinMoment);
      lock.lock();
    }
    WaitUntil(lock, [&] { return entry->state != Entry::State::kReading; });
    taken = PopFront();
    // Readers that stopped for room hear of it once a good part is free again.
    if (RoomRegained()) {
      changes_.fetch_add(1, std::memory_order_release);
      wake = idleReaders_ > 0;
    }
  }
  if (wake) work_.notify_all();
  return taken;
}

std::size_t AheadReaders::Queued() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void AheadReaders::DropFiles() {
  std::vector<std::unique_ptr<AheadFile>> passed;
  {
    std::lock_guard lock(mutex_);
    while (!queue_.empty()) passed.push_back(PopFront());
  }
}

void AheadReaders::DropAll() {
  DropFiles();
  std::unique_lock lock(mutex_);
  warm_.clear();
  warmed_.clear();
  drops_.fetch_add(1, std::memory_order_relaxed);
  // Every descriptor is closed before this returns, those of the files being read too.
  WaitUntil(lock, [this] { return reading_ == 0; });
}

}  // namespace parlivo
