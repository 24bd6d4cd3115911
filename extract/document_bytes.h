// A document's bytes, mapped read-only from the descriptor the drive layer
// handed over: the reader never opens a path of the drive, and a file is
// only ever read as far as its format's library asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace parlivo::extract {

// The largest document mapped: beyond it (a 10 GB sparse file) the document
// is refused unread, as too large.
inline constexpr std::uint64_t kMaxDocumentBytes = 256ull << 20;

class DocumentBytes {
 public:
  enum class Status { kMapped, kNotAFile, kTooLarge, kFailed };

  // Maps `fd` (a plain file of at most kMaxDocumentBytes); the descriptor
  // itself stays the caller's.
  explicit DocumentBytes(int fd);
  ~DocumentBytes();
  DocumentBytes(const DocumentBytes&) = delete;
  DocumentBytes& operator=(const DocumentBytes&) = delete;

  Status status() const { return status_; }
  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  Status status_ = Status::kFailed;
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace parlivo::extract
