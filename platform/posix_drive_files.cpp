#include "platform/posix_drive_files.h"

#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

PosixDriveFiles::PosixDriveFiles() : roots_(DiscoverDrives()) {}

PosixDriveFiles::PosixDriveFiles(std::vector<std::pair<char, std::string>> roots,
                                 AheadReaders::Limits readAhead)
    : roots_(GivenRoots(std::move(roots))), aheadLimits_(readAhead) {}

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
    if (KeptListingsShowNoFolder(trail_, root->folder, DrivePathNames(folderPath))) {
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
  const FolderListing* listed =
      trail_.ListFor(UseOfListing(mask, wildcard), names.Count(), folder.hostPath, device,
                     names.Count() > 0 ? names[names.Count() - 1] : std::string_view(), pump);
  if (!listed) {
    missed = true;  // the folder may have been renamed since the listing that led here
    return kIoPathNotFound;
  }

  rec.entries.reserve(listed->names.Size() + 2);
  if (names.Count() > 0 && (mask & kAttrDirectory)) {
    for (const char* dots : {".", ".."})
      if (MatchesDosWildcard(wildcard, dots)) rec.entries.push_back({dots, kAttrDirectory});
  }
  for (std::size_t i = 0; i < listed->names.Size(); ++i) {
    const std::uint8_t attributes = listed->attributes[i];
    const std::string_view name = listed->names.ShownName(i);
    if (Wanted(attributes, mask) && MatchesDosWildcard(wildcard, name))
      rec.entries.push_back({std::string(name), attributes});
  }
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
  lastServed_.reset();
  if (readers_) {
    file = ServedAhead(path);
    QueueAnnounced();
    if (file) return kIoOk;
  }
  const DrivePathNames names(path);
  return WithSecondLookWhenMissed(
      [&](DriveRoots::Check check, bool& missed) { return OpenOnce(path, names, file, check, missed); });
}

int PosixDriveFiles::OpenOnce(std::string_view path, const DrivePathNames& names,
                              std::unique_ptr<ReadFile>& file, DriveRoots::Check check, bool& missed) {
  file.reset();
  ResolvedPath resolved;
  dev_t device = 0;
  if (const int code = Resolve(path, names, check, resolved, device); code != kIoOk) {
    missed = Missed(code);
    return code;
  }
  if (resolved.isFolder) return kIoAccessDenied;
  int fd = -1;
  struct stat info {};
  if (const int code = OpenPlainFileForReading(resolved.hostPath, fd, info); code != kIoOk) {
    missed = Missed(code);
    return code;
  }
  // Checked again on the open file: a link may have been pointed elsewhere since it was listed.
  if (info.st_dev != device) {
    close(fd);
    return kIoAccessDenied;
  }
  file = std::make_unique<PosixReadFile>(fd, static_cast<std::int64_t>(info.st_size));
  return kIoOk;
}

// ---------------------------------------------------------------------------
// Read-ahead: the announcement, its queue, and the files served from it.

void PosixDriveFiles::ReadAhead(std::string_view folder, const std::vector<std::string_view>& names,
                                std::size_t firstBytes, std::shared_ptr<const AheadTest> test) {
  // The files of the announcement before go; the folders being warmed may stay.
  if (readers_) readers_->DropFiles();
  announced_ = Announced{};
  if (names.empty() || aheadLimits_.readers == 0) return;  // a drive made to read nothing ahead
  // The folder as the listing just made shows it, held open, on the drive's device.
  const DrivePathNames folderNames(folder);
  ResolvedPath resolved;
  dev_t device = 0;
  if (Resolve(folder, folderNames, DriveRoots::Check{true, nullptr}, resolved, device) != kIoOk ||
      !resolved.isFolder)
    return;
  auto hostFolder = std::make_shared<const AheadFolder>(resolved.hostPath, device);
  if (!hostFolder->Valid()) return;
  announced_.folder.assign(folder);
  announced_.names.assign(names.begin(), names.end());
  announced_.firstBytes = firstBytes;
  announced_.test = std::move(test);
  announced_.hostFolder = std::move(hostFolder);
  announced_.hostFolderPath = std::move(resolved.hostPath);
  announced_.device = device;
  if (!readers_) readers_ = std::make_unique<AheadReaders>(aheadLimits_);
  QueueAnnounced();
  QueueFoldersBelow(folderNames.Count());
}

// How many levels below an announced folder are warmed, as deep as the walk
// goes (the test says which of them it scans): the walk goes down into the
// first folder in it at once, and each level left out leaves it waiting
// there for the disk (a cold round over 20,000 files: 0.48 s with two
// levels, 0.34 s with four; ripgrep 0.41 s).
constexpr int kWarmedLevels = 4;

void PosixDriveFiles::QueueFoldersBelow(std::size_t depth) {
  if (!announced_.test) return;
  const ListingTrail::Level* level = trail_.Kept(depth, announced_.hostFolderPath);
  if (!level) return;
  std::vector<AheadWarm> folders;
  const CaseBlindNames& names = level->listing->names;
  for (std::size_t i = 0; i < names.Size(); ++i) {
    if (!level->listing->IsFolder(i) || !IsDriveName(names.ShownName(i)) ||
        !announced_.test->WarmsBelow(names.ShownName(i), 1, true))
      continue;
    folders.push_back({announced_.hostFolder, std::string(names.HostName(i)), 1, kWarmedLevels,
                       announced_.device, announced_.firstBytes, announced_.test});
  }
  readers_->QueueWarm(std::move(folders));
}

void PosixDriveFiles::QueueAnnounced() {
  if (!announced_.hostFolder || announced_.nextToQueue >= announced_.names.size()) return;
  const std::size_t queued = readers_->Queued();
  if (queued >= aheadLimits_.mostFiles) return;
  std::vector<std::unique_ptr<AheadFile>> files;
  const std::string& hostFolder = announced_.hostFolderPath;
  while (queued + files.size() < 2 * aheadLimits_.mostFiles && announced_.nextToQueue < announced_.names.size()) {
    const std::string& name = announced_.names[announced_.nextToQueue++];
    auto file = std::make_unique<AheadFile>();
    file->drivePath.reserve(announced_.folder.size() + 1 + name.size());
    file->drivePath.append(announced_.folder).append("\\").append(name);
    ResolvedPath resolved;
    dev_t device = 0;
    if (Resolve(file->drivePath, DrivePathNames(file->drivePath), DriveRoots::Check{true, nullptr}, resolved,
                device) != kIoOk ||
        resolved.isFolder || device != announced_.device)
      continue;
    // Only a name in the folder itself is read relative to it.
    const std::string_view host = resolved.hostPath;
    if (host.size() <= hostFolder.size() + 1 || host.compare(0, hostFolder.size(), hostFolder) != 0 ||
        host[hostFolder.size()] != '/' || host.find('/', hostFolder.size() + 1) != std::string_view::npos)
      continue;
    file->hostName.assign(host.substr(hostFolder.size() + 1));
    file->folder = announced_.hostFolder;
    file->device = device;
    file->firstBytes = announced_.firstBytes;
    file->test = announced_.test;
    files.push_back(std::move(file));
  }
  readers_->Queue(std::move(files));
}

std::unique_ptr<ReadFile> PosixDriveFiles::ServedAhead(std::string_view path) {
  std::unique_ptr<AheadFile> file = readers_->Take(path);
  if (!file || file->code != kIoOk) return nullptr;  // opened as any file, to give its own answer
  // The drive is still there, looked at afresh: an open of bytes in memory
  // cannot fail to tell that it went, as an open through its path would. And
  // no name of the folder was changed since it was announced.
  dev_t device = 0;
  if (!DriveOf(path, DriveRoots::Check{false, nullptr}, device) || device != file->device ||
      !file->folder->Unchanged())
    return nullptr;
  // Its size as the open finds it, as any open gives it.
  struct stat now {};
  if (fstat(file->fd, &now) != 0) return nullptr;
  auto served = std::make_shared<AheadServed>();
  served->drivePath.assign(path);
  served->test = file->tested ? file->test : nullptr;
  served->finding = file->finding;
  served->length = file->length;
  lastServed_ = served;
  return std::make_unique<AheadReadFile>(std::move(file), static_cast<std::int64_t>(now.st_size), std::move(served));
}

void PosixDriveFiles::EndReadAhead() {
  if (readers_) readers_->DropAll();
  announced_ = Announced{};
}

const AheadTest* PosixDriveFiles::FindingOfLastOpen(std::string_view path, std::size_t length,
                                                    AheadFinding& finding) {
  const AheadServed* served = lastServed_.get();
  if (!served || !served->test || !served->fromMemory || served->drivePath != path || served->length != length ||
      served->given != length)
    return nullptr;
  finding = served->finding;
  return served->test.get();
}

}  // namespace parlivo
