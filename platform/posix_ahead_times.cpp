#include "platform/posix_ahead_times.h"

#include <sys/vfs.h>

#include <cstdint>

namespace parlivo {
namespace {

// The kinds of file system, as statfs names them.
constexpr std::uint32_t kFineGrained[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0xF2F52010,  // f2fs
    0x01021994,  // tmpfs
};
constexpr std::uint32_t kTwoSecondSteps[] = {
    0x4D44,      // FAT
    0x2011BAB0,  // exFAT
    0x5346544E,  // NTFS (ntfs)
    0x7366746E,  // NTFS (ntfs3)
    0x482B,      // HFS+
    0x9660,      // ISO 9660
    0x15013346,  // UDF
};

bool Among(std::uint32_t kind, const auto& kinds) {
  for (const std::uint32_t k : kinds)
    if (k == kind) return true;
  return false;
}

}  // namespace

std::optional<timespec> TimesMargin(int fd) {
  struct statfs system {};
  if (fstatfs(fd, &system) != 0) return std::nullopt;
  const auto kind = static_cast<std::uint32_t>(system.f_type);
  if (Among(kind, kFineGrained)) return timespec{0, 0};
  if (Among(kind, kTwoSecondSteps)) return timespec{2, 0};
  return std::nullopt;
}

}  // namespace parlivo
