// When a file or folder looked at earlier still stands as it was: the same
// one, of the same size, and not changed since. Its change time tells, as
// long as that time lay well before the look: a change in the same step of
// the file system's clock could leave the time as it was. Where that step is
// a tick of the kernel's coarse clock (ext4, xfs, btrfs, f2fs, tmpfs), a
// time older than the look vouches; on FAT, exFAT, NTFS and the like, whose
// times step by as much as two seconds, only a time older by two seconds
// does. The times themselves have the last word: one without nanoseconds
// comes from a volume that keeps whole seconds whatever its kind says (ext2,
// ext3, and ext4 made with 128-byte inodes all call themselves ext4), so
// only a time older by a second vouches for it. A file system whose times or
// status may come from a cache of its own (over the network, through FUSE)
// never vouches: its files are not read ahead.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <optional>

namespace parlivo {

// The real time as the file system stamps changes, coarse and cheap to read.
inline timespec CoarseRealTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

inline bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// How much older than a look a change time must be to vouch for it, on the
// file system of the open descriptor `fd` by its kind (the times may ask
// for more: MarginFor); nothing where none vouches.
std::optional<timespec> TimesMargin(int fd);

// The margin for a change time as seen on a file system whose times vouch
// with `margin`: at least a second for a time of whole seconds.
inline timespec MarginFor(const timespec& changed, const timespec& margin) {
  if (changed.tv_nsec == 0 && margin.tv_sec < 1) return {1, 0};
  return margin;
}

// `now` is what a status call gives now, `seen` what it gave after `from`,
// on a file system whose times vouch with `margin`.
inline bool StandsAsSeen(const struct stat& now, const struct stat& seen, const timespec& from,
                         const timespec& margin) {
  const timespec step = MarginFor(seen.st_ctim, margin);
  timespec vouched = {from.tv_sec - step.tv_sec, from.tv_nsec - step.tv_nsec};
  if (vouched.tv_nsec < 0) {
    vouched.tv_nsec += 1000000000;
    --vouched.tv_sec;
  }
  return now.st_dev == seen.st_dev && now.st_ino == seen.st_ino && now.st_size == seen.st_size &&
         now.st_ctim.tv_sec == seen.st_ctim.tv_sec && now.st_ctim.tv_nsec == seen.st_ctim.tv_nsec &&
         Before(seen.st_ctim, vouched);
}

}  // namespace parlivo
