#include "platform/posix_folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos_wildcard.h"
#include "platform/host.h"
#include "platform/posix_ahead_times.h"

namespace parlivo {
namespace {

// Whether a time of the folder lay far enough before its listing began to
// vouch for the listing: a change in the same step of the file system's clock
// could leave the time as it was (a whole second on some volumes, two on FAT).
bool VouchesFor(const timespec& time, const timespec& start, const timespec& margin) {
  const timespec step = MarginFor(time, margin);
  timespec later = {time.tv_sec + step.tv_sec, time.tv_nsec + step.tv_nsec};
  if (later.tv_nsec >= 1000000000) {
    later.tv_nsec -= 1000000000;
    ++later.tv_sec;
  }
  return Before(later, start);
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A record of getdents64.
struct RawEntry {
  std::uint64_t inode;
  std::int64_t next;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// An entry taken, its name in the text of all names taken. Its first sixteen
// bytes as two big-endian numbers order most names without a look at the text.
struct Found {
  std::uint64_t head = 0, next = 0;
  std::uint32_t start = 0;
  std::uint16_t length = 0;  // a name of the host has at most 255 bytes
  std::uint8_t attributes = 0;
};

std::uint64_t BigEndianBytes(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i)
    value = (value << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0);
  return value;
}

Found Take(std::string& text, std::string_view name, std::uint8_t attributes) {
  Found found;
  found.head = BigEndianBytes(name);
  found.next = BigEndianBytes(name.size() > 8 ? name.substr(8) : std::string_view());
  found.start = static_cast<std::uint32_t>(text.size());
  found.length = static_cast<std::uint16_t>(name.size());
  found.attributes = attributes;
  text += name;
  return found;
}

// Byte order of the names: no name holds a zero byte, so a shorter name that
// the numbers cannot tell from a longer one is its beginning.
void SortByName(std::vector<Found>& found, const std::string& text) {
  std::sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    if (a.length <= 16 || b.length <= 16) return a.length < b.length;
    return std::string_view(text).substr(a.start + 16, a.length - 16) <
           std::string_view(text).substr(b.start + 16, b.length - 16);
  });
}

// The attributes of a directory entry, or nothing when the drive does not
// show it. The entry's own type serves for plain files; folders, links and
// entries of unknown type are looked at, since a folder may have another file
// system mounted on it and a link may lead anywhere.
bool EntryAttributes(int folderFd, const char* name, unsigned char type, dev_t device,
                     std::uint8_t& attributes) {
  attributes = name[0] == '.' ? kAttrHidden : 0;
  if (type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN) {
    struct stat info {};
    if (fstatat(folderFd, name, &info, 0) != 0) return false;  // broken link, link loop, gone
    if (info.st_dev != device) return false;  // a chat never leaves the file system of its drive
    type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
  }
  if (type == DT_DIR) {
    attributes |= kAttrDirectory;
    return true;
  }
  if (type == DT_REG) {
    attributes |= kAttrArchive;
    return true;
  }
  return false;  // pipes, sockets and devices are not the drive's files
}

}  // namespace

bool IsDriveName(std::string_view name) {
  if (name.empty()) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127 || c == '\\' || c == '/';
  });
}

bool FolderListing::IsFolder(std::size_t i) const { return attributes[i] & kAttrDirectory; }

namespace {

// The file loop lists every file that is neither hidden nor a folder; the
// look at a folder's folders lists every entry.
constexpr std::uint8_t kVisitFilesMask = static_cast<std::uint8_t>(~(kAttrHidden | kAttrDirectory));
constexpr std::string_view kVisitWildcard = "*.*";

}  // namespace

void PrepareVisitEntries(FolderListing& listing, bool belowRoot) {
  auto files = std::make_shared<FolderListing::Places>();
  auto all = std::make_shared<FolderListing::Places>();
  const std::size_t count = listing.names.Size();
  all->reserve(count);
  std::size_t fileCount = 0;
  for (std::size_t i = 0; i < count; ++i)
    fileCount += (listing.attributes[i] & (kAttrHidden | kAttrDirectory)) == 0;
  files->reserve(fileCount);
  for (std::size_t i = 0; i < count; ++i) {
    if (!MatchesDosWildcard(kVisitWildcard, listing.names.ShownName(i))) continue;
    all->push_back(static_cast<std::uint32_t>(i));
    if ((listing.attributes[i] & (kAttrHidden | kAttrDirectory)) == 0) files->push_back(all->back());
  }
  listing.visitFiles = std::move(files);
  listing.visitAll = std::move(all);
  listing.visitBelowRoot = belowRoot;
}

PickedEntries::PickedEntries(std::shared_ptr<const FolderListing> listing,
                             std::shared_ptr<const FolderListing::Places> places, bool dots,
                             std::string_view wildcard)
    : listing_(std::move(listing)), places_(std::move(places)) {
  if (!dots) return;
  for (const std::string_view name : {".", ".."})
    if (MatchesDosWildcard(wildcard, name)) dots_[dotCount_++] = name;
}

std::shared_ptr<const ListedEntries> VisitEntriesFor(std::shared_ptr<const FolderListing> listing,
                                                     std::uint8_t mask, std::string_view wildcard,
                                                     bool belowRoot) {
  if (wildcard != kVisitWildcard || belowRoot != listing->visitBelowRoot) return nullptr;
  std::shared_ptr<const FolderListing::Places> places = mask == kVisitFilesMask ? listing->visitFiles
                                                        : mask == kAttrAnyFile  ? listing->visitAll
                                                                                : nullptr;
  if (!places) return nullptr;
  return std::make_shared<PickedEntries>(std::move(listing), std::move(places),
                                         mask == kAttrAnyFile && belowRoot, kVisitWildcard);
}

std::unique_ptr<FolderListing> ListHostFolder(const std::string& folder, dev_t device, EventPump* pump) {
  // File times come from this clock: a change made from now on has a time from now on.
  const timespec start = ListingClock();
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::unique_ptr<FolderListing> listing = ListOpenFolder(fd, device, start, pump);
  close(fd);
  return listing;
}

timespec ListingClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

std::unique_ptr<FolderListing> ListOpenFolder(int fd, dev_t device, const timespec& start, EventPump* pump) {
  // Looking up "." needs leave to pass through the folder, as every look at
  // an entry does: a folder that may be read but not passed through shows no entries.
  struct stat self {};
  const bool passable = fstatat(fd, ".", &self, 0) == 0;
  if ((!passable && fstat(fd, &self) != 0) || self.st_dev != device) return nullptr;
  std::vector<Found> found;
  std::string taken;
  bool fromEntriesAlone = passable;
  // The entries straight from the system, as the directory stream would give them.
  alignas(8) char block[32768];
  int pieces = 0;
  for (long got; passable && (got = syscall(SYS_getdents64, fd, block, sizeof block)) > 0;) {
    if (pump && pieces++ > 0) pump->Pump();
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const RawEntry*>(block + at);
      at += entry->length;
      const std::string_view name = entry->name;
      if (name == "." || name == ".." || !IsDriveName(name)) continue;
      std::uint8_t attributes = 0;
      if (EntryAttributes(fd, entry->name, entry->type, device, attributes)) {
        found.push_back(Take(taken, name, attributes));
        fromEntriesAlone = fromEntriesAlone && entry->type != DT_LNK && entry->type != DT_UNKNOWN;
      } else {
        fromEntriesAlone = false;
      }
    }
  }
  if (pump && pieces > 1) pump->Pump();
  SortByName(found, taken);

  auto listing = std::make_unique<FolderListing>();
  // Where the file system's kind says nothing of its times, they are taken
  // as they come (a listing serves only its own visit), but whole seconds
  // always ask for a second.
  const timespec margin = TimesMargin(fd).value_or(timespec{0, 0});
  listing->identity = {self.st_dev, self.st_ino, self.st_mtim, self.st_ctim,
                       VouchesFor(self.st_mtim, start, margin) && VouchesFor(self.st_ctim, start, margin)};
  // The names again in listing order, so that a walk through them reads memory in order.
  std::string text;
  text.reserve(taken.size());
  std::vector<CaseBlindNames::Place> places;
  places.reserve(found.size());
  listing->attributes.reserve(found.size());
  for (const Found& f : found) {
    places.push_back({static_cast<std::uint32_t>(text.size()), f.length});
    text.append(taken, f.start, f.length);
    listing->attributes.push_back(f.attributes);
  }
  listing->names = CaseBlindNames(std::move(text), std::move(places));
  listing->fromEntriesAlone = fromEntriesAlone;
  return listing;
}

namespace {

bool StandsAs(const struct stat& info, const FolderIdentity& listed) {
  return listed.timesPredateListing && S_ISDIR(info.st_mode) && info.st_dev == listed.device &&
         info.st_ino == listed.inode && SameTime(info.st_mtim, listed.modified) &&
         SameTime(info.st_ctim, listed.changed);
}

}  // namespace

bool StillAsListed(const std::string& folder, const FolderIdentity& listed) {
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && StandsAs(info, listed);
}

std::unique_ptr<FolderListing> ListingStillStanding(int fd, dev_t device,
                                                    std::shared_ptr<const FolderListing> before) {
  struct stat self {};
  if (!before || !before->fromEntriesAlone || before->identity.device != device || fstat(fd, &self) != 0 ||
      !StandsAs(self, before->identity))
    return nullptr;
  // A folder is looked at as a listing looks at it: something may have been mounted on it since.
  for (std::size_t i = 0; i < before->names.Size(); ++i) {
    if (!before->IsFolder(i)) continue;
    struct stat info {};
    if (fstatat(fd, std::string(before->names.HostName(i)).c_str(), &info, 0) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_dev != device)
      return nullptr;
  }
  std::unique_ptr<FolderListing> listing;
  if (before.use_count() == 1) {
    // No one else holds it, nor can come to: it is this caller's to take apart.
    listing = std::make_unique<FolderListing>(std::move(const_cast<FolderListing&>(*before)));
  } else {
    listing = std::make_unique<FolderListing>(*before);
  }
  // Its visit entries are picked anew, as for any listing made ahead.
  listing->visitFiles.reset();
  listing->visitAll.reset();
  listing->madeAheadAt = 0;
  return listing;
}

}  // namespace parlivo
