// The user's drives on a POSIX host. A drive is a host folder; drive paths
// such as C:\LETTERS\OLD.TXT are mapped onto it name by name without regard
// to the case of A-Z (an exact name first), and listings behave as the DOS
// directory search. Files are only ever opened for reading, and a walk never
// leaves the file system of its drive. The read-only attribute is not given:
// nothing depends on it now that every file is opened for reading only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/drive_discovery.h"
#include "platform/host.h"
#include "platform/posix_ahead_document.h"
#include "platform/posix_ahead_file.h"
#include "platform/posix_document_reading.h"
#include "platform/posix_drive_root.h"
#include "platform/posix_listing_trail.h"
#include "platform/posix_path_resolution.h"
#include "platform/posix_read_ahead.h"

namespace parlivo {

class PosixDriveFiles : public DriveFiles {
 public:
  // C: is the home folder, D: onwards the further mounted data volumes.
  PosixDriveFiles();
  // Drive letters and their host folders, as given; `readAhead` sets how the
  // file loop's next files are read ahead, `documents` how documents are read.
  explicit PosixDriveFiles(std::vector<std::pair<char, std::string>> roots,
                           AheadReaders::Limits readAhead = AheadReaders::Limits{},
                           DocumentSetup documents = DocumentSetup{});
  // Stops the readers, without waiting for one held in a call to the drive.
  ~PosixDriveFiles() override;
  PosixDriveFiles(const PosixDriveFiles&) = delete;
  PosixDriveFiles& operator=(const PosixDriveFiles&) = delete;

  std::vector<Drive> Drives() override;
  int FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec, EventPump* pump) override;
  void GiveUpListingsWhen(std::function<bool()> givesUp) override { listingsGiveUp_ = std::move(givesUp); }
  int FindNext(SearchRec& rec) override;
  int OpenForReading(std::string_view path, std::unique_ptr<ReadFile>& file) override {
    return OpenWithWait(path, file, ReadWait{});
  }
  int OpenWithWait(std::string_view path, std::unique_ptr<ReadFile>& file, const ReadWait& wait) override;
  int OpenDocument(std::string_view path, std::unique_ptr<ReadFile>& file, const ReadWait& wait) override;
  void EndDocuments() override;
  bool KnowsWhatFollows(std::string_view folder) override {
    return readers_ && visit_.node != 0 && visit_.listedAhead && visit_.folder == folder;
  }
  void ReadAhead(std::string_view folder, const std::vector<std::string_view>& names, std::size_t firstBytes,
                 std::shared_ptr<const AheadTest> test) override;
  void EndReadAhead() override;
  void GiveBackFirstBytes(std::unique_ptr<std::uint8_t[]> block) override;
  const AheadTest* FindingOfLastOpen(std::string_view path, std::size_t length,
                                     AheadFinding& finding) override;

  // The host path of an existing file or folder of a drive, or nothing.
  std::optional<std::string> HostPath(std::string_view drivePath);
  // How many reading programs were started, documents handed to them, and readers killed.
  DocumentReaders::Counts DocumentReaderTotals() const { return documents_->ReaderTotals(); }

 private:
  // The drive of a path's letter, its root looked at as `check` allows.
  const DriveRoot* DriveOf(std::string_view drivePath, DriveRoots::Check check, dev_t& device);
  int Resolve(std::string_view drivePath, const DrivePathNames& names, DriveRoots::Check check,
              ResolvedPath& resolved, dev_t& device, EventPump* pump = nullptr);
  // Runs `operation(check, missed)` with a fresh look at the root on failure
  // (WithFreshRootOnFailure); where a name was not where a kept listing put
  // it (`missed`), once more with the listings forgotten, so that the drive
  // itself is looked at before "not found" is answered.
  template <typename Operation>
  int WithSecondLookWhenMissed(Operation&& operation);
  int FindFirstOnce(std::string_view folderPath, const DrivePathNames& names, std::string_view wildcard,
                    std::uint8_t mask, SearchRec& rec, DriveRoots::Check check, EventPump* pump,
                    bool& missed);
  int OpenOnce(std::string_view path, const DrivePathNames& names, std::unique_ptr<ReadFile>& file,
               DriveRoots::Check check, bool& missed);
  // Opens a plain file of the drive's device by every rule of an open: `fd`,
  // its status and its host path are valid only when the result is 0.
  int OpenPlainOnce(std::string_view path, const DrivePathNames& names, int& fd, struct stat& info,
                    std::string& hostPath, DriveRoots::Check check, bool& missed);

  // A walk ahead from the folder just announced, in place of the one before:
  // its files, the folders below it, and those after it in the folders above.
  void BeginWalkAhead(std::string_view folder, const std::vector<std::string_view>& names,
                      std::size_t firstBytes, std::shared_ptr<const AheadTest> test);
  // The steps that follow from the walk's own listing of the announced folder
  // (the first stretch of its files, then the folders below it), marked
  // `node`; `at` is the folder's place on the trail, the walk's device is
  // filled in, and `files` for the stretches that follow.
  bool StepsOfAnnounced(std::string_view folder, const std::vector<std::string_view>& names, AheadWalk& walk,
                        std::uint64_t node, std::size_t& at, AheadFiles& files,
                        std::vector<AheadStep>& steps);
  // The entry of the file of `path` in the listing of its folder, kept on the
  // trail as the one the walk ahead read its files in (`level`); false when
  // nothing of that folder was read ahead.
  bool AheadEntryOf(std::string_view path, const ListingTrail::Level*& level, std::uint32_t& index);
  // The file of `path` as read ahead, when it serves (kIoOk); kIoGivenUp
  // when the wait gave up while a reader still had it, or kNotServedAhead to
  // open it as any file. A wait with a pump pumps between two looks at the
  // reader, once `path` is copied to `kept` and points there; one without
  // waits as long as the reader takes.
  static constexpr int kNotServedAhead = -1;
  int ServedAhead(std::string_view& path, std::string& kept, const ReadWait& wait,
                  std::unique_ptr<ReadFile>& file);
  // The document of `path` as read ahead: its text (kIoOk), a document read
  // ahead that yields none (kIoInvalid), kIoGivenUp when the wait gave up
  // while a reader still had it, or kNotServedAhead to open it as any
  // document. The wait pumps between two looks at the reader.
  int DocumentServedAhead(const std::string& path, const ReadWait& wait, std::unique_ptr<ReadFile>& file);
  // Whether the document read ahead serves an open made now.
  bool DocumentServesNow(const AheadFile& file, std::string_view path);
  // The walk opens entry `index` of the visited folder, listed in `level`:
  // the next stretch of its files is queued when few are left ahead of it.
  void KeepFilesAhead(const ListingTrail::Level& level, std::uint32_t index);
  // Whether what was read ahead of `file` serves an open made now, and the size that open gives.
  // A file that may answer is opened again for it.
  bool ServesNow(AheadFile& file, std::string_view path, std::int64_t& size);
  // Whether a file or document the test passed over serves as it was read.
  bool PassedOverServes(const AheadFile& file, std::string_view path);

  // Notes the size of a folder the walk's visit listed, for LargeFoldersAhead.
  void NoteVisitListing(const std::string& hostFolder, std::string_view name, int depth,
                        const std::shared_ptr<const FolderListing>& listing);
  // The folders far larger than the others that the walk ahead may reach and
  // has not visited yet this round, largest first, to be listed early, each
  // with its last listing (which goes with it).
  std::vector<AheadReaders::EarlyFolder> LargeFoldersAhead(const AheadTest* test);

  DriveRoots roots_;
  ListingTrail trail_;

  // The largest folders the walk's visits listed, as they were at their last
  // visit: a round lists them early, before the walk comes to them, and the
  // rounds that follow (the same drive, mostly unchanged) are spared the wait.
  struct LargeFolder {
    std::string hostFolder, name;  // the name the drive shows for it, for the test
    int depth = 1;
    std::size_t entries = 0;
    bool visited = false;  // this round
    // Its listing at the last visit, where only a change that moves the
    // folder's times could change it: the next round's early listing takes it
    // where the folder still stands so (a folder of 200,000 files took a
    // reader some 150 ms to list, and the walk waited for most of it).
    std::shared_ptr<const FolderListing> listing;
  };
  std::vector<LargeFolder> largeFolders_;

  // A listing hands out this many entries between two pumps, a millisecond's work or less.
  static constexpr std::size_t kEntriesBetweenPumps = 16384;
  // The walk took for its visit a listing a reader made early, with nothing
  // queued from it: what follows is queued from the listing itself, the files
  // that the walk's test says the file loop may open, as a reader queues
  // what follows from its own listing, with the pump between pieces of a
  // large folder; the file loop then announces nothing, so that the names
  // of a huge folder are not gone through twice without a pump.
  void FollowEarlyListing(const std::shared_ptr<const FolderListing>& listing, const std::string& hostFolder,
                          dev_t device, std::size_t at, EventPump* pump);

  // The visit that the walk ahead expected: its folder's drive path, the
  // mark of its listing, whether a reader made that listing, and the files
  // of the folder that the walk will open, queued a stretch at a time.
  struct Visit {
    std::string folder;
    std::uint64_t node = 0;
    bool listedAhead = false;
    AheadFiles files;
    std::size_t depth = 0;  // the folder's place on the trail: how many names its path has
  };
  // The level of the visit's listing on the trail, when `path` names an
  // entry right inside the visited folder (its name is `name` then); null
  // otherwise, or when the trail holds another listing of it by now.
  const ListingTrail::Level* VisitLevelOf(std::string_view path, std::string_view& name) const;
  Visit visit_;
  std::shared_ptr<AheadServed> lastServed_;
  // The last one again, once its file is gone, for the next file served:
  // one allocation, and the room for its path, less a file.
  std::shared_ptr<AheadServed> spareServed_;
  void DoneWithLastServed();
  std::shared_ptr<AheadServed> NewServed();
  const AheadReaders::Limits aheadLimits_;
  std::shared_ptr<AheadReaders> readers_;  // made with the first announcement
  std::function<bool()> listingsGiveUp_;
  // Shared with the read-ahead's readers, which read documents ahead with it.
  std::shared_ptr<DocumentReading> documents_;
};

}  // namespace parlivo
