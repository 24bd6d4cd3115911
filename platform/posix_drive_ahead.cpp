// The drive's side of the walk ahead: the walk's announcements begin or
// continue the read-ahead, and its opens and visits are served from it where
// what was read ahead still stands (the files and documents of the folder it
// visits, the largest folders listed early).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix_drive_files.h"
#include "platform/posix_read.h"

namespace parlivo {
namespace {

// A folder of this many entries or more is one the walk would wait for a
// reader to list (some milliseconds), and is listed early in the rounds
// after its visit; a handful of them at most.
constexpr std::size_t kLargeFolderEntries = 4096;
constexpr std::size_t kMostLargeFolders = AheadReaders::kMostEarly;

// How long the walk waits for a document, or a file's first bytes (a disk
// slow to answer now and then), being read ahead between two pumps.
constexpr auto kWaitBetweenPumps = std::chrono::microseconds(2000);

}  // namespace

int PosixDriveFiles::DocumentServedAhead(const std::string& path, const ReadWait& wait,
                                         std::unique_ptr<ReadFile>& file) {
  for (;;) {
    // Looked up afresh after every pump: a handler inside it may have listed anew.
    const ListingTrail::Level* level = nullptr;
    std::uint32_t index = 0;
    if (!AheadEntryOf(path, level, index)) return kNotServedAhead;
    bool making = false;
    std::shared_ptr<AheadFile> ahead =
        readers_->TakeDocument(level->aheadNode, index, kWaitBetweenPumps, making);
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
  // Passed over by the test, it serves as a plain file passed over does; one
  // read longer ago serves as one that may answer, and is not read again.
  if (file.tested && file.finding.passOver && PassedOverServes(file, path)) return true;
  // Looked at as carefully as a file that may answer: the drive still there,
  // looked at afresh, no name of its folder changed since it was listed, and
  // the document itself as it was read.
  dev_t device = 0;
  return DriveOf(path, DriveRoots::Check{false, nullptr}, device) && device == file.device &&
         file.folder->Unchanged() && DocumentStandsAsRead(file);
}

bool PosixDriveFiles::PassedOverServes(const AheadFile& file, std::string_view path) {
  // As it was read, when that was at most a moment ago and the drive is
  // still there (looked at within a moment too): no system call, mostly.
  dev_t device = 0;
  const std::int64_t moment = std::chrono::nanoseconds(aheadLimits_.moment).count();
  return AheadNow() - file.readAt <= moment && DriveOf(path, DriveRoots::Check{true, nullptr}, device) &&
         device == file.device;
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

void PosixDriveFiles::FollowEarlyListing(const std::shared_ptr<const FolderListing>& listing,
                                         const std::string& hostFolder, dev_t device, std::size_t at,
                                         EventPump* pump) {
  const std::shared_ptr<const AheadTest> test = readers_->Walk().test;
  if (!test) return;
  const std::size_t firstBytes = readers_->Walk().firstBytes;
  const std::uint64_t node = visit_.node;
  const std::string folder = visit_.folder;
  const int depth = static_cast<int>(at) + 1;  // the walk's depth of the folder: the root is 1
  std::vector<std::uint32_t> entries;
  for (std::size_t i = 0; i < listing->names.Size(); ++i) {
    if (pump && i > 0 && i % kEntriesBetweenPumps == 0) {
      pump->Pump();
      if (visit_.node != node || visit_.folder != folder) return;  // a handler sent the walk elsewhere
    }
    if (FileLoopMayOpen(*listing, i, *test, depth)) entries.push_back(static_cast<std::uint32_t>(i));
  }
  auto held = std::make_shared<const AheadFolder>(hostFolder, device);
  if (!held->Valid()) return;
  const AheadWalk walk{device, firstBytes, test, documents_};
  std::vector<AheadStep> steps;
  StepsOfWalkListing(listing, std::move(entries), hostFolder, depth, node, held, walk, at == 0 ? 1 : 0,
                     visit_.files, steps);
  trail_.MarkAhead(at, node);
  visit_.listedAhead = true;
  readers_->Continue(std::move(steps), test);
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
  // Readers made for the other kind of walk make way for new ones; the walk
  // ahead of the one before went with the Begin above.
  const bool documents = walk.test && walk.test->ReadsDocuments();
  if (readers_ && readers_->ReadsDocuments() != documents) {
    readers_->Stop();
    readers_.reset();
  }
  if (!readers_) readers_ = std::make_shared<AheadReaders>(aheadLimits_, documents);
  std::vector<AheadReaders::EarlyFolder> early = LargeFoldersAhead(walk.test.get());
  readers_->Begin(walk, std::move(steps));
  if (!early.empty()) readers_->ListEarly(std::move(early));
}

void PosixDriveFiles::NoteVisitListing(const std::string& hostFolder, std::string_view name, int depth,
                                       const std::shared_ptr<const FolderListing>& listing) {
  const auto known = std::find_if(largeFolders_.begin(), largeFolders_.end(),
                                  [&](const LargeFolder& large) { return large.hostFolder == hostFolder; });
  const std::size_t entries = listing->names.Size();
  std::shared_ptr<const FolderListing> kept;
  if (listing->fromEntriesAlone && listing->identity.timesPredateListing) kept = listing;
  if (known != largeFolders_.end()) {
    known->visited = true;
    known->entries = entries;
    known->listing = std::move(kept);
    if (entries < kLargeFolderEntries) largeFolders_.erase(known);
  } else if (entries >= kLargeFolderEntries) {
    largeFolders_.push_back({hostFolder, std::string(name), depth, entries, true, std::move(kept)});
  } else {
    return;
  }
  std::stable_sort(largeFolders_.begin(), largeFolders_.end(),
                   [](const LargeFolder& a, const LargeFolder& b) { return a.entries > b.entries; });
  if (largeFolders_.size() > kMostLargeFolders) largeFolders_.resize(kMostLargeFolders);
}

std::vector<AheadReaders::EarlyFolder> PosixDriveFiles::LargeFoldersAhead(const AheadTest* test) {
  std::vector<AheadReaders::EarlyFolder> folders;
  if (!test) return folders;
  for (LargeFolder& large : largeFolders_)
    if (!large.visited && test->MayReach(large.name, large.depth, true))
      folders.push_back({large.hostFolder, std::move(large.listing)});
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

int PosixDriveFiles::ServedAhead(std::string_view& path, std::string& kept, const ReadWait& wait,
                                 std::unique_ptr<ReadFile>& opened) {
  for (;;) {
    // Looked up afresh after every pump: a handler inside it may have listed anew.
    const ListingTrail::Level* level = nullptr;
    std::uint32_t index = 0;
    if (!readers_ || !AheadEntryOf(path, level, index)) return kNotServedAhead;
    bool making = false;
    std::shared_ptr<AheadFile> file =
        readers_->TakeFile(level->aheadNode, index, kWaitBetweenPumps, wait.pump ? &making : nullptr);
    if (making) {
      // Kept: a handler that runs inside the pump may change the caller's text.
      if (path.data() != kept.data()) path = kept.assign(path);
      wait.pump->Pump();
      if (wait.GivesUp()) return kIoGivenUp;
      continue;
    }
    KeepFilesAhead(*level, index);
    // What could not be read ahead is opened as any file, to give its own answer.
    std::int64_t size = 0;
    if (!file || file->code != kIoOk || !ServesNow(*file, path, size)) return kNotServedAhead;
    std::shared_ptr<AheadServed> served = NewServed();
    served->drivePath.assign(path);
    // The test is held by the file's step, which the file keeps.
    if (file->tested) served->test = std::shared_ptr<const AheadTest>(file, file->test);
    served->finding = file->finding;
    served->length = file->length;
    lastServed_ = served;
    opened = std::make_unique<AheadReadFile>(std::move(file), size, std::move(served));
    return kIoOk;
  }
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

bool PosixDriveFiles::ServesNow(AheadFile& file, std::string_view path, std::int64_t& size) {
  dev_t device = 0;
  size = static_cast<std::int64_t>(file.info.st_size);
  if (!file.reopens) return PassedOverServes(file, path);
  // It may answer: looked at as carefully as ever. The drive is still there,
  // looked at afresh (an open of bytes in memory cannot fail to tell that it
  // went, as an open through its path would), no name of the folder was
  // changed since it was listed, and the file opened again is the one that
  // was read, and stands as it was read when its bytes are first asked for
  // (AheadReadFile).
  if (!DriveOf(path, DriveRoots::Check{false, nullptr}, device) || device != file.device ||
      !file.folder->Unchanged())
    return false;
  struct stat now {};
  file.reopens = false;
  if (OpenPlainFileForReading(AheadHostPath(file), file.fd, now) != kIoOk) {
    file.fd = -1;
    return false;
  }
  if (now.st_dev != file.info.st_dev || now.st_ino != file.info.st_ino) {
    close(file.fd);
    file.fd = -1;
    return false;
  }
  // Its size as the open finds it, as any open gives it.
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
