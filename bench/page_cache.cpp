/*
 * Walks a tree with nftw, asks the kernel to forget the cached pages, and counts the regular files
 * where that request succeeded.
 */
#include "bench/page_cache.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

namespace parlivo::bench {
namespace {

// nftw hands its callback no context, so the count lives here.
long dropped = 0;

int DropOne(const char* path, const struct stat*, int type, struct FTW*) {
  if (type != FTW_F && type != FTW_D && type != FTW_DP) return 0;
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 0;
  if (posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0 && type == FTW_F) ++dropped;
  close(fd);
  return 0;
}

}  // namespace

long DropPageCache(const std::string& tree) {
  dropped = 0;
  nftw(tree.c_str(), DropOne, 64, FTW_PHYS);
  return dropped;
}

}  // namespace parlivo::bench
