#include "platform/posix_ahead_step.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/posix_read.h"
#include "platform/posix_reader_folder.h"

namespace parlivo {

std::int64_t AheadNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

AheadFolder::AheadFolder(const std::string& hostFolder, dev_t device, ReaderFolder* held)
    : hostPath_(hostFolder) {
  static std::atomic<std::uint64_t> last{0};
  serial_ = last.fetch_add(1, std::memory_order_relaxed) + 1;
  // A reader held for good in this open holds no other folder.
  if (held) held->Close();
  openedFrom_ = CoarseRealTime();
  const int fd = OpenFolderToRead(hostFolder);
  if (fd < 0) return;
  const std::optional<timespec> margin = parlivo::TimesMargin(fd);
  valid_ = margin && fstat(fd, &seen_) == 0 && S_ISDIR(seen_.st_mode) && seen_.st_dev == device;
  if (valid_) margin_ = *margin;
  if (valid_ && held) {
    held->Keep(serial_, fd);
  } else {
    close(fd);
  }
}

int AheadFolder::OpenIn(ReaderFolder& held) const {
  return valid_ ? held.Open(serial_, hostPath_, seen_) : -1;
}

bool AheadFolder::Unchanged() const {
  struct stat now {};
  return valid_ && stat(hostPath_.c_str(), &now) == 0 && StandsAsSeen(now, seen_, openedFrom_, margin_);
}

AheadFile::~AheadFile() {
  if (fd >= 0) close(fd);
}

AheadFile::AheadFile(AheadFile&& other) noexcept
    : hostName(std::move(other.hostName)),
      name(std::move(other.name)),
      folder(other.folder),
      device(other.device),
      firstBytes(other.firstBytes),
      index(other.index),
      test(other.test),
      document(other.document),
      code(other.code),
      fd(std::exchange(other.fd, -1)),
      reopens(other.reopens),
      info(other.info),
      readFrom(other.readFrom),
      readAt(other.readAt),
      bytes(std::move(other.bytes)),
      length(other.length),
      tested(other.tested),
      finding(other.finding),
      noText(other.noText),
      poolBlockSize(other.poolBlockSize) {}

std::string AheadHostPath(const AheadFile& file) {
  std::string path = file.folder->HostPath();
  if (path.empty() || path.back() != '/') path += '/';
  return path + file.hostName;
}

void ReadAheadOne(AheadFile& file, ReaderFolder& held) {
  file.readFrom = CoarseRealTime();
  const int folder = file.folder->OpenIn(held);
  if (folder < 0) {
    file.code = kIoReadFault;  // not the folder listed: the walk opens the file itself
    return;
  }
  int fd = -1;
  file.code = OpenPlainFileAt(folder, file.hostName.c_str(), fd, file.info);
  if (file.code != kIoOk) return;
  // Never read off the drive, through a link either.
  if (file.info.st_dev != file.device) {
    file.code = kIoAccessDenied;
  } else {
    const auto size = static_cast<std::size_t>(std::max<off_t>(file.info.st_size, 0));
    file.length = std::min(size, file.firstBytes);
    // The queue may have given it a block of firstBytes + 1 bytes to read into.
    if (!file.bytes) file.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(file.length + 1);
    std::size_t got = 0;
    file.code = ReadUpTo(fd, file.bytes.get(), file.length, got);
    if (file.code == kIoOk && got != file.length) file.code = kIoReadFault;  // cut short meanwhile
  }
  close(fd);
  if (file.code != kIoOk) {
    file.bytes.reset();
    file.length = 0;
    return;
  }
  if (file.test) {
    file.finding = file.test->Run(
        file.name, std::string_view(reinterpret_cast<const char*>(file.bytes.get()), file.length));
    file.tested = true;
  }
  file.readAt = AheadNow();
  // Its bytes and finding are all that a file passed over serves; any other
  // the walk opens again, to look at it again.
  file.reopens = !(file.tested && file.finding.passOver);
}

std::optional<document::Format> DocumentAhead(const AheadTest* test, std::string_view name) {
  if (!test || !test->ReadsAsDocument(name)) return std::nullopt;
  return document::FormatOfName(name);
}

std::uint64_t NewAheadNode() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {

// Queues entry `index` of a listing to be read, in the last Read step of
// its folder while that has room, else in a new one; a document in a step of
// its own.
void AddRead(const FolderListing& listing, std::size_t index, const AheadFiles& files, std::uint64_t node,
             std::vector<AheadStep>& steps) {
  const std::optional<document::Format> document =
      DocumentAhead(files.test.get(), listing.names.ShownName(index));
  if (steps.empty() || steps.back().kind != AheadStep::Kind::kRead || steps.back().node != node ||
      steps.back().files.size() >= kFilesPerStep || document || steps.back().HoldsDocument()) {
    AheadStep step;
    step.kind = AheadStep::Kind::kRead;
    step.depth = files.depth;
    step.node = node;
    step.folder = files.folder;
    // The test as it stands now, which the queue's Ready keeps when it still
    // stands then: counted here rather than with the queue's lock held.
    step.test = files.test;
    step.files.reserve(document ? 1 : kFilesPerStep);
    steps.push_back(std::move(step));
  }
  AheadFile& file = steps.back().files.emplace_back();
  file.hostName.assign(listing.names.HostName(index));
  file.name.assign(listing.names.ShownName(index));
  file.folder = files.folder.get();
  file.device = files.device;
  file.firstBytes = files.firstBytes;
  file.index = static_cast<std::uint32_t>(index);
  file.document = document;
}

// Queues the files from `files.queued` on, a stretch at most.
void AddStretch(const FolderListing& listing, std::uint64_t node, AheadFiles& files,
                std::vector<AheadStep>& steps) {
  const std::size_t end = std::min(files.entries.size(), files.queued + kFilesPerStretch);
  for (; files.queued < end; ++files.queued)
    AddRead(listing, files.entries[files.queued], files, node, steps);
}

// The first stretch of a folder's files, and the mark where they go on.
void FirstStretch(const FolderListing& listing, std::uint64_t node, AheadFiles& files,
                  std::vector<AheadStep>& steps) {
  AddStretch(listing, node, files, steps);
  if (files.AllQueued()) return;
  AheadStep more;
  more.kind = AheadStep::Kind::kMore;
  more.depth = files.depth;
  more.node = node;
  steps.push_back(std::move(more));
}

// The entries of the listing that `names` name, which come in listing order:
// found by going through the listing once, not by a look-up for each name.
std::vector<std::uint32_t> EntriesOf(const FolderListing& listing,
                                     const std::vector<std::string_view>& names) {
  std::vector<std::uint32_t> entries;
  entries.reserve(names.size());
  const CaseBlindNames& all = listing.names;
  std::size_t at = 0;
  bool inOrder = true;
  for (const std::string_view name : names) {
    std::optional<std::size_t> found;
    if (inOrder) {
      std::size_t i = at;
      while (i < all.Size() && all.ShownName(i) != name) ++i;
      if (i < all.Size()) found = i;
      inOrder = found.has_value();
    }
    if (!found) found = all.Find(name);  // not in listing order: found one by one, kept in order
    if (!found || listing.IsFolder(*found) || (!entries.empty() && *found <= entries.back())) continue;
    entries.push_back(static_cast<std::uint32_t>(*found));
    at = *found + 1;
  }
  return entries;
}

}  // namespace

bool NextStretch(const FolderListing& listing, std::uint64_t node, std::size_t passed, AheadFiles& files,
                 std::vector<AheadStep>& steps) {
  if (files.AllQueued() || (files.queued > passed && files.queued - passed >= kFilesPerStretch)) return false;
  files.queued = std::max(files.queued, passed);  // those the walk passed are not read any more
  AddStretch(listing, node, files, steps);
  return true;
}

void FolderStepsOfListing(const FolderListing& listing, std::shared_ptr<const FolderListing> shared,
                          const std::string& hostFolder, int depth, const AheadWalk& walk,
                          std::size_t firstFolder, std::vector<AheadStep>& steps) {
  if (!walk.test) return;  // nothing tells where the walk goes
  const CaseBlindNames& names = listing.names;
  std::size_t queued = 0;
  for (std::size_t i = firstFolder; i < names.Size(); ++i) {
    if (!listing.IsFolder(i) || !walk.test->MayReach(names.ShownName(i), depth + 1, true)) continue;
    if (queued == kFoldersPerStretch) {
      // The rest go on from this one, queued by the reader that comes to the mark.
      AheadStep more;
      more.kind = AheadStep::Kind::kMoreFolders;
      more.depth = depth + 1;  // below the folder listed, as its folders are
      more.hostFolder = hostFolder;
      more.rest = shared ? std::move(shared) : std::make_shared<const FolderListing>(listing);
      more.restFrom = i;
      steps.push_back(std::move(more));
      return;
    }
    AheadStep step;
    step.kind = AheadStep::Kind::kList;
    step.depth = depth + 1;
    step.node = NewAheadNode();
    step.hostFolder.reserve(hostFolder.size() + 1 + names.HostName(i).size());
    step.hostFolder.append(hostFolder);
    if (step.hostFolder.empty() || step.hostFolder.back() != '/') step.hostFolder += '/';
    step.hostFolder.append(names.HostName(i));
    steps.push_back(std::move(step));
    ++queued;
  }
}

void StepsOfMoreFolders(AheadStep& mark, const AheadWalk& walk, std::vector<AheadStep>& steps) {
  const std::shared_ptr<const FolderListing> rest = std::move(mark.rest);
  if (rest) FolderStepsOfListing(*rest, rest, mark.hostFolder, mark.depth - 1, walk, mark.restFrom, steps);
}

bool FileLoopMayOpen(const FolderListing& listing, std::size_t i, const AheadTest& test, int depth) {
  // The file loop lists what is neither hidden nor a folder.
  return (listing.attributes[i] & (kAttrHidden | kAttrDirectory)) == 0 &&
         test.MayReach(listing.names.ShownName(i), depth, false);
}

void StepsOfListing(AheadStep& step, const AheadWalk& walk, std::vector<AheadStep>& steps) {
  if (!walk.test || !step.listing) return;
  const FolderListing& listing = *step.listing;
  AheadFiles files{{}, 0, step.folder, step.depth, walk.device, walk.firstBytes, walk.test};
  for (std::size_t i = 0; i < listing.names.Size(); ++i) {
    if (FileLoopMayOpen(listing, i, *walk.test, step.depth))
      files.entries.push_back(static_cast<std::uint32_t>(i));
  }
  FirstStretch(listing, step.node, files, steps);
  step.candidates = std::move(files.entries);
  step.candidatesQueued = files.queued;
  FolderStepsOfListing(listing, nullptr, step.hostFolder, step.depth, walk, 0, steps);
}

void StepsOfWalkListing(const std::shared_ptr<const FolderListing>& listing,
                        const std::vector<std::string_view>& names, const std::string& hostFolder, int depth,
                        std::uint64_t node, const std::shared_ptr<const AheadFolder>& folder,
                        const AheadWalk& walk, std::size_t firstFolder, AheadFiles& files,
                        std::vector<AheadStep>& steps) {
  StepsOfWalkListing(listing, EntriesOf(*listing, names), hostFolder, depth, node, folder, walk, firstFolder,
                     files, steps);
}

void StepsOfWalkListing(const std::shared_ptr<const FolderListing>& listing,
                        std::vector<std::uint32_t> entries, const std::string& hostFolder, int depth,
                        std::uint64_t node, const std::shared_ptr<const AheadFolder>& folder,
                        const AheadWalk& walk, std::size_t firstFolder, AheadFiles& files,
                        std::vector<AheadStep>& steps) {
  files = AheadFiles{std::move(entries), 0, folder, depth, walk.device, walk.firstBytes, walk.test};
  FirstStretch(*listing, node, files, steps);
  FolderStepsOfListing(*listing, listing, hostFolder, depth, walk, firstFolder, steps);
}

bool ListsTheSame(const FolderListing& a, const FolderListing& b) {
  if (a.identity.device != b.identity.device || a.identity.inode != b.identity.inode ||
      a.names.Size() != b.names.Size() || a.attributes != b.attributes)
    return false;
  for (std::size_t i = 0; i < a.names.Size(); ++i)
    if (a.names.HostName(i) != b.names.HostName(i)) return false;
  return true;  // the shown names follow from the host names alone
}

void ListAheadOne(AheadStep& step, dev_t device, ReaderFolder& held) {
  const timespec start = ListingClock();
  auto folder = std::make_shared<AheadFolder>(step.hostFolder, device, &held);
  // The listing of a round before serves where it still stands, and is let go of otherwise.
  std::shared_ptr<const FolderListing> before = std::move(step.rest);
  if (folder->Valid()) {
    const int fd = folder->OpenIn(held);
    step.listing = ListingStillStanding(fd, device, std::move(before));
    if (!step.listing) step.listing = ListOpenFolder(fd, device, start);
  }
  step.listedAt = AheadNow();
  if (!step.listing) return;
  step.folder = std::move(folder);
  step.listing->madeAheadAt = step.listedAt;
  PrepareVisitEntries(*step.listing, step.depth > 1);
}

std::size_t HeldBytes(const AheadStep& step) {
  if (step.kind == AheadStep::Kind::kRead)
    return step.files.size() * (step.files.empty() ? 0 : step.files[0].firstBytes);
  if (!step.listing) return 0;
  // The names, their places, attributes and the slots of their index, and the candidates.
  // And the places of the visit's entries made ready: every entry, the files once more.
  return step.listing->names.TextSize() * 2 +
         step.listing->names.Size() * (17 + 2 * sizeof(FolderListing::Places::value_type)) +
         step.candidates.size() * sizeof(std::uint32_t);
}

}  // namespace parlivo
