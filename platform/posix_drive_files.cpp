#include "platform/posix_drive_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos_wildcard.h"
#include "platform/posix_read.h"
#include "shell/ascii_case.h"

namespace parlivo {
namespace {

std::vector<DriveRoot> GivenRoots(std::vector<std::pair<char, std::string>> roots) {
  std::vector<DriveRoot> drives;
  for (auto& [letter, folder] : roots) {
    drives.push_back({LowerChar(letter), folder, LabelOfFolder(folder)});
  }
  return drives;
}

// DOS lists plain files always, and hidden, system and directory entries
// only when their bits are asked for.
bool Wanted(std::uint8_t attributes, std::uint8_t mask) {
  return (attributes & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) == 0;
}

// The walk visits a folder by listing its files, then its folders, both with
// "*.*"; the area list looks for one name in a root it has just listed.
ListingTrail::Use UseOfListing(std::uint8_t mask, std::string_view wildcard) {
  if (!(mask & kAttrDirectory)) return ListingTrail::Use::kVisitBegins;
  return wildcard == "*.*" ? ListingTrail::Use::kVisitsFolders : ListingTrail::Use::kLookForNames;
}

// A name or folder that is not where a kept listing put it.
bool Missed(int code) { return code == kIoNotFound || code == kIoPathNotFound; }

// A folder of this many entries or more is one the walk would wait for a
// reader to list (some milliseconds), and is listed early in the rounds
// after its visit; a handful of them at most.
constexpr std::size_t kLargeFolderEntries = 4096;
constexpr std::size_t kMostLargeFolders = AheadReaders::kMostEarly;

// The listings made ahead that the walk is done with go back to the readers this many at once.
constexpr std::size_t kListingsHandedOnTogether = 8;

// A listing hands out this many entries between two pumps, a millisecond's work or less.
constexpr std::size_t kEntriesBetweenPumps = 16384;

// How long the end of the documents waits at most for the readers of the
// read-ahead to let go of the documents whose reading programs it killed: a
// moment, well within the window's gap, since a reader may also be held in
// an open on a drive that never answers, and End Chat waits for no reader.
constexpr auto kDocumentsLetGo = std::chrono::milliseconds(3);

// How long the walk waits for a document being read ahead between two pumps.
constexpr auto kDocumentWaitBetweenPumps = std::chrono::microseconds(2000);

// The read-ahead reads as many documents at once as there are reading
// programs, unless it was told otherwise; none where it reads nothing.
AheadReaders::Limits WithDocuments(AheadReaders::Limits limits, const DocumentSetup& documents) {
  if (!limits.documents) {
    const bool readers =
        limits.readers > 0 && !documents.readers.program.empty() && documents.readers.readers > 0;
    limits.documents = readers ? static_cast<unsigned>(documents.readers.readers) : 0u;
  }
  return limits;
}

}  // namespace

PosixDriveFiles::PosixDriveFiles()
    : roots_(DiscoverDrives()),
      aheadLimits_(WithDocuments(AheadReaders::Limits{}, DocumentSetup{})),
      documents_(std::make_shared<DocumentReading>(DocumentSetup{})) {}

PosixDriveFiles::PosixDriveFiles(std::vector<std::pair<char, std::string>> roots,
                                 AheadReaders::Limits readAhead, DocumentSetup documents)
    : roots_(GivenRoots(std::move(roots))),
      aheadLimits_(WithDocuments(readAhead, documents)),
      documents_(std::make_shared<DocumentReading>(std::move(documents))) {}

PosixDriveFiles::~PosixDriveFiles() {
  // The readers waiting for reading programs give up, and the programs are killed.
  if (readers_) readers_->Stop();
  documents_->End();
}

std::vector<DriveFiles::Drive> PosixDriveFiles::Drives() {
  std::vector<Drive> drives;
  for (const DriveRoot& root : roots_.All()) drives.push_back({root.letter, root.label});
  return drives;
}

const DriveRoot* PosixDriveFiles::DriveOf(std::string_view drivePath, DriveRoots::Check check,
                                          dev_t& device) {
  if (drivePath.size() < 2 || drivePath[1] != ':') return nullptr;
  const DriveRoot* root = roots_.Find(drivePath[0]);
  return root && roots_.LookAt(*root, check, device) ? root : nullptr;
}

template <typename Operation>
int PosixDriveFiles::WithSecondLookWhenMissed(Operation&& operation) {
  const bool listingsKept = !trail_.Empty();
  bool missed = false;
  const int code = WithFreshRootOnFailure([&](DriveRoots::Check check) {
    missed = false;
    return operation(check, missed);
  });
  if (!missed || !listingsKept) return code;
  trail_.Forget();
  return WithFreshRootOnFailure([&](DriveRoots::Check check) { return operation(check, missed); });
}

int PosixDriveFiles::Resolve(std::string_view drivePath, const DrivePathNames& names, DriveRoots::Check check,
                             ResolvedPath& resolved, dev_t& device, EventPump* pump) {
  const DriveRoot* root = DriveOf(drivePath, check, device);
  if (!root) return kIoPathNotFound;
  // The roots never change once the drive layer is made, so a handler inside the pump leaves this one be.
  return ResolveDrivePath(trail_, root->folder, device, names, resolved, pump);
}

std::optional<std::string> PosixDriveFiles::HostPath(std::string_view drivePath) {
  const DrivePathNames names(drivePath);
  ResolvedPath resolved;
  const int code = WithSecondLookWhenMissed([&](DriveRoots::Check check, bool& missed) {
    dev_t device = 0;
    const int resolvedCode = Resolve(drivePath, names, check, resolved, device);
    struct stat info {};
    missed = Missed(resolvedCode) || (resolvedCode == kIoOk && lstat(resolved.hostPath.c_str(), &info) != 0);
    return missed ? kIoNotFound : resolvedCode;
  });
  if (code != kIoOk) return std::nullopt;
  return resolved.hostPath;
}

namespace {

// The folder ends at the last backslash, so "c:\letters*.*" lists the root
// for names that match letters*.*; false for a pattern without a drive.
bool SplitPattern(std::string_view pattern, std::string_view& folderPath, std::string_view& wildcard) {
  const std::size_t cut = pattern.rfind('\\');
  if (cut != std::string_view::npos) {
    folderPath = pattern.substr(0, cut);
    wildcard = pattern.substr(cut + 1);
    return true;
  }
  if (pattern.size() >= 2 && pattern[1] == ':') {  // "c:*.*"
    folderPath = pattern.substr(0, 2);
    wildcard = pattern.substr(2);
    return true;
  }
  return false;
}

}  // namespace

int PosixDriveFiles::FindFirst(std::string_view asked, std::uint8_t mask, SearchRec& rec, EventPump* pump) {
  rec = SearchRec{};
  std::string_view folderPath, wildcard;
  if (!SplitPattern(asked, folderPath, wildcard)) return kIoPathNotFound;
  // The walk tries every file as a folder too: the listings it made tell at once.
  if (const DriveRoot* root =
          folderPath.size() >= 2 && folderPath[1] == ':' ? roots_.Find(folderPath[0]) : nullptr) {
    if (trail_.ShownAsNoFolder(folderPath)) return kIoPathNotFound;
    // Mostly an entry of the folder visited now, whose listing tells at once.
    std::string_view name;
    const ListingTrail::Level* visited = VisitLevelOf(folderPath, name);
    const std::optional<std::size_t> entry =
        visited ? visited->listing->names.Find(name, visited->nextLookUp) : std::nullopt;
    if (entry) visited->nextLookUp = *entry;
    if ((entry && !visited->listing->IsFolder(*entry)) ||
        (!entry && KeptListingsShowNoFolder(trail_, root->folder, DrivePathNames(folderPath)))) {
      trail_.KeepShownAsNoFolder(folderPath);
      return kIoPathNotFound;
    }
  }
  // Kept here from now on: a handler that runs inside the pump may change the caller's text.
  const std::string pattern(asked);
  SplitPattern(pattern, folderPath, wildcard);
  const DrivePathNames names(folderPath);
  return WithSecondLookWhenMissed([&](DriveRoots::Check check, bool& missed) {
    return FindFirstOnce(folderPath, names, wildcard, mask, rec, check, pump, missed);
  });
}

int PosixDriveFiles::FindFirstOnce(std::string_view folderPath, const DrivePathNames& names,
                                   std::string_view wildcard, std::uint8_t mask, SearchRec& rec,
                                   DriveRoots::Check check, EventPump* pump, bool& missed) {
  rec = SearchRec{};
  ResolvedPath folder;
  dev_t device = 0;
  if (const int code = Resolve(folderPath, names, check, folder, device, pump); code != kIoOk) {
    missed = Missed(code);
    return kIoPathNotFound;
  }
  if (!folder.isFolder) return kIoPathNotFound;
  const ListingTrail::Use use = UseOfListing(mask, wildcard);
  // A visit begins with a listing the read-ahead made for it moments ago, where there is one.
  std::unique_ptr<FolderListing> madeAhead;
  std::uint64_t aheadNode = 0;
  AheadFiles aheadFiles;
  bool tooOld = false;
  if (use == ListingTrail::Use::kVisitBegins) {
    visit_ = Visit{};
    // A reader listing a large folder takes a while: the window system is
    // served meanwhile, as it is while the walk lists one itself.
    if (readers_ && pump) {
      const std::function<bool()> givesUp = listingsGiveUp_;  // a handler in the pump may change it
      for (bool making = true; making;) {
        madeAhead = readers_->TakeListing(folder.hostPath, aheadNode, aheadFiles, tooOld,
                                          std::chrono::microseconds(500), &making);
        if (!making) break;
        pump->Pump();
        if (givesUp && givesUp()) return kIoPathNotFound;  // the listing is left to its reader
      }
    } else if (readers_) {
      madeAhead = readers_->TakeListing(folder.hostPath, aheadNode, aheadFiles, tooOld);
    }
    // Made earlier than a moment ago, it serves where the folder stands as it was listed.
    if (tooOld && (madeAhead = readers_->TakeStillAsListed(folder.hostPath, aheadNode, aheadFiles)))
      tooOld = false;
    if (madeAhead && madeAhead->identity.device != device) madeAhead.reset();
    if (aheadNode != 0)
      visit_ = Visit{std::string(folderPath), aheadNode, madeAhead != nullptr, {}, names.Count()};
    if (madeAhead) visit_.files = std::move(aheadFiles);
    // A folder listed early while its step came: the visit takes the listing
    // as its own, and what follows from it is queued as from the walk's own.
    if (!madeAhead && !tooOld && readers_) {
      madeAhead = readers_->TakeEarlyListing(folder.hostPath);
      if (madeAhead && madeAhead->identity.device != device) madeAhead.reset();
    }
  }
  const std::int64_t freshSince = AheadNow() - std::chrono::nanoseconds(aheadLimits_.moment).count();
  const FolderListing* made =
      trail_.ListFor(use, names.Count(), folder.hostPath, device,
                     names.Count() > 0 ? names[names.Count() - 1] : std::string_view(), pump,
                     std::move(madeAhead), aheadNode, freshSince);
  // A listing made ahead too early: what followed from it serves this
  // visit where the visit's own listing lists the same.
  if (tooOld && readers_ && readers_->SettleTooOld(folder.hostPath, aheadNode, made, aheadFiles) &&
      visit_.node == aheadNode && made) {
    trail_.MarkAhead(names.Count(), aheadNode);
    visit_.listedAhead = true;
    visit_.files = std::move(aheadFiles);
  }
  if (!made) {
    missed = true;  // the folder may have been renamed since the listing that led here
    return kIoPathNotFound;
  }
  if (std::vector<std::shared_ptr<const void>>& done = trail_.MadeAheadDone();
      done.size() >= kListingsHandedOnTogether) {
    if (readers_) readers_->LetGoOf(done);
    done.clear();
  }
  // Held, since the pump below may run a handler that lists the folder afresh.
  const std::shared_ptr<const FolderListing> listed = trail_.At(names.Count())->listing;
  if (use == ListingTrail::Use::kVisitBegins && names.Count() > 0)
    NoteVisitListing(folder.hostPath, names[names.Count() - 1], static_cast<int>(names.Count()) + 1, *listed);

  // A listing made ahead has the entries of the visit's listings ready.
  if (std::shared_ptr<const std::vector<DirEntry>> ready =
          VisitEntriesFor(*listed, mask, wildcard, names.Count() > 0)) {
    if (ready->empty()) return kIoNoMoreFiles;
    rec.current = ready->front();
    rec.shared = std::move(ready);
    rec.next = 1;
    return kIoOk;
  }
  rec.entries.reserve(listed->names.Size() + 2);
  if (names.Count() > 0 && (mask & kAttrDirectory)) {
    for (const char* dots : {".", ".."})
      if (MatchesDosWildcard(wildcard, dots)) rec.entries.push_back({dots, kAttrDirectory});
  }
  for (std::size_t i = 0; i < listed->names.Size(); ++i) {
    // The entries of a large folder take a while too: the window system is served between their pieces.
    if (pump && i > 0 && i % kEntriesBetweenPumps == 0) pump->Pump();
    const std::uint8_t attributes = listed->attributes[i];
    const std::string_view name = listed->names.ShownName(i);
    if (Wanted(attributes, mask) && MatchesDosWildcard(wildcard, name)) {
      DirEntry& entry = rec.entries.emplace_back();
      entry.name.assign(name);
      entry.attributes = attributes;
    }
  }
  if (pump && listed->names.Size() > kEntriesBetweenPumps) pump->Pump();
  if (rec.entries.empty()) return kIoNoMoreFiles;
  rec.current = rec.entries.front();
  rec.next = 1;
  return kIoOk;
}

int PosixDriveFiles::FindNext(SearchRec& rec) {
  const std::vector<DirEntry>& entries = rec.Entries();
  if (rec.next >= entries.size()) return kIoNoMoreFiles;
  rec.current = entries[rec.next++];
  return kIoOk;
}

int PosixDriveFiles::OpenForReading(std::string_view path, std::unique_ptr<ReadFile>& file) {
  DoneWithLastServed();
  if (readers_) {
    file = ServedAhead(path);
    if (file) return kIoOk;
  }
  const DrivePathNames names(path);
  return WithSecondLookWhenMissed(
      [&](DriveRoots::Check check, bool& missed) { return OpenOnce(path, names, file, check, missed); });
}

int PosixDriveFiles::OpenOnce(std::string_view path, const DrivePathNames& names,
                              std::unique_ptr<ReadFile>& file, DriveRoots::Check check, bool& missed) {
  file.reset();
  int fd = -1;
  struct stat info {};
  std::string hostPath;
  if (const int code = OpenPlainOnce(path, names, fd, info, hostPath, check, missed); code != kIoOk)
    return code;
  file = std::make_unique<PosixReadFile>(fd, static_cast<std::int64_t>(info.st_size));
  return kIoOk;
}

int PosixDriveFiles::OpenPlainOnce(std::string_view path, const DrivePathNames& names, int& fd,
                                   struct stat& info, std::string& hostPath, DriveRoots::Check check,
                                   bool& missed) {
  fd = -1;
  ResolvedPath resolved;
  dev_t device = 0;
  if (const int code = Resolve(path, names, check, resolved, device); code != kIoOk) {
    missed = Missed(code);
    return code;
  }
  if (resolved.isFolder) return kIoAccessDenied;
  if (const int code = OpenPlainFileForReading(resolved.hostPath, fd, info); code != kIoOk) {
    missed = Missed(code);
    return code;
  }
  // Checked again on the open file: a link may have been pointed elsewhere since it was listed.
  if (info.st_dev != device) {
    close(fd);
    fd = -1;
    return kIoAccessDenied;
  }
  hostPath = std::move(resolved.hostPath);
  return kIoOk;
}

// ---------------------------------------------------------------------------
// Documents: opened by the rules of every open, their text read apart.

int PosixDriveFiles::OpenDocument(std::string_view asked, std::unique_ptr<ReadFile>& file,
                                  const DocumentWait& wait) {
  file.reset();
  DoneWithLastServed();
  // Kept here: a handler that runs inside the wait's pump may change the caller's text.
  const std::string path(asked);
  const std::optional<document::Format> format = document::FormatOfName(path);
  if (!format) return kIoInvalid;
  if (readers_) {
    const int code = DocumentServedAhead(path, wait, file);
    if (code != kNotServedAhead) return code;
  }
  const DrivePathNames names(path);
  int fd = -1;
  struct stat info {};
  std::string hostPath;
  const int code = WithSecondLookWhenMissed([&](DriveRoots::Check check, bool& missed) {
    return OpenPlainOnce(path, names, fd, info, hostPath, check, missed);
  });
  if (code != kIoOk) return code;
  return documents_->Open(fd, info, hostPath, *format, wait, file);
}

void PosixDriveFiles::EndDocuments() {
  documents_->End();
  // The readers that read documents ahead see their programs gone, and
  // close what they held, mostly within this moment; one that does not
  // closes it as its call returns, as every reader does.
  if (readers_) readers_->AwaitDocumentsLetGo(kDocumentsLetGo);
}

int PosixDriveFiles::DocumentServedAhead(const std::string& path, const DocumentWait& wait,
                                         std::unique_ptr<ReadFile>& file) {
  for (;;) {
    // Looked up afresh after every pump: a handler inside it may have listed anew.
    const ListingTrail::Level* level = nullptr;
    std::uint32_t index = 0;
    if (!AheadEntryOf(path, level, index)) return kNotServedAhead;
    bool making = false;
    std::shared_ptr<AheadFile> ahead =
        readers_->TakeDocument(level->aheadNode, index, kDocumentWaitBetweenPumps, making);
    if (making) {
      if (wait.pump) wait.pump->Pump();
      if (wait.GivesUp()) return kIoGivenUp;
      continue;
    }
    KeepFilesAhead(*level, index);
    // What could not be read ahead, or has changed since, is opened as any document.
    if (!ahead || ahead->code != kIoOk || !ahead->document || !DocumentServesNow(*ahead, path))
      return kNotServedAhead;
    if (ahead->noText) return kIoInvalid;
    std::shared_ptr<AheadServed> served = NewServed();
    served->drivePath = path;
    if (ahead->tested) served->test = std::shared_ptr<const AheadTest>(ahead, ahead->test);
    served->finding = ahead->finding;
    served->length = ahead->length;
    lastServed_ = served;
    file = std::make_unique<AheadDocumentFile>(std::move(ahead), std::move(served));
    return kIoOk;
  }
}

bool PosixDriveFiles::DocumentServesNow(const AheadFile& file, std::string_view path) {
  // Looked at as carefully as a file that may answer: the drive still there,
  // looked at afresh, no name of its folder changed since it was listed, and
  // the document itself as it was read.
  dev_t device = 0;
  return DriveOf(path, DriveRoots::Check{false, nullptr}, device) && device == file.device &&
         file.folder->Unchanged() && DocumentStandsAsRead(file);
}

// ---------------------------------------------------------------------------
// Read-ahead: the walk ahead, and the files served from it.

void PosixDriveFiles::ReadAhead(std::string_view folder, const std::vector<std::string_view>& names,
                                std::size_t firstBytes, std::shared_ptr<const AheadTest> test) {
  if (aheadLimits_.readers == 0) return;  // a drive made to read nothing ahead
  // The walk came where the walk ahead went: it goes on, testing with the query as it stands now.
  if (readers_ && visit_.node != 0 && visit_.folder == folder) {
    if (visit_.listedAhead) {
      readers_->UseTest(std::move(test));
      return;
    }
    // The walk listed the folder itself: what follows from its listing comes next.
    AheadWalk walk{0, firstBytes, test, documents_};
    std::size_t at = 0;
    std::vector<AheadStep> steps;
    if (StepsOfAnnounced(folder, names, walk, visit_.node, at, visit_.files, steps)) {
      trail_.MarkAhead(at, visit_.node);
      visit_.listedAhead = true;
      readers_->Continue(std::move(steps), std::move(test));
      return;
    }
  }
  BeginWalkAhead(folder, names, firstBytes, std::move(test));
}

bool PosixDriveFiles::StepsOfAnnounced(std::string_view folder, const std::vector<std::string_view>& names,
                                       AheadWalk& walk, std::uint64_t node, std::size_t& at,
                                       AheadFiles& files, std::vector<AheadStep>& steps) {
  // The folder as the listing just made shows it, held open, on the drive's device.
  const DrivePathNames folderNames(folder);
  ResolvedPath resolved;
  dev_t device = 0;
  if (Resolve(folder, folderNames, DriveRoots::Check{true, nullptr}, resolved, device) != kIoOk ||
      !resolved.isFolder)
    return false;
  at = folderNames.Count();
  const ListingTrail::Level* level = trail_.Kept(at, resolved.hostPath);
  if (!level) return false;
  auto held = std::make_shared<const AheadFolder>(resolved.hostPath, device);
  if (!held->Valid()) return false;
  walk.device = device;
  const int depth = static_cast<int>(at) + 1;  // the walk's depth of the folder: the root is 1
  StepsOfWalkListing(level->listing, names, resolved.hostPath, depth, node, held, walk, at == 0 ? 1 : 0,
                     files, steps);
  return true;
}

void PosixDriveFiles::BeginWalkAhead(std::string_view folder, const std::vector<std::string_view>& names,
                                     std::size_t firstBytes, std::shared_ptr<const AheadTest> test) {
  if (readers_) readers_->Begin(AheadWalk{}, {});  // what lies ahead of an announcement elsewhere goes
  visit_ = Visit{};
  const std::uint64_t node = NewAheadNode();
  AheadWalk walk{0, firstBytes, test, documents_};
  std::size_t at = 0;
  AheadFiles files;
  std::vector<AheadStep> steps;
  if (!StepsOfAnnounced(folder, names, walk, node, at, files, steps)) return;
  // Then the folders after it in each folder above, as the walk goes on.
  for (std::size_t child = at; child > 0 && test; --child) {
    const ListingTrail::Level* below = trail_.At(child);
    const ListingTrail::Level* above = trail_.At(child - 1);
    if (!below || !above || !below->chained) break;
    const auto entry = above->listing->names.Find(below->reachedBy);
    if (!entry) break;
    FolderStepsOfListing(*above->listing, above->listing, above->folder, static_cast<int>(child), walk,
                         *entry + 1, steps);
  }
  trail_.MarkAhead(at, node);
  visit_ = Visit{std::string(folder), node, true, std::move(files), at};
  if (!readers_) readers_ = std::make_shared<AheadReaders>(aheadLimits_);
  const std::vector<std::string> early = LargeFoldersAhead(walk.test.get());
  readers_->Begin(walk, std::move(steps));
  if (!early.empty()) readers_->ListEarly(early);
}

void PosixDriveFiles::NoteVisitListing(const std::string& hostFolder, std::string_view name, int depth,
                                       const FolderListing& listing) {
  const auto known = std::find_if(largeFolders_.begin(), largeFolders_.end(),
                                  [&](const LargeFolder& large) { return large.hostFolder == hostFolder; });
  const std::size_t entries = listing.names.Size();
  if (known != largeFolders_.end()) {
    known->visited = true;
    known->entries = entries;
    if (entries < kLargeFolderEntries) largeFolders_.erase(known);
  } else if (entries >= kLargeFolderEntries) {
    largeFolders_.push_back({hostFolder, std::string(name), depth, entries, true});
  } else {
    return;
  }
  std::stable_sort(largeFolders_.begin(), largeFolders_.end(),
                   [](const LargeFolder& a, const LargeFolder& b) { return a.entries > b.entries; });
  if (largeFolders_.size() > kMostLargeFolders) largeFolders_.resize(kMostLargeFolders);
}

std::vector<std::string> PosixDriveFiles::LargeFoldersAhead(const AheadTest* test) const {
  std::vector<std::string> folders;
  if (!test) return folders;
  for (const LargeFolder& large : largeFolders_)
    if (!large.visited && test->MayReach(large.name, large.depth, true)) folders.push_back(large.hostFolder);
  return folders;
}

const ListingTrail::Level* PosixDriveFiles::VisitLevelOf(std::string_view path,
                                                         std::string_view& name) const {
  if (visit_.node == 0 || path.size() <= visit_.folder.size() + 1 || !path.starts_with(visit_.folder))
    return nullptr;
  // The visit's folder is a drive path such as "C:\\LETTERS" or "C:\\".
  std::size_t at = visit_.folder.size();
  if (visit_.folder.back() != '\\') {
    if (path[at] != '\\') return nullptr;
    ++at;
  }
  name = path.substr(at);
  if (name.find('\\') != std::string_view::npos || name == "." || name == "..") return nullptr;
  const ListingTrail::Level* level = trail_.At(visit_.depth);
  return level && level->aheadNode == visit_.node ? level : nullptr;
}

bool PosixDriveFiles::AheadEntryOf(std::string_view path, const ListingTrail::Level*& level,
                                   std::uint32_t& index) {
  // Mostly a file of the folder the walk visits now, found without taking its path apart.
  std::string_view name;
  if ((level = VisitLevelOf(path, name))) {
    const auto found = level->listing->names.Find(name, level->nextLookUp);
    if (found && !level->listing->IsFolder(*found)) {
      level->nextLookUp = *found;
      index = static_cast<std::uint32_t>(*found);
      return true;
    }
  }
  // The file's entry in its folder's listing for this visit, which the file's steps are marked with.
  const DrivePathNames names(path);
  const DriveRoot* root = path.size() >= 2 && path[1] == ':' ? roots_.Find(path[0]) : nullptr;
  if (!root) return false;
  if (!names.Valid() || names.Count() == 0) return false;
  // A file of the folder the walk visits now lies in the listing kept for that visit.
  level = nullptr;
  const std::size_t cut = path.rfind('\\');
  if (visit_.node != 0 && cut != std::string_view::npos && path.substr(0, cut) == visit_.folder)
    level = trail_.At(names.Count() - 1);
  if (!level || level->aheadNode != visit_.node) level = KeptFolderOf(trail_, root->folder, names);
  if (!level || level->aheadNode == 0) return false;
  const auto found = level->listing->names.Find(names[names.Count() - 1], level->nextLookUp);
  if (!found || level->listing->IsFolder(*found)) return false;
  level->nextLookUp = *found;
  index = static_cast<std::uint32_t>(*found);
  return true;
}

std::unique_ptr<ReadFile> PosixDriveFiles::ServedAhead(std::string_view path) {
  const ListingTrail::Level* level = nullptr;
  std::uint32_t index = 0;
  if (!AheadEntryOf(path, level, index)) return nullptr;
  std::shared_ptr<AheadFile> file = readers_->TakeFile(level->aheadNode, index);
  KeepFilesAhead(*level, index);
  // What could not be read ahead is opened as any file, to give its own answer.
  std::int64_t size = 0;
  if (!file || file->code != kIoOk || !ServesNow(*file, path, size)) return nullptr;
  std::shared_ptr<AheadServed> served = NewServed();
  served->drivePath.assign(path);
  // The test is held by the file's step, which the file keeps.
  if (file->tested) served->test = std::shared_ptr<const AheadTest>(file, file->test);
  served->finding = file->finding;
  served->length = file->length;
  lastServed_ = served;
  return std::make_unique<AheadReadFile>(std::move(file), size, std::move(served));
}

void PosixDriveFiles::DoneWithLastServed() {
  // No file holds it once its file is closed and gone: the next open takes it, as it is.
  if (lastServed_ && lastServed_.use_count() == 1) {
    lastServed_->test.reset();  // it holds the file's step
    spareServed_ = std::move(lastServed_);
  }
  lastServed_.reset();
}

std::shared_ptr<AheadServed> PosixDriveFiles::NewServed() {
  if (!spareServed_) return std::make_shared<AheadServed>();
  std::shared_ptr<AheadServed> served = std::move(spareServed_);
  spareServed_.reset();
  // As a new one, but for the room of its path.
  served->test.reset();
  served->finding = AheadFinding{};
  served->length = served->given = 0;
  served->fromMemory = true;
  served->handedBlock = nullptr;
  served->handedBlockSize = 0;
  return served;
}

void PosixDriveFiles::KeepFilesAhead(const ListingTrail::Level& level, std::uint32_t index) {
  AheadFiles& files = visit_.files;
  if (files.AllQueued() || level.aheadNode != visit_.node) return;
  // The files up to this one the walk has passed.
  const auto passed = static_cast<std::size_t>(
      std::upper_bound(files.entries.begin(), files.entries.end(), index) - files.entries.begin());
  std::vector<AheadStep> steps;
  if (!NextStretch(*level.listing, visit_.node, passed, files, steps)) return;
  // Once all are queued, or where the walk ahead was dropped, there is nothing more to queue.
  if (!readers_->MoreFiles(visit_.node, std::move(steps), files.AllQueued()) || files.AllQueued())
    files = AheadFiles{};
}

bool PosixDriveFiles::ServesNow(const AheadFile& file, std::string_view path, std::int64_t& size) {
  dev_t device = 0;
  size = static_cast<std::int64_t>(file.info.st_size);
  if (file.fd < 0) {
    // Passed over and let go by its reader: it serves as it was read, when
    // that was at most a moment ago and the drive is still there (looked at
    // within a moment too).
    const std::int64_t moment = std::chrono::nanoseconds(aheadLimits_.moment).count();
    return AheadNow() - file.readAt <= moment && DriveOf(path, DriveRoots::Check{true, nullptr}, device) &&
           device == file.device;
  }
  // Kept open, it may answer: looked at as carefully as ever. The drive is
  // still there, looked at afresh (an open of bytes in memory cannot fail to
  // tell that it went, as an open through its path would), no name of the
  // folder was changed since it was listed, and the file stands as it was
  // read when its bytes are first asked for (AheadReadFile).
  if (!DriveOf(path, DriveRoots::Check{false, nullptr}, device) || device != file.device ||
      !file.folder->Unchanged())
    return false;
  // Its size as the open finds it, as any open gives it.
  struct stat now {};
  if (fstat(file.fd, &now) != 0) return false;
  size = static_cast<std::int64_t>(now.st_size);
  return true;
}

void PosixDriveFiles::GiveBackFirstBytes(std::unique_ptr<std::uint8_t[]> block) {
  // Only the block of the read-ahead's that the last open handed over is known to be one of its size.
  if (block && readers_ && lastServed_ && lastServed_->handedBlock == block.get()) {
    lastServed_->handedBlock = nullptr;
    readers_->KeepSpareBlock(std::move(block), lastServed_->handedBlockSize);
  }
}

void PosixDriveFiles::EndReadAhead() {
  if (readers_) readers_->DropAll();
  // Made by the readers, and freed by them, after what DropAll closes.
  std::vector<std::shared_ptr<const void>>& done = trail_.MadeAheadDone();
  trail_.LetGoOfVisitEntries(done);
  if (readers_) readers_->LetGoOf(done);
  done.clear();
  visit_ = Visit{};
  for (LargeFolder& large : largeFolders_) large.visited = false;  // the next round comes to them anew
  lastServed_.reset();  // it holds its file's step, and so its folder, open
  spareServed_.reset();
}

const AheadTest* PosixDriveFiles::FindingOfLastOpen(std::string_view path, std::size_t length,
                                                    AheadFinding& finding) {
  const AheadServed* served = lastServed_.get();
  if (!served || !served->test || !served->fromMemory || served->drivePath != path ||
      served->length != length || served->given != length)
    return nullptr;
  finding = served->finding;
  return served->test.get();
}

}  // namespace parlivo
