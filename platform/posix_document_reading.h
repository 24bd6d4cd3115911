// A document of the drive opened as its text: the text kept in the cache
// when the document has not changed since, or else read by a reading
// program and then kept. Both are made at the first document, and ended
// with the chat.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "extract/document_protocol.h"
#include "platform/host.h"
#include "platform/posix_document_cache.h"
#include "platform/posix_document_readers.h"

namespace parlivo {

// How documents are read: by which program, how many at once and within
// which bounds, and where their texts are kept.
struct DocumentSetup {
  DocumentReaders::Limits readers{LocateDocumentReader()};
  std::string cacheFolder = DocumentCache::DefaultFolder();  // empty: nothing kept
  std::uint64_t cacheBytes = DocumentCache::kDefaultBytes;
};

class DocumentReading {
 public:
  explicit DocumentReading(DocumentSetup setup) : setup_(std::move(setup)) {}

  // The text of the document open as `fd`, whose status is `info` and whose
  // host path is `hostPath`, as an open file; closes `fd`. kIoInvalid for a
  // document that yields no text, kIoGivenUp when the wait gave up.
  int Open(int fd, const struct stat& info, const std::string& hostPath, document::Format format,
           const DocumentWait& wait, std::unique_ptr<ReadFile>& file);
  // Ends the reading programs and closes the cache: nothing is left running or open.
  void End();
  DocumentReaders::Counts ReaderTotals() const;

 private:
  const DocumentSetup setup_;
  std::unique_ptr<DocumentCache> cache_;
  std::unique_ptr<DocumentReaders> readers_;
};

}  // namespace parlivo
