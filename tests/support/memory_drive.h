// A drive held in memory for tests: files by drive path (C:\PETS\DOG.TXT,
// looked up ignoring the case of A-Z), opened for reading as in-memory files,
// with faults to inject into any step of a file. Listings are not kept here:
// FindFirst and FindNext report that nothing is there.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace parlivo::testing {

class MemoryDrive : public DriveFiles {
 public:
  // Result codes that a file's steps give instead of succeeding; 0 = no fault.
  struct Faults {
    int open = 0;
    int size = 0;
    int seek = 0;
    int read = 0;
    int close = 0;
  };

  void AddFile(std::string_view path, std::string bytes);
  void RemoveFile(std::string_view path);
  bool HasFile(std::string_view path) const;
  void SetFaults(std::string_view path, Faults faults);
  // Each read gives at most this many bytes (0 = all that is asked), as a
  // real file may, so that callers must go on reading.
  std::size_t readChunk = 0;

  std::vector<std::string> opened;  // every path opened, in order, as asked for
  int openFiles = 0;                // opened and not yet closed (a file dropped unclosed stays counted)
  int closes = 0;

  std::vector<Drive> Drives() override;
  int FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec, EventPump* pump) override;
  int FindNext(SearchRec& rec) override;
  int OpenForReading(std::string_view path, std::unique_ptr<ReadFile>& file) override;

 private:
  struct Entry {
    std::shared_ptr<const std::string> bytes;
    Faults faults;
  };
  static std::string Key(std::string_view path);
  std::map<std::string, Entry> files_;
};

}  // namespace parlivo::testing
