#include "platform/posix_reader_folder.h"

#include <fcntl.h>
#include <unistd.h>

namespace parlivo {

int OpenFolderToRead(const std::string& hostPath) {
  return open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
}

int ReaderFolder::Open(std::uint64_t serial, const std::string& hostPath, const struct stat& seen) {
  if (held_.serial == serial && held_.fd >= 0) return held_.fd;
  Close();
  const int fd = OpenFolderToRead(hostPath);
  if (fd < 0) return -1;
  struct stat now {};
  if (fstat(fd, &now) != 0 || now.st_dev != seen.st_dev || now.st_ino != seen.st_ino) {
    close(fd);
    return -1;
  }
  held_ = Held{serial, fd};
  return fd;
}

void ReaderFolder::Keep(std::uint64_t serial, int fd) {
  Close();
  held_ = Held{serial, fd};
}

void ReaderFolder::Close() {
  if (held_.fd >= 0) close(held_.fd);
  held_ = Held{};
}

bool TakeOwnDescriptorTable() {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer knows a descriptor by its number alone: the same number
  // in two tables would look to it like one descriptor shared unguarded.
  return false;
#else
  // The process's table takes a lock for every open and close, which the
  // readers, opening a file every few microseconds each, would otherwise
  // contend for (a quarter of their time over a folder of 200,000 files).
  // Unshared and emptied in one call, so that no copy ever holds on to what
  // the process opened (a pipe's end held here would never see its end).
  return close_range(3, ~0u, CLOSE_RANGE_UNSHARE) == 0;
#endif
}

}  // namespace parlivo
