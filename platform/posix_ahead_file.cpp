/*
 * Answers the reads of an open file from a block filled beforehand and turns to the descriptor
 * when that block cannot serve. Read and TakeFirstBytes both depend on StandsAsRead; Seek moves
 * only the caller's position, and ReadFromFile moves the descriptor when it next needs to. What
 * went out from memory is tallied in the shared served_ record. After Close the other calls fail.
 */
#include "platform/posix_ahead_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix_ahead_times.h"
#include "platform/posix_read.h"

namespace parlivo {

AheadReadFile::AheadReadFile(std::shared_ptr<AheadFile> file, std::int64_t size,
                             std::shared_ptr<AheadServed> served)
    : file_(std::move(file)), served_(std::move(served)), size_(size) {
  // The reader read the bytes from the start, so the descriptor stands after them.
  atPosition_ = file_->length == 0;
  // A file let go serves the bytes as they were read.
  looked_ = asRead_ = file_->fd < 0;
}

int AheadReadFile::Size(std::int64_t& size) {
  if (!open_) return kIoReadFault;
  size = size_;
  return kIoOk;
}

int AheadReadFile::Seek(std::int64_t offset) {
  if (!open_ || offset < 0) return kIoReadFault;
  if (offset != position_) atPosition_ = false;
  position_ = offset;
  return kIoOk;
}

bool AheadReadFile::StandsAsRead() {
  if (!looked_) {
    // The file is looked at once and the answer kept, but the block is checked each time, since
    // TakeFirstBytes may have moved it away.
    looked_ = true;
    struct stat now {};
    asRead_ = fstat(file_->fd, &now) == 0 &&
              StandsAsSeen(now, file_->info, file_->readFrom, file_->folder->TimesMargin());
  }
  return asRead_ && file_->bytes;
}

int AheadReadFile::Read(void* into, std::size_t count, std::size_t& got) {
  got = 0;
  if (!open_) return kIoReadFault;
  const auto size = static_cast<std::uint64_t>(file_->info.st_size);
  const auto at = static_cast<std::uint64_t>(position_);
  // Memory serves a read that ends within the bytes read ahead, or at the file's end.
  const bool inMemory =
      StandsAsRead() && at <= file_->length && (at + count <= file_->length || file_->length == size);
  if (!inMemory) {
    // Never set back: one read past the block marks the whole open.
    served_->fromMemory = false;
    return ReadFromFile(into, count, got);
  }
  // Comes up short only when the block holds the whole file: of 100 bytes, a read of 50 at 80 gets
  // 20, and one at 100 gets 0.
  got = std::min<std::size_t>(count, file_->length - static_cast<std::size_t>(at));
  std::memcpy(into, file_->bytes.get() + at, got);
  position_ += static_cast<std::int64_t>(got);
  atPosition_ = position_ == static_cast<std::int64_t>(file_->length);
  served_->given += got;
  return kIoOk;
}

bool AheadReadFile::TakeFirstBytes(std::size_t count, std::unique_ptr<std::uint8_t[]>& block) {
  // The block goes over whole, so the count must match its length exactly.
  if (!open_ || position_ != 0 || count != file_->length || !StandsAsRead()) return false;
  if (file_->poolBlockSize > 0) {
    // Noted before the move below, which leaves the pointer null.
    served_->handedBlock = file_->bytes.get();
    served_->handedBlockSize = file_->poolBlockSize;
  }
  block = std::move(file_->bytes);
  position_ = static_cast<std::int64_t>(count);
  atPosition_ = true;
  served_->given += count;
  return true;
}

int AheadReadFile::ReadFromFile(void* into, std::size_t count, std::size_t& got) {
  if (file_->fd < 0) {
    // Its reader let it go: opened afresh by the rules of every open.
    struct stat info {};
    const int code = OpenPlainFileForReading(AheadHostPath(*file_), file_->fd, info);
    if (code != kIoOk) {
      // Left at -1, so that the next read tries the open again.
      file_->fd = -1;
      return code;
    }
    if (info.st_dev != file_->device) {
      close(file_->fd);
      file_->fd = -1;
      return kIoAccessDenied;
    }
    // A fresh descriptor stands at 0.
    atPosition_ = position_ == 0;
  }
  if (!atPosition_ && lseek(file_->fd, static_cast<off_t>(position_), SEEK_SET) < 0) return kIoReadFault;
  const int code = ReadUpTo(file_->fd, into, count, got);
  // After a failed read the descriptor's place is unknown, so the next read seeks; position_ stays
  // for a retry.
  atPosition_ = code == kIoOk;
  if (code == kIoOk) position_ += static_cast<std::int64_t>(got);
  return code;
}

int CloseAheadFile(AheadFile& file) {
  file.bytes.reset();
  if (file.fd < 0) return kIoOk;
  const int result = close(file.fd);
  // Cleared even when close fails, so that AheadFile's destructor does not close the number again.
  file.fd = -1;
  return result == 0 ? kIoOk : kIoReadFault;
}

int AheadReadFile::Close() {
  if (!open_) return kIoOk;
  // Set first, so the destructor's Close after an explicit one does nothing.
  open_ = false;
  return CloseAheadFile(*file_);
}

}  // namespace parlivo
