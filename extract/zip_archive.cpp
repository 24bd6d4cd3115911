/*
 * Opens a ZIP held in memory, checks its member count and names, and hands out members as bounded
 * streams. The status stays kDamaged or kTooLarge unless every check passes, and Has and Open
 * refuse unless it is kOpen. Members draw on one shared budget_ through a reference, so the
 * archive must outlive them.
 */
#include "extract/zip_archive.h"

#include <zip.h>

namespace parlivo::extract {

bool IsNameInside(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    // Only a whole segment counts: "a/../b" is refused, "a..b" passes.
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

ZipArchive::ZipArchive(std::string_view bytes, std::uint64_t maxExpanded) : budget_(maxExpanded) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves ownership with the caller and libzip reads the buffer in place, so bytes must
  // stay valid while the archive is open.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) return;
  archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (archive_ == nullptr) {
    // A successful open takes over the source; after a failed one it is still ours to free.
    zip_source_free(source);
    return;
  }
  const zip_int64_t members = zip_get_num_entries(archive_, 0);
  if (members < 0 || static_cast<std::uint64_t>(members) > kMaxMembers) {
    status_ = members < 0 ? Status::kDamaged : Status::kTooLarge;
    return;
  }
  for (zip_int64_t i = 0; i < members; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name == nullptr || !IsNameInside(name)) return;
  }
  status_ = Status::kOpen;
}

ZipArchive::~ZipArchive() {
  if (archive_ != nullptr) zip_discard(archive_);
}

bool ZipArchive::Has(std::string_view name) const {
  return status_ == Status::kOpen && zip_name_locate(archive_, std::string(name).c_str(), 0) >= 0;
}

std::unique_ptr<ZipArchive::Member> ZipArchive::Open(std::string_view name) {
  if (status_ != Status::kOpen) return nullptr;
  zip_file_t* file = zip_fopen(archive_, std::string(name).c_str(), 0);
  if (file == nullptr) return nullptr;
  return std::unique_ptr<Member>(new Member(*this, file));
}

bool ZipArchive::ReadWhole(std::string_view name, std::size_t limit, std::string& into) {
  into.clear();
  std::unique_ptr<Member> member = Open(name);
  if (member == nullptr) return false;
  char piece[65536];
  for (;;) {
    const int got = member->Read(piece, sizeof piece);
    if (got < 0) return false;
    if (got == 0) return true;
    // Checked before appending, so into never exceeds limit; after a false return it may hold the
    // pieces read so far.
    if (into.size() + static_cast<std::size_t>(got) > limit) return false;
    into.append(piece, static_cast<std::size_t>(got));
  }
}

ZipArchive::Member::~Member() { zip_fclose(file_); }

int ZipArchive::Member::Read(char* into, int size) {
  if (size <= 0) return 0;
  if (archive_.budget_ == 0) {
    archive_.overBudget_ = true;
    return -1;
  }
  // With 100 bytes of budget left and a size of 4096, at most 100 are read; once they are spent,
  // the next call sets overBudget_ and returns -1.
  const zip_uint64_t want = std::min<zip_uint64_t>(static_cast<zip_uint64_t>(size), archive_.budget_);
  const zip_int64_t got = zip_fread(file_, into, want);
  if (got < 0) return -1;
  archive_.budget_ -= static_cast<std::uint64_t>(got);
  return static_cast<int>(got);
}

}  // namespace parlivo::extract
