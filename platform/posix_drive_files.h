// The user's drives on a POSIX host. A drive is a host folder; drive paths
// such as C:\LETTERS\OLD.TXT are mapped onto it component by component without
// regard to the case of A-Z (an exact name first), and listings behave as the
// DOS directory search. Files are only ever opened for reading, and a walk
// never leaves the file system of its drive.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/drive_discovery.h"
#include "platform/host.h"

namespace parlivo {

class PosixDriveFiles : public DriveFiles {
 public:
  // C: is the home folder, D: onwards the further mounted data volumes.
  PosixDriveFiles();
  // Drive letters (lower case) and their host folders, as given.
  explicit PosixDriveFiles(std::vector<std::pair<char, std::string>> roots);

  std::vector<Drive> Drives() override;
  int FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec) override;
  int FindNext(SearchRec& rec) override;
  int OpenForReading(std::string_view path, std::unique_ptr<ReadFile>& file) override;

  // The host path of an existing file or folder of a drive, or nothing.
  std::optional<std::string> HostPath(std::string_view drivePath);

 private:
  struct DriveFolder {
    DriveRoot root;
    dev_t device = 0;  // of the root folder; directories elsewhere are not the drive's
    bool seen = false;  // the root was a folder when last looked at, at seenAt
    std::chrono::steady_clock::time_point seenAt;
  };
  // Whether a drive root seen moments ago may stand without looking again.
  enum class RootCheck { kAfresh, kRecentWillDo };
  // One entry of a host folder as the drive shows it.
  struct Listed {
    std::string name;
    std::uint8_t attributes = 0;
  };
  // The names of a listed folder, so that opening a file right after its
  // folder was listed needs no second listing.
  struct CacheEntry {
    std::string folder;
    // The folder as it stood when it was listed, and when that was.
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{}, changed{};
    bool timesPredateListing = false;  // a change after the listing moves a time
    std::chrono::steady_clock::time_point listedAt;
    std::vector<Listed> entries;  // in listing order
    // Names with A-Z folded to a-z and their place in the listing, sorted, so
    // a case-blind look-up in a large folder is a binary search.
    std::vector<std::pair<std::string, std::uint32_t>> folded;
    const Listed* Find(std::string_view name);
  };
  struct Resolved {
    std::string hostPath;
    bool isDirectory = false;
    bool isRoot = false;
    DriveFolder* drive = nullptr;
  };

  void AddDrives(std::vector<DriveRoot> roots);
  // The drive of a letter whose root is a folder; `recent` tells whether the
  // root was taken from a look moments ago.
  DriveFolder* FindDrive(char letter, RootCheck check, bool* recent = nullptr);
  int Resolve(std::string_view drivePath, Resolved& resolved, RootCheck check = RootCheck::kAfresh,
              bool* recent = nullptr);
  int FindFirstOnce(std::string_view pattern, std::uint8_t mask, SearchRec& rec, RootCheck check,
                    bool* recent);
  int OpenOnce(std::string_view path, std::unique_ptr<ReadFile>& file, RootCheck check, bool* recent);
  int ResolveName(const DriveFolder& drive, const std::string& folder, std::string_view name,
                  std::string_view& found, bool& isDirectory);
  // Lists a host folder and remembers its names; null when it cannot be read.
  // A listing taken moments ago serves again while the folder is unchanged.
  CacheEntry* ListFolder(const DriveFolder& drive, const std::string& folder);
  CacheEntry* ListFolderAfresh(const DriveFolder& drive, const std::string& folder);
  // True when the listings in the cache alone show that `drivePath` names no
  // folder, which is all a listing of it needs to know to fail.
  bool CachedAsNoFolder(std::string_view drivePath);
  CacheEntry* CachedListing(const std::string& folder);

  std::vector<DriveFolder> drives_;
  std::vector<gid_t> groups_;  // of the user, for the read-only attribute
  std::vector<std::string_view> pathNames_;  // the names of the path being resolved, kept for its room

  // Recently listed folders, the least recently used last.
  static constexpr std::size_t kCachedFolders = 64;
  // How long a listing may serve again for an unchanged folder: the walk lists
  // each folder twice, once for its files and once for its subfolders. A
  // change of an entry that leaves the folder itself untouched (its mode, a
  // mount on it) is seen once this has passed.
  static constexpr std::chrono::milliseconds kListingReuse{20};
  // How long a drive root, looked at on every path, is taken as it was seen.
  // A listing or open that fails within it is made again with the root looked
  // at afresh, so only a root that turns into another folder may go unseen
  // for this long.
  static constexpr std::chrono::milliseconds kRootRecheck{20};
  std::list<CacheEntry> cache_;
  std::unordered_map<std::string, std::list<CacheEntry>::iterator> cacheIndex_;
};

}  // namespace parlivo
