// A ZIP archive (.docx, .odt, .epub) read from memory through libzip. Opening
// refuses an archive any of whose members is named with an absolute path or
// one that climbs upward, and bounds what its members may expand to, all of
// them together, so that a small file that inflates to gigabytes (a ZIP
// bomb) is refused once the bound is reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct zip;
struct zip_file;

namespace parlivo::extract {

// What all the members read from one archive may expand to: far more than
// the markup around a first section of text, and read in well under a second.
inline constexpr std::uint64_t kMaxExpandedBytes = 16ull << 20;
// An archive of more members than a document holds is refused unread.
inline constexpr std::uint64_t kMaxMembers = 50000;

class ZipArchive {
 public:
  enum class Status { kOpen, kDamaged, kTooLarge };

  explicit ZipArchive(std::string_view bytes, std::uint64_t maxExpanded = kMaxExpandedBytes);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  Status status() const { return status_; }
  // The archive's budget of expanded bytes spent: what is read is not the whole.
  bool OverBudget() const { return overBudget_; }
  bool Has(std::string_view name) const;

  // One member read in pieces, within the archive's budget.
  class Member {
   public:
    ~Member();
    // Up to `size` bytes: their count, 0 at the end, -1 on an error (a bad
    // checksum, damaged data, the budget spent).
    int Read(char* into, int size);

   private:
    friend class ZipArchive;
    Member(ZipArchive& archive, zip_file* file) : archive_(archive), file_(file) {}
    ZipArchive& archive_;
    zip_file* file_;
  };
  // The member of this exact name, or none.
  std::unique_ptr<Member> Open(std::string_view name);
  // A whole member of at most `limit` bytes, or none (missing, damaged or larger).
  bool ReadWhole(std::string_view name, std::size_t limit, std::string& into);

 private:
  Status status_ = Status::kDamaged;
  zip* archive_ = nullptr;
  std::uint64_t budget_;
  bool overBudget_ = false;
};

// Whether a member's name stays inside the archive: not absolute (no leading
// slash or backslash, no drive letter) and no segment "..".
bool IsNameInside(std::string_view name);

}  // namespace parlivo::extract
