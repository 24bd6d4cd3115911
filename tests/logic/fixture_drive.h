// A small drive built in a temporary folder for the search and session tests,
// served by the POSIX drive layer as drive C:, and a listing spy that records
// which directories the walk scanned and can make a directory "answer".
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/posix_drive_files.h"

namespace parlivo::testing {

class FixtureDrive {
 public:
  // Documents are read as `documents` says; by default none is, and no cache is kept.
  explicit FixtureDrive(DocumentSetup documents = NoDocuments()) {
    char pattern[] = "/tmp/parlivo-h4-XXXXXX";
    root_ = mkdtemp(pattern);
    files_ = std::make_unique<PosixDriveFiles>(std::vector<std::pair<char, std::string>>{{'c', root_}},
                                               AheadReaders::Limits{}, std::move(documents));
  }
  static DocumentSetup NoDocuments() {
    DocumentSetup none;
    none.readers.program.clear();
    none.cacheFolder.clear();
    return none;
  }
  ~FixtureDrive() { std::filesystem::remove_all(root_); }
  FixtureDrive(const FixtureDrive&) = delete;
  FixtureDrive& operator=(const FixtureDrive&) = delete;

  // Paths are relative to the root, with "/" between folders.
  void Folder(const std::string& path) { std::filesystem::create_directories(root_ + "/" + path); }
  void File(const std::string& path, const std::string& bytes) {
    const std::filesystem::path full = root_ + "/" + path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << bytes;
  }
  DriveFiles& Files() { return *files_; }
  PosixDriveFiles& Posix() { return *files_; }
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
  std::unique_ptr<PosixDriveFiles> files_;
};

// Passes every call on to a drive and records the folders whose files were
// listed (the file loop's mask has no directory bit) and the files opened.
class DriveSpy : public DriveFiles {
 public:
  explicit DriveSpy(DriveFiles& drive) : drive_(drive) {}
  std::vector<std::string> scanned;  // "C:", "c:\letters", ... as the file loop named them
  std::vector<std::string> opened;
  std::function<void(const std::string& folder)> onScan;
  std::vector<EventPump*> listingPumps;  // the pump handed to each listing, in order

  std::vector<Drive> Drives() override { return drive_.Drives(); }
  int FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec, EventPump* pump) override {
    listingPumps.push_back(pump);
    if (!(mask & kAttrDirectory)) {
      std::string folder(pattern.substr(0, pattern.rfind('\\')));
      scanned.push_back(folder);
      if (onScan) onScan(folder);
    }
    return drive_.FindFirst(pattern, mask, rec, pump);
  }
  int FindNext(SearchRec& rec) override { return drive_.FindNext(rec); }
  int OpenForReading(std::string_view path, std::unique_ptr<ReadFile>& file) override {
    opened.emplace_back(path);
    return drive_.OpenForReading(path, file);
  }
  int OpenDocument(std::string_view path, std::unique_ptr<ReadFile>& file, const ReadWait& wait) override {
    opened.emplace_back(path);
    return drive_.OpenDocument(path, file, wait);
  }
  void EndDocuments() override { drive_.EndDocuments(); }

 private:
  DriveFiles& drive_;
};

// Lines joined with CR LF, as the text loader leaves them.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace parlivo::testing
