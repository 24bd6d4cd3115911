#include "platform/posix_drive_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_wildcard.h"
#include "platform/posix_read.h"

namespace parlivo {
namespace {

// A name that cannot stand in a drive path, or that would step out of its
// folder on the host, is never listed nor looked up.
bool IsDriveName(std::string_view name) {
  if (name.empty()) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127 || c == '\\' || c == '/';
  });
}

std::string FoldedCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

void AppendHostName(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
}

std::string JoinHostPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  AppendHostName(path, name);
  return path;
}

// The names of a drive path after its "X:", with "." dropped and ".." taken
// back, never above the drive's root.
void PathNames(std::string_view drivePath, std::vector<std::string_view>& names) {
  names.clear();
  std::string_view rest = drivePath.substr(2);
  while (!rest.empty()) {
    const std::size_t cut = std::min(rest.find('\\'), rest.size());
    const std::string_view name = rest.substr(0, cut);
    rest.remove_prefix(std::min(cut + 1, rest.size()));
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
}

bool Earlier(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

class PosixReadFile : public ReadFile {
 public:
  // `size` is the file's size as its open found it.
  PosixReadFile(int fd, std::int64_t size) : fd_(fd), size_(size) {}
  ~PosixReadFile() override { Close(); }

  int Size(std::int64_t& size) override {
    if (fd_ < 0) return kIoReadFault;
    size = size_;
    return kIoOk;
  }
  int Seek(std::int64_t offset) override {
    if (fd_ < 0 || offset < 0) return kIoReadFault;
    if (offset == position_) return kIoOk;  // already there, as after the open
    if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      position_ = kUnknown;
      return kIoReadFault;
    }
    position_ = offset;
    return kIoOk;
  }
  int Read(void* into, std::size_t count, std::size_t& got) override {
    got = 0;
    if (fd_ < 0) return kIoReadFault;
    const int code = ReadUpTo(fd_, into, count, got);
    position_ = code == kIoOk && position_ != kUnknown ? position_ + static_cast<std::int64_t>(got) : kUnknown;
    return code;
  }
  int Close() override {
    if (fd_ < 0) return kIoOk;
    const int result = close(fd_);
    fd_ = -1;
    return result == 0 ? kIoOk : kIoReadFault;
  }

 private:
  static constexpr std::int64_t kUnknown = -1;
  int fd_;
  std::int64_t size_;
  std::int64_t position_ = 0;  // where the next read begins, when known
};

}  // namespace

PosixDriveFiles::PosixDriveFiles() { AddDrives(DiscoverDrives()); }

PosixDriveFiles::PosixDriveFiles(std::vector<std::pair<char, std::string>> roots) {
  std::vector<DriveRoot> drives;
  for (auto& [letter, folder] : roots) {
    const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
    drives.push_back({lower, folder, LabelOfFolder(folder)});
  }
  AddDrives(std::move(drives));
}

void PosixDriveFiles::AddDrives(std::vector<DriveRoot> roots) {
  for (DriveRoot& root : roots) {
    DriveFolder drive;
    drive.root = std::move(root);
    drives_.push_back(std::move(drive));
  }
  groups_.push_back(getegid());
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> more(static_cast<std::size_t>(count));
    if (getgroups(count, more.data()) == count) groups_.insert(groups_.end(), more.begin(), more.end());
  }
}

std::vector<DriveFiles::Drive> PosixDriveFiles::Drives() {
  std::vector<Drive> drives;
  for (const DriveFolder& drive : drives_) drives.push_back({drive.root.letter, drive.root.label});
  return drives;
}

PosixDriveFiles::DriveFolder* PosixDriveFiles::FindDrive(char letter, RootCheck check, bool* recent) {
  if (recent) *recent = false;
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  for (DriveFolder& drive : drives_) {
    if (drive.root.letter != letter) continue;
    const auto now = std::chrono::steady_clock::now();
    if (check == RootCheck::kRecentWillDo && drive.seen && now - drive.seenAt < kRootRecheck) {
      if (recent) *recent = true;
      return &drive;
    }
    // Asked afresh: a volume may be mounted or changed while the program runs.
    struct stat info {};
    drive.seen = stat(drive.root.folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (!drive.seen) return nullptr;
    drive.device = info.st_dev;
    drive.seenAt = now;
    return &drive;
  }
  return nullptr;
}

PosixDriveFiles::CacheEntry* PosixDriveFiles::CachedListing(const std::string& folder) {
  const auto found = cacheIndex_.find(folder);
  if (found == cacheIndex_.end()) return nullptr;
  cache_.splice(cache_.begin(), cache_, found->second);
  return &*found->second;
}

// The exact name first, else the first name in listing order that differs
// only in the case of A-Z.
const PosixDriveFiles::Listed* PosixDriveFiles::CacheEntry::Find(std::string_view name) {
  const auto exact = std::lower_bound(entries.begin(), entries.end(), name,
                                      [](const Listed& entry, std::string_view n) { return entry.name < n; });
  if (exact != entries.end() && exact->name == name) return &*exact;
  if (folded.empty() && !entries.empty()) {  // built at the first case-blind look-up
    folded.reserve(entries.size());
    for (std::uint32_t i = 0; i < entries.size(); ++i) folded.emplace_back(FoldedCase(entries[i].name), i);
    std::sort(folded.begin(), folded.end());
  }
  const std::string key = FoldedCase(name);
  const auto match = std::lower_bound(folded.begin(), folded.end(), std::make_pair(key, std::uint32_t{0}));
  if (match == folded.end() || match->first != key) return nullptr;
  return &entries[match->second];
}

PosixDriveFiles::CacheEntry* PosixDriveFiles::ListFolder(const DriveFolder& drive,
                                                         const std::string& folder) {
  if (const auto found = cacheIndex_.find(folder); found != cacheIndex_.end()) {
    CacheEntry& cached = *found->second;
    struct stat info {};
    // Whatever is added, removed or renamed in the folder moves its times, and
    // its times predate the listing, so a change after it cannot leave them as
    // they were; a folder put in its place has another inode.
    if (cached.timesPredateListing && std::chrono::steady_clock::now() - cached.listedAt < kListingReuse &&
        stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == cached.device &&
        info.st_ino == cached.inode && SameTime(info.st_mtim, cached.modified) &&
        SameTime(info.st_ctim, cached.changed)) {
      cache_.splice(cache_.begin(), cache_, found->second);
      return &cached;
    }
  }
  return ListFolderAfresh(drive, folder);
}

PosixDriveFiles::CacheEntry* PosixDriveFiles::ListFolderAfresh(const DriveFolder& drive,
                                                               const std::string& folder) {
  // File times come from this clock: a change made from now on has a time
  // from now on.
  timespec start{};
  clock_gettime(CLOCK_REALTIME_COARSE, &start);
  const auto listedAt = std::chrono::steady_clock::now();
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat self {};
  const bool known = fstat(fd, &self) == 0;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return nullptr;
  }
  const uid_t user = geteuid();
  std::vector<Listed> entries;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !IsDriveName(name)) continue;
    struct stat info {};
    if (fstatat(fd, entry->d_name, &info, 0) != 0) continue;  // broken link, link loop, gone
    std::uint8_t attributes = name.front() == '.' ? kAttrHidden : 0;
    // A chat never leaves the file system of its drive: neither a folder on
    // which another one is mounted nor a link to a file elsewhere is listed.
    if (info.st_dev != drive.device) continue;
    if (S_ISDIR(info.st_mode)) {
      attributes |= kAttrDirectory;
    } else if (S_ISREG(info.st_mode)) {
      attributes |= kAttrArchive;
      const bool inGroup = std::find(groups_.begin(), groups_.end(), info.st_gid) != groups_.end();
      const mode_t writeBit = info.st_uid == user ? S_IWUSR : inGroup ? S_IWGRP : S_IWOTH;
      if (!(info.st_mode & writeBit)) attributes |= kAttrReadOnly;
    } else {
      continue;  // pipes, sockets and devices are not the drive's files
    }
    entries.push_back({std::string(name), attributes});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });

  if (const auto old = cacheIndex_.find(folder); old != cacheIndex_.end()) {
    cache_.erase(old->second);
    cacheIndex_.erase(old);
  }
  if (cache_.size() >= kCachedFolders) {
    cacheIndex_.erase(cache_.back().folder);
    cache_.pop_back();
  }
  CacheEntry listed;
  listed.folder = folder;
  listed.device = self.st_dev;
  listed.inode = self.st_ino;
  listed.modified = self.st_mtim;
  listed.changed = self.st_ctim;
  listed.timesPredateListing = known && Earlier(self.st_mtim, start) && Earlier(self.st_ctim, start);
  listed.listedAt = listedAt;
  listed.entries = std::move(entries);
  cache_.push_front(std::move(listed));
  cacheIndex_[folder] = cache_.begin();
  return &cache_.front();
}

int PosixDriveFiles::ResolveName(const DriveFolder& drive, const std::string& folder, std::string_view name,
                                 std::string_view& found, bool& isDirectory) {
  const auto lookUp = [&](CacheEntry& listing) {
    const Listed* match = listing.Find(name);
    if (!match) return false;
    found = match->name;
    isDirectory = match->attributes & kAttrDirectory;
    return true;
  };

  if (CacheEntry* cached = CachedListing(folder)) {
    if (lookUp(*cached)) return kIoOk;
  } else {
    // The exact name costs one status call; only a miss needs the listing.
    struct stat info {};
    const std::string path = JoinHostPath(folder, name);
    if (stat(path.c_str(), &info) == 0) {
      if ((S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) && info.st_dev == drive.device) {
        found = name;
        isDirectory = S_ISDIR(info.st_mode);
        return kIoOk;
      }
    }
  }
  // Not among the names seen: list afresh, the folder may have changed.
  CacheEntry* listed = ListFolderAfresh(drive, folder);
  return listed && lookUp(*listed) ? kIoOk : kIoNotFound;
}

int PosixDriveFiles::Resolve(std::string_view drivePath, Resolved& resolved, RootCheck check, bool* recent) {
  if (recent) *recent = false;
  if (drivePath.size() < 2 || drivePath[1] != ':') return kIoPathNotFound;
  DriveFolder* drive = FindDrive(drivePath[0], check, recent);
  if (!drive) return kIoPathNotFound;

  std::vector<std::string_view>& names = pathNames_;
  PathNames(drivePath, names);

  std::string folder = drive->root.folder;
  bool isDirectory = true;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    std::string_view found;  // valid until the cache changes again
    if (!IsDriveName(names[i]) || ResolveName(*drive, folder, names[i], found, isDirectory) != kIoOk)
      return last ? kIoNotFound : kIoPathNotFound;
    if (!last && !isDirectory) return kIoPathNotFound;
    AppendHostName(folder, found);
  }
  resolved.hostPath = std::move(folder);
  resolved.isDirectory = isDirectory;
  resolved.isRoot = names.empty();
  resolved.drive = drive;
  return kIoOk;
}

bool PosixDriveFiles::CachedAsNoFolder(std::string_view drivePath) {
  if (drivePath.size() < 2 || drivePath[1] != ':') return false;
  char letter = drivePath[0];
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  const auto drive = std::find_if(drives_.begin(), drives_.end(),
                                  [&](const DriveFolder& d) { return d.root.letter == letter; });
  if (drive == drives_.end()) return false;
  // Resolve would look each name up in these same listings, in this order,
  // and fail at the first name that is no folder, whatever the drive's root
  // is by now.
  std::string folder = drive->root.folder;
  PathNames(drivePath, pathNames_);
  for (const std::string_view name : pathNames_) {
    if (!IsDriveName(name)) return false;
    CacheEntry* cached = CachedListing(folder);
    if (!cached) return false;
    const Listed* match = cached->Find(name);
    if (!match) return false;
    if (!(match->attributes & kAttrDirectory)) return true;
    AppendHostName(folder, match->name);
  }
  return false;
}

std::optional<std::string> PosixDriveFiles::HostPath(std::string_view drivePath) {
  Resolved resolved;
  if (Resolve(drivePath, resolved) != kIoOk) return std::nullopt;
  return resolved.hostPath;
}

int PosixDriveFiles::FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec) {
  bool recent = false;
  const int code = FindFirstOnce(pattern, mask, rec, RootCheck::kRecentWillDo, &recent);
  if (code == kIoOk || !recent) return code;
  return FindFirstOnce(pattern, mask, rec, RootCheck::kAfresh, nullptr);
}

int PosixDriveFiles::FindFirstOnce(std::string_view pattern, std::uint8_t mask, SearchRec& rec, RootCheck check,
                                   bool* recent) {
  if (recent) *recent = false;
  rec = SearchRec{};
  // The folder ends at the last backslash, so "c:\letters*.*" lists the root
  // for names that match letters*.*.
  const std::size_t cut = pattern.rfind('\\');
  std::string_view folderPath, wildcard;
  if (cut != std::string_view::npos) {
    folderPath = pattern.substr(0, cut);
    wildcard = pattern.substr(cut + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {  // "c:*.*"
    folderPath = pattern.substr(0, 2);
    wildcard = pattern.substr(2);
  } else {
    return kIoPathNotFound;
  }

  // The walk tries every file as a folder too: the listings it made tell at once.
  if (CachedAsNoFolder(folderPath)) return kIoPathNotFound;
  Resolved folder;
  if (Resolve(folderPath, folder, check, recent) != kIoOk || !folder.isDirectory) return kIoPathNotFound;
  const CacheEntry* listed = ListFolder(*folder.drive, folder.hostPath);
  if (!listed) return kIoPathNotFound;

  // DOS lists plain files always, and hidden, system and directory entries
  // only when their bits are asked for.
  const auto wanted = [&](std::uint8_t attributes) {
    return (attributes & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) == 0;
  };
  if (!folder.isRoot && (mask & kAttrDirectory)) {
    for (const char* dots : {".", ".."})
      if (MatchesDosWildcard(wildcard, dots)) rec.entries.push_back({dots, kAttrDirectory});
  }
  for (const Listed& entry : listed->entries)
    if (wanted(entry.attributes) && MatchesDosWildcard(wildcard, entry.name))
      rec.entries.push_back({entry.name, entry.attributes});

  if (rec.entries.empty()) return kIoNoMoreFiles;
  rec.current = rec.entries.front();
  rec.next = 1;
  return kIoOk;
}

int PosixDriveFiles::FindNext(SearchRec& rec) {
  if (rec.next >= rec.entries.size()) return kIoNoMoreFiles;
  rec.current = rec.entries[rec.next++];
  return kIoOk;
}

int PosixDriveFiles::OpenForReading(std::string_view path, std::unique_ptr<ReadFile>& file) {
  bool recent = false;
  const int code = OpenOnce(path, file, RootCheck::kRecentWillDo, &recent);
  // What was opened and found to be no plain file was reached through the
  // root as it is: opened again, it would only be refused again.
  if (code == kIoOk || code == kIoInvalid || !recent) return code;
  return OpenOnce(path, file, RootCheck::kAfresh, nullptr);
}

int PosixDriveFiles::OpenOnce(std::string_view path, std::unique_ptr<ReadFile>& file, RootCheck check,
                              bool* recent) {
  file.reset();
  Resolved resolved;
  if (const int code = Resolve(path, resolved, check, recent); code != kIoOk) return code;
  if (resolved.isDirectory) return kIoAccessDenied;
  int fd = -1;
  struct stat info {};
  if (const int code = OpenPlainFileForReading(resolved.hostPath, fd, info); code != kIoOk) return code;
  // Checked again on the open file: a link may have been pointed elsewhere since it was listed.
  if (info.st_dev != resolved.drive->device) {
    close(fd);
    return kIoAccessDenied;
  }
  file = std::make_unique<PosixReadFile>(fd, static_cast<std::int64_t>(info.st_size));
  return kIoOk;
}

}  // namespace parlivo
