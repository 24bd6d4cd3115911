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
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/posix_ahead_times.h"
#include "platform/posix_folder_listing.h"

namespace parlivo {

// The monotonic time as the read-ahead stamps its steps: coarse and read
// without a system call.
std::int64_t AheadNow();

// A folder of the drive, held open while its files are read ahead in it.
class AheadFolder {
 public:
  // Opens the host folder; Valid() tells whether it could, on `device`, and
  // whether its file system's times can vouch for what is read ahead in it.
  AheadFolder(const std::string& hostFolder, dev_t device);
  ~AheadFolder();
  AheadFolder(const AheadFolder&) = delete;
  AheadFolder& operator=(const AheadFolder&) = delete;

  bool Valid() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  const std::string& HostPath() const { return hostPath_; }
  // The coarse real time just before it was opened.
  const timespec& OpenedFrom() const { return openedFrom_; }
  // Whether no entry of the folder was made, removed, renamed or replaced
  // since it was opened: only then does a name still lead to the file that
  // was read ahead under it.
  bool Unchanged() const;
  // How much older than a look a change time must be to vouch for it, on the folder's file system.
  const timespec& TimesMargin() const { return margin_; }

 private:
  std::string hostPath_;
  int fd_ = -1;
  struct stat seen_ {};
  timespec openedFrom_{};
  timespec margin_{};
};

// A file read ahead: where it is, filled in by whoever queued it, and what
// the reader found. Its folder and test are held by its step.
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
  std::uint32_t index = 0;  // its entry in its folder's listing
  const AheadTest* test = nullptr;  // given by the queue when a reader takes it

  // An open plain file, its status as it was read, its first bytes and the
  // test's finding; or the open's failure code. A file the test passed over
  // is let go at once (fd -1), since its bytes and finding are all it serves;
  // any other is kept open, to be looked at again when it is served.
  int code = kIoOk;
  int fd = -1;
  struct stat info {};
  timespec readFrom{};      // the coarse real time just before it was looked at
  std::int64_t readAt = 0;  // AheadNow() once it was read
  std::unique_ptr<std::uint8_t[]> bytes;  // length bytes and room for one more at least
  std::size_t length = 0;
  bool tested = false;
  AheadFinding finding;
};

// Opens and reads one file as a reader does; fills in what it found.
void ReadAheadOne(AheadFile& file);

// A step of the walk ahead, queued in the walk's order: a folder to list,
// or a few of a folder's files to read, one after another, in listing order.
struct AheadStep {
  enum class Kind : std::uint8_t { kList, kRead };
  Kind kind = Kind::kRead;
  // The walk's depth of the folder listed, or of the folder the files lie in: the root is 1.
  int depth = 1;
  // kList: the mark its listing gets; kRead: the mark of the listing of its folder.
  std::uint64_t node = 0;

  // kList: the folder on the host, then its listing as a visit makes it, and
  // the folder held open for its files; no listing when it cannot be listed.
  // kRead: the folder its files are opened in.
  std::string hostFolder;
  std::shared_ptr<const AheadFolder> folder;
  std::unique_ptr<FolderListing> listing;
  std::int64_t listedAt = 0;  // AheadNow() once it was listed

  std::vector<AheadFile> files;  // kRead, by their entries in that listing
  std::shared_ptr<const AheadTest> test;  // kRead: what its files are tested with
};

// A reader takes this many files of a folder at a time: few enough that
// several read one large folder together, enough that the queue is seldom taken.
inline constexpr std::size_t kFilesPerStep = 8;

// What the walk ahead needs to know to list a folder and go on below it.
struct AheadWalk {
  dev_t device = 0;
  std::size_t firstBytes = 0;
  std::shared_ptr<const AheadTest> test;
};

// A mark for a listing, never given twice in the process.
std::uint64_t NewAheadNode();

// The steps that come next in the walk after it listed a folder: its files
// that the test says it may open, in listing order, then the folders below
// that the walk may go into (from entry `firstFolder` on: the walk passes
// over the root's first entry). `node` marks the listing, `folder` holds the
// folder open for its files.
void StepsOfListing(const FolderListing& listing, const std::string& hostFolder, int depth, std::uint64_t node,
                    const std::shared_ptr<const AheadFolder>& folder, const AheadWalk& walk,
                    std::size_t firstFolder, std::vector<AheadStep>& steps);
// Only the folders, from entry `firstFolder` on.
void FolderStepsOfListing(const FolderListing& listing, const std::string& hostFolder, int depth,
                          const AheadWalk& walk, std::size_t firstFolder, std::vector<AheadStep>& steps);
// Queues entry `index` of a listing to be read, in the last Read step of
// its folder while that has room, else in a new one.
void AddRead(const FolderListing& listing, std::size_t index, int depth, std::uint64_t node,
             const std::shared_ptr<const AheadFolder>& folder, const AheadWalk& walk,
             std::vector<AheadStep>& steps);

// Lists the folder of a List step as the walk's visit will, holding it open.
void ListAheadOne(AheadStep& step, dev_t device);

// What a step holds in memory once made, in bytes, for the read-ahead's bound.
std::size_t HeldBytes(const AheadStep& step);

}  // namespace parlivo
