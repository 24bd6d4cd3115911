/*
 * Checks the descriptor's type and size before mapping it, so that each refusal leaves its own
 * status and an empty view.
 */
#include "extract/document_bytes.h"

#include <sys/mman.h>
#include <sys/stat.h>

namespace parlivo::extract {

DocumentBytes::DocumentBytes(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return;
  if (!S_ISREG(status.st_mode)) {
    status_ = Status::kNotAFile;
    return;
  }
  if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > kMaxDocumentBytes) {
    status_ = Status::kTooLarge;
    return;
  }
  size_ = static_cast<std::size_t>(status.st_size);
  // mmap refuses a length of zero, so an empty document counts as mapped with no mapping behind
  // it.
  if (size_ == 0) {
    status_ = Status::kMapped;
    return;
  }
  void* data = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  if (data == MAP_FAILED) {
    size_ = 0;
    return;
  }
  data_ = data;
  status_ = Status::kMapped;
}

DocumentBytes::~DocumentBytes() {
  if (data_ != nullptr) munmap(data_, size_);
}

}  // namespace parlivo::extract
