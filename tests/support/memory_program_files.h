// The program's own folder held in memory for tests: files by host path (exact
// names), with faults to inject into reads, replacements and deletions. A
// replacement that fails leaves the old bytes, as the real one does, and a
// protected file is refused as the real one refuses it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/host.h"

namespace parlivo::testing {

class MemoryProgramFiles : public ProgramFiles {
 public:
  explicit MemoryProgramFiles(std::string directory = "/parlivo/") : directory_(std::move(directory)) {}

  std::map<std::string, std::vector<std::uint8_t>> files;
  // Result codes to give instead of succeeding; 0 = no fault.
  int failRead = 0;
  int failReplace = 0;
  int failDelete = 0;
  // Files that the user protected: loaded as any other, never replaced or deleted.
  std::set<std::string> protectedFiles;
  int reads = 0, replaces = 0, deletes = 0;  // calls made, failed ones included

  std::string CurrentDirectory() override { return directory_; }
  char Separator() override { return '/'; }
  int ReadFileBytes(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& into) override;
  int ReplaceFile(const std::string& path, const std::uint8_t* bytes, std::size_t count) override;
  int DeleteFile(const std::string& path) override;
  bool MayReplace(const std::string& path) override { return protectedFiles.count(path) == 0; }

 private:
  std::string directory_;
};

}  // namespace parlivo::testing
