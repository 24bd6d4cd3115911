/*
 * Turns POSIX opens, reads and seeks into kIo codes, with fd -1 for a failed open or a closed
 * file. The openings all end in one openat and one check of the file's kind. PosixReadFile owns
 * its descriptor and tracks the position, so that reading straight on needs no lseek.
 */
#include "platform/posix_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host.h"

namespace parlivo {

int OpenPlainFileForReading(const std::string& hostPath, int& fd) {
  struct stat info {};
  return OpenPlainFileForReading(hostPath, fd, info);
}

int OpenPlainFileForReading(const std::string& hostPath, int& fd, struct stat& info) {
  return OpenPlainFileAt(AT_FDCWD, hostPath.c_str(), fd, info);
}

int OpenPlainFileAt(int folderFd, const char* name, int& fd, struct stat& info) {
  fd = openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    switch (errno) {
      case ENOENT:
        return kIoNotFound;
      case ENOTDIR:
        return kIoPathNotFound;
      case EACCES:
      case EPERM:
        return kIoAccessDenied;
      default:
        return kIoInvalid;
    }
  }
  // Asked of the open descriptor, not the name, so the answer holds for the very file opened; a
  // folder also opens for reading and is refused here.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    fd = -1;
    return kIoInvalid;
  }
  return kIoOk;
}

int ReadUpTo(int fd, void* into, std::size_t count, std::size_t& got) {
  got = 0;
  auto* bytes = static_cast<char*>(into);
  while (got < count) {
    const ssize_t n = read(fd, bytes + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kIoReadFault;
    // Only 0 means the end: of 10 bytes asked, 4 may come, then 6.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return kIoOk;
}

int PosixReadFile::Size(std::int64_t& size) {
  if (fd_ < 0) return kIoReadFault;
  size = size_;
  return kIoOk;
}

int PosixReadFile::Seek(std::int64_t offset) {
  if (fd_ < 0 || offset < 0) return kIoReadFault;
  if (offset == position_) return kIoOk;  // already there, as after the open
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    position_ = kUnknown;
    return kIoReadFault;
  }
  position_ = offset;
  return kIoOk;
}

int PosixReadFile::Read(void* into, std::size_t count, std::size_t& got) {
  got = 0;
  if (fd_ < 0) return kIoReadFault;
  const int code = ReadUpTo(fd_, into, count, got);
  // After a failed read the place stays unknown until a Seek succeeds; Seek refuses negative
  // offsets, so none matches -1 and lseek is called.
  position_ = code == kIoOk && position_ != kUnknown ? position_ + static_cast<std::int64_t>(got) : kUnknown;
  return code;
}

int PosixReadFile::Close() {
  if (fd_ < 0) return kIoOk;
  const int result = close(fd_);
  // Cleared even when close fails, so the destructor cannot close a number since reused.
  fd_ = -1;
  return result == 0 ? kIoOk : kIoReadFault;
}

}  // namespace parlivo
