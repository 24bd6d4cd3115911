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
#include "platform/posix_drive_root.h"
#include "platform/posix_listing_trail.h"
#include "platform/posix_path_resolution.h"

namespace parlivo {

class PosixDriveFiles : public DriveFiles {
 public:
  // C: is the home folder, D: onwards the further mounted data volumes.
  PosixDriveFiles();
  // Drive letters and their host folders, as given.
  explicit PosixDriveFiles(std::vector<std::pair<char, std::string>> roots);

  std::vector<Drive> Drives() override;
  int FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec, EventPump* pump) override;
  int FindNext(SearchRec& rec) override;
  int OpenForReading(std::string_view path, std::unique_ptr<ReadFile>& file) override;

  // The host path of an existing file or folder of a drive, or nothing.
  std::optional<std::string> HostPath(std::string_view drivePath);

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

  DriveRoots roots_;
  ListingTrail trail_;
};

}  // namespace parlivo
