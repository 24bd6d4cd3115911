#include "platform/posix_ahead_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix_ahead_times.h"
#include "platform/posix_read.h"

namespace parlivo {

AheadReadFile::AheadReadFile(std::unique_ptr<AheadFile> file, std::int64_t size,
                             std::shared_ptr<AheadServed> served)
    : file_(std::move(file)), served_(std::move(served)), size_(size) {
  // The reader read the bytes from the start, so the descriptor stands after them.
  atPosition_ = file_->length == 0;
}

int AheadReadFile::Size(std::int64_t& size) {
  if (file_->fd < 0) return kIoReadFault;
  size = size_;
  return kIoOk;
}

int AheadReadFile::Seek(std::int64_t offset) {
  if (file_->fd < 0 || offset < 0) return kIoReadFault;
  if (offset != position_) atPosition_ = false;
  position_ = offset;
  return kIoOk;
}

int AheadReadFile::Read(void* into, std::size_t count, std::size_t& got) {
  got = 0;
  if (file_->fd < 0) return kIoReadFault;
  // Looked at on the first read, the latest moment before bytes are handed out.
  if (!looked_) {
    looked_ = true;
    struct stat now {};
    asRead_ = fstat(file_->fd, &now) == 0 && StandsAsSeen(now, file_->info, file_->readFrom, file_->folder->TimesMargin());
  }
  const auto size = static_cast<std::uint64_t>(file_->info.st_size);
  const auto at = static_cast<std::uint64_t>(position_);
  // Memory serves a read that ends within the bytes read ahead, or at the file's end.
  const bool inMemory = asRead_ && at <= file_->length && (at + count <= file_->length || file_->length == size);
  if (!inMemory) {
    served_->fromMemory = false;
    return ReadFromFile(into, count, got);
  }
  got = std::min<std::size_t>(count, file_->length - static_cast<std::size_t>(at));
  std::memcpy(into, file_->bytes.get() + at, got);
  position_ += static_cast<std::int64_t>(got);
  atPosition_ = position_ == static_cast<std::int64_t>(file_->length);
  served_->given += got;
  return kIoOk;
}

int AheadReadFile::ReadFromFile(void* into, std::size_t count, std::size_t& got) {
  if (!atPosition_ && lseek(file_->fd, static_cast<off_t>(position_), SEEK_SET) < 0) return kIoReadFault;
  const int code = ReadUpTo(file_->fd, into, count, got);
  atPosition_ = code == kIoOk;
  if (code == kIoOk) position_ += static_cast<std::int64_t>(got);
  return code;
}

int AheadReadFile::Close() {
  if (file_->fd < 0) return kIoOk;
  const int result = close(file_->fd);
  file_->fd = -1;
  file_->bytes.reset();
  return result == 0 ? kIoOk : kIoReadFault;
}

}  // namespace parlivo
