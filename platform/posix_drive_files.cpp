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

// The listings made ahead that the walk is done with go back to the readers this many at once.
constexpr std::size_t kListingsHandedOnTogether = 8;

// How long the end of the documents waits at most for the readers of the
// read-ahead to let go of the documents whose reading programs it killed: a
// moment, well within the window's gap, since a reader may also be held in
// an open on a drive that never answers, and End Chat waits for no reader.
constexpr auto kDocumentsLetGo = std::chrono::milliseconds(3);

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
  bool tooOld = false, takenEarly = false;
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
      takenEarly = madeAhead != nullptr;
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
    NoteVisitListing(folder.hostPath, names[names.Count() - 1], static_cast<int>(names.Count()) + 1, listed);
  if (takenEarly && aheadNode != 0 && visit_.node == aheadNode && !visit_.listedAhead)
    FollowEarlyListing(listed, folder.hostPath, device, names.Count(), pump);

  // A listing made ahead has the entries of the visit's listings ready.
  std::shared_ptr<const ListedEntries> entries = VisitEntriesFor(listed, mask, wildcard, names.Count() > 0);
  if (!entries) {
    auto places = std::make_shared<FolderListing::Places>();
    for (std::size_t i = 0; i < listed->names.Size(); ++i) {
      // The entries of a large folder take a while too: the window system is served between their pieces.
      if (pump && i > 0 && i % kEntriesBetweenPumps == 0) pump->Pump();
      if (Wanted(listed->attributes[i], mask) && MatchesDosWildcard(wildcard, listed->names.ShownName(i)))
        places->push_back(static_cast<std::uint32_t>(i));
    }
    if (pump && listed->names.Size() > kEntriesBetweenPumps) pump->Pump();
    entries = std::make_shared<PickedEntries>(listed, std::move(places),
                                              names.Count() > 0 && (mask & kAttrDirectory), wildcard);
  }
  if (entries->Count() == 0) return kIoNoMoreFiles;
  rec.listed = std::move(entries);
  rec.Take(0);
  rec.next = 1;
  return kIoOk;
}

int PosixDriveFiles::FindNext(SearchRec& rec) {
  if (rec.next >= rec.Count()) return kIoNoMoreFiles;
  rec.Take(rec.next++);
  return kIoOk;
}

int PosixDriveFiles::OpenWithWait(std::string_view path, std::unique_ptr<ReadFile>& file,
                                  const ReadWait& wait) {
  file.reset();
  DoneWithLastServed();
  std::string kept;  // the path, once the wait pumps
  if (readers_) {
    const int code = ServedAhead(path, kept, wait, file);
    if (code != kNotServedAhead) return code;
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
                                  const ReadWait& wait) {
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

}  // namespace parlivo
