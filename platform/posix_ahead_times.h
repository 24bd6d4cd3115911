// When a file or folder looked at earlier still stands as it was: the same
// one, of the same size, and not changed since. Its change time tells, as
// long as it was older than the moment it was looked at: a change in the
// same tick of the clock as that look could leave the time as it was, so a
// time not older than the look never vouches for anything.
#pragma once

#include <sys/stat.h>
#include <time.h>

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

// `now` is what a status call gives now, `seen` what it gave after `from`.
inline bool StandsAsSeen(const struct stat& now, const struct stat& seen, const timespec& from) {
  return now.st_dev == seen.st_dev && now.st_ino == seen.st_ino && now.st_size == seen.st_size &&
         now.st_ctim.tv_sec == seen.st_ctim.tv_sec && now.st_ctim.tv_nsec == seen.st_ctim.tv_nsec &&
         Before(seen.st_ctim, from);
}

}  // namespace parlivo
