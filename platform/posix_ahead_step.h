// One step of the walk ahead, as a reader of the drive layer makes it: a
// folder listed as the walk's visit will list it, or a file opened by the
// rules of every open (a plain file on the drive's own device, never blocking
// on a pipe) and its first bytes read and tested. A reader touches a step only
// while the queue gives it to that reader, and the main thread only once the
// queue has handed it over.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/document_protocol.h"
#include "platform/host.h"
#include "platform/posix_ahead_times.h"
#include "platform/posix_folder_listing.h"

namespace parlivo {

class DocumentReading;
class ReaderFolder;

// The monotonic time as the read-ahead stamps its steps: coarse and read
// without a system call.
std::int64_t AheadNow();

// A folder of the drive as it stood when it was opened and looked at, for
// its files to be read ahead in it. It holds no descriptor: each reader opens
// it in its own table (ReaderFolder), so that none passes between threads.
class AheadFolder {
 public:
  // Opens the host folder; Valid() tells whether it could, on `device`, and
  // whether its file system's times can vouch for what is read ahead in it.
  // A reader that makes it keeps it open as the folder it `held`; anyone else closes it.
  AheadFolder(const std::string& hostFolder, dev_t device, ReaderFolder* held = nullptr);
  AheadFolder(const AheadFolder&) = delete;
  AheadFolder& operator=(const AheadFolder&) = delete;

  bool Valid() const { return valid_; }
  // The folder open in the calling reader's table, while it is still the
  // folder that was looked at; -1 if it is not.
  int OpenIn(ReaderFolder& held) const;
  const std::string& HostPath() const { return hostPath_; }
  // The coarse real time just before it was opened.
  const timespec& OpenedFrom() const { return openedFrom_; }
  // Whether no entry of the folder was made, removed, renamed or replaced
  // since it was opened, and its path still leads to it: only then does a
  // name still lead to the file that was read ahead under it.
  bool Unchanged() const;
  // How much older than a look a change time must be to vouch for it, on the folder's file system.
  const timespec& TimesMargin() const { return margin_; }

 private:
  std::string hostPath_;
  std::uint64_t serial_ = 0;  // tells it from every other folder a reader may hold
  bool valid_ = false;
  struct stat seen_ {};
  timespec openedFrom_{};
  timespec margin_{};
};

// A file read ahead: where it is, filled in by whoever queued it, and what
// the reader found. Its folder and test are held by its step. A document
// (the walk reads it as its text) is read as its text, and its bytes are that
// text.
struct AheadFile {
  AheadFile() = default;
  ~AheadFile();
  AheadFile(AheadFile&& other) noexcept;
  AheadFile& operator=(AheadFile&&) = delete;
  AheadFile(const AheadFile&) = delete;
  AheadFile& operator=(const AheadFile&) = delete;

  std::string hostName;  // in its folder
  std::string name;      // as the drive shows it, for the test
  const AheadFolder* folder = nullptr;
  dev_t device = 0;
  std::size_t firstBytes = 0;
  std::uint32_t index = 0;                   // its entry in its folder's listing
  const AheadTest* test = nullptr;           // given by the queue when a reader takes it
  std::optional<document::Format> document;  // read as a document's text, in this format

  // A plain file's status as it was read, its first bytes and the test's
  // finding; or the open's failure code. A reader closes what it opened
  // before it hands the file on. A file the test passed over serves its
  // bytes and finding alone; any other is opened again by the walk when it
  // is served, and looked at again (`reopens`). A document stays open (fd),
  // in the table that the walk shares with its reader.
  int code = kIoOk;
  int fd = -1;
  bool reopens = false;
  struct stat info {};
  timespec readFrom{};                    // the coarse real time just before it was looked at
  std::int64_t readAt = 0;                // AheadNow() once it was read
  std::unique_ptr<std::uint8_t[]> bytes;  // length bytes and room for one more at least
  std::size_t length = 0;
  bool tested = false;
  AheadFinding finding;
  // A document that yields no text (kept open all the same, to be looked at
  // when the walk comes to it). A document of which nothing could be known
  // (no reading program, or the walk went elsewhere first) has code kIoGivenUp.
  bool noText = false;
  // Its bytes are a block of the read-ahead's, of this size; 0 for another.
  std::size_t poolBlockSize = 0;
};

// The file's path on the host, as the walk's own open resolves it: what
// the walk opens it by again, and what a document's text is kept under in
// the cache.
std::string AheadHostPath(const AheadFile& file);

// Opens and reads one file as a reader does, in its folder as the reader
// `held` it; fills in what it found, and closes it.
void ReadAheadOne(AheadFile& file, ReaderFolder& held);

// A step of the walk ahead, queued in the walk's order: a folder to list,
// or a few of a folder's files to read, one after another, in listing order,
// or the mark of where a folder's files go on, or of where its folders go on.
// A folder's files are queued a stretch at a time, the next once the walk has
// taken most of the one before; no reader goes past the mark, so that the
// walk ahead reads a huge folder as the walk comes to its files, and no
// further ahead of them. Its folders are queued a stretch at a time too: the
// reader that comes to their mark queues the next stretch in its place.
struct AheadStep {
  enum class Kind : std::uint8_t { kList, kRead, kMore, kMoreFolders };
  Kind kind = Kind::kRead;
  // The walk's depth of the folder listed, or of the folder the files lie in: the root is 1.
  int depth = 1;
  // kList: the mark its listing gets; kRead and kMore: the mark of the listing of its folder.
  std::uint64_t node = 0;

  // kList: the folder on the host, then its listing as a visit makes it, and
  // the folder held open for its files; no listing when it cannot be listed.
  // kRead: the folder its files are opened in. kMoreFolders: the folder
  // whose folders go on, from entry `restFrom` of `rest`, its listing. A
  // kList made early: in `rest`, the folder's listing of the round before,
  // which serves where it still stands.
  std::string hostFolder;
  std::shared_ptr<const FolderListing> rest;
  std::size_t restFrom = 0;
  std::shared_ptr<const AheadFolder> folder;
  std::unique_ptr<FolderListing> listing;
  std::int64_t listedAt = 0;  // AheadNow() once it was listed
  // kList: the entries of its listing that the walk will open, and how many
  // of them are queued (the first stretch).
  std::vector<std::uint32_t> candidates;
  std::size_t candidatesQueued = 0;

  std::vector<AheadFile> files;           // kRead, by their entries in that listing
  std::shared_ptr<const AheadTest> test;  // kRead: what its files are tested with

  // A document is a Read step of its own, so that the walk waits for it
  // alone, pumping, and no file read as its bytes waits behind it.
  bool HoldsDocument() const { return kind == Kind::kRead && files.size() == 1 && files[0].document; }
};

// A reader takes this many files of a folder at a time: few enough that
// several read one large folder together, enough that the queue is seldom taken.
inline constexpr std::size_t kFilesPerStep = 8;
// And this many while the files come from the disk, a millisecond or more each.
inline constexpr std::size_t kFilesPerStepFromDisk = 2;
// A folder's files are queued this many at a time, so that a folder of
// thousands holds no more ahead than a wide tree does; the next stretch is
// queued once fewer than a whole one lie queued ahead of the walk, more than
// the bytes held ahead let the readers read (with half of one, the readers
// came to the mark and slept at every stretch, to be woken by the walk).
inline constexpr std::size_t kFilesPerStretch = 512;
// A folder's folders are queued this many at a time, so that a folder of
// thousands of folders queues no more listings at once than a wide tree does.
inline constexpr std::size_t kFoldersPerStretch = 512;

// What the walk ahead needs to know to list a folder and go on below it,
// and what it reads documents with (none: documents are left to the walk).
struct AheadWalk {
  dev_t device = 0;
  std::size_t firstBytes = 0;
  std::shared_ptr<const AheadTest> test;
  std::shared_ptr<DocumentReading> documents;
};

// The format a file of this name is read in when `test`'s walk reads it as a document; none for a file read
// as its bytes.
std::optional<document::Format> DocumentAhead(const AheadTest* test, std::string_view name);

// A mark for a listing, never given twice in the process.
std::uint64_t NewAheadNode();

// The files of a folder the walk visits that it will open, by their entries
// in its listing, in listing order, and what they are queued with: the files
// queued so far, the folder held open, the walk's depth of it, the device,
// the bytes read of each, and the test that tells the documents among them.
struct AheadFiles {
  std::vector<std::uint32_t> entries;
  std::size_t queued = 0;
  std::shared_ptr<const AheadFolder> folder;
  int depth = 1;
  dev_t device = 0;
  std::size_t firstBytes = 0;
  std::shared_ptr<const AheadTest> test;
  bool AllQueued() const { return queued >= entries.size(); }
};

// Queues the next stretch of `files` to be read, from the first the walk has
// not passed (it passed `passed` of them); false when all are queued or a
// whole stretch or more lie queued ahead of the walk. The listing is the one of
// `node`.
bool NextStretch(const FolderListing& listing, std::uint64_t node, std::size_t passed, AheadFiles& files,
                 std::vector<AheadStep>& steps);

// The steps that come next in the walk after a reader listed the folder of
// List step `step`: the first stretch of its files that the test says the
// walk may open, in listing order (all of them kept as the step's
// candidates), a mark where they go on, then the folders below that the walk
// may go into (the walk passes over the root's first entry).
void StepsOfListing(AheadStep& step, const AheadWalk& walk, std::vector<AheadStep>& steps);
// Whether the file loop, in a folder at `depth`, may open entry `i` of the
// folder's listing: a file neither hidden nor a folder, of a name `test` says
// the walk may open.
bool FileLoopMayOpen(const FolderListing& listing, std::size_t i, const AheadTest& test, int depth);
// The steps that come next after the walk's own listing of a folder, which
// it announced with the names of the files it will open: the first stretch of
// those, a mark where they go on, and the folders below from entry
// `firstFolder` on; `files` is filled in for the rest.
void StepsOfWalkListing(const std::shared_ptr<const FolderListing>& listing,
                        const std::vector<std::string_view>& names, const std::string& hostFolder, int depth,
                        std::uint64_t node, const std::shared_ptr<const AheadFolder>& folder,
                        const AheadWalk& walk, std::size_t firstFolder, AheadFiles& files,
                        std::vector<AheadStep>& steps);
// The same with the files it will open given as their entries in the listing, in listing order.
void StepsOfWalkListing(const std::shared_ptr<const FolderListing>& listing,
                        std::vector<std::uint32_t> entries, const std::string& hostFolder, int depth,
                        std::uint64_t node, const std::shared_ptr<const AheadFolder>& folder,
                        const AheadWalk& walk, std::size_t firstFolder, AheadFiles& files,
                        std::vector<AheadStep>& steps);
// Only the folders, from entry `firstFolder` on, a stretch of them at most,
// and a mark where they go on (holding `shared`, the same listing, or a copy
// of it where that is null).
void FolderStepsOfListing(const FolderListing& listing, std::shared_ptr<const FolderListing> shared,
                          const std::string& hostFolder, int depth, const AheadWalk& walk,
                          std::size_t firstFolder, std::vector<AheadStep>& steps);
// The next stretch of the folders of a kMoreFolders mark, and a new mark where
// they go on; the mark lets go of its listing.
void StepsOfMoreFolders(AheadStep& mark, const AheadWalk& walk, std::vector<AheadStep>& steps);

// Whether two listings of a folder list the same: the same folder, and the
// same names with the same attributes, in the same order, so that an entry
// of one is the entry of the other.
bool ListsTheSame(const FolderListing& a, const FolderListing& b);

// Lists the folder of a List step as the walk's visit will, keeping it open as the folder `held`.
void ListAheadOne(AheadStep& step, dev_t device, ReaderFolder& held);

// What a step holds in memory once made, in bytes, for the read-ahead's bound.
std::size_t HeldBytes(const AheadStep& step);

}  // namespace parlivo
