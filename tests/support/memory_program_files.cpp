/*
 * Each operation counts its call first, then gives any injected fault, and only after that looks
 * at the path, so a fault hides a missing or protected file.
 */
#include "support/memory_program_files.h"

#include <algorithm>

namespace parlivo::testing {

int MemoryProgramFiles::ReadFileBytes(const std::string& path, std::size_t limit,
                                      std::vector<std::uint8_t>& into) {
  ++reads;
  into.clear();
  if (failRead) return failRead;
  const auto found = files.find(path);
  if (found == files.end()) return kIoNotFound;
  // A longer file is cut without an error: limit 4 on 10 bytes gives 4 bytes and kIoOk.
  const std::size_t take = std::min(limit, found->second.size());
  into.assign(found->second.begin(), found->second.begin() + static_cast<std::ptrdiff_t>(take));
  return kIoOk;
}

int MemoryProgramFiles::ReplaceFile(const std::string& path, const std::uint8_t* bytes, std::size_t count) {
  ++replaces;
  if (failReplace) return failReplace;
  if (!MayReplace(path)) return kIoAccessDenied;
  files[path].assign(bytes, bytes + count);
  return kIoOk;
}

int MemoryProgramFiles::DeleteFile(const std::string& path) {
  ++deletes;
  if (failDelete) return failDelete;
  if (!MayReplace(path)) return kIoAccessDenied;
  // Erasing an absent path also ends in kIoOk.
  files.erase(path);
  return kIoOk;
}

}  // namespace parlivo::testing
