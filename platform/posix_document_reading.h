// A document of the drive opened as its text: the text kept in the cache
// when the document has not changed since, or else read by a reading
// program and then kept. The walk opens documents so, waiting with its pump;
// the read-ahead's readers read them so ahead of it, waiting without one.
// The cache and the reading programs are made at the first document, and
// ended with the chat.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

// Safe to use from any thread: the walk's main thread and the read-ahead's
// readers share it, each reading with a reader of its own.
class DocumentReading {
 public:
  explicit DocumentReading(DocumentSetup setup) : setup_(std::move(setup)), readers_(setup_.readers) {}

  // The text of the document open as `fd`, whose status is `info` and whose
  // host path is `hostPath`, as an open file; closes `fd`. kIoInvalid for a
  // document that yields no text, kIoGivenUp when the wait gave up.
  int Open(int fd, const struct stat& info, const std::string& hostPath, document::Format format,
           const ReadWait& wait, std::unique_ptr<ReadFile>& file);
  // For a reader of the read-ahead: the text of the document open as `fd`
  // (which stays open) into `text`, kept or read by a reading program,
  // waiting without a pump and giving up once `givesUp` says so or the
  // documents end. kNoReader: nothing is known of it, the walk reads it.
  DocumentReaders::Result ReadAhead(int fd, const struct stat& info, const std::string& hostPath,
                                    document::Format format, std::function<bool()> givesUp,
                                    std::string& text);
  // Ends the reading programs and closes the cache: nothing is left running
  // or open, but what a reader's call under way holds until it returns.
  void End();
  DocumentReaders::Counts ReaderTotals() const { return readers_.Totals(); }
  // How many documents the read-ahead may have read at once.
  int ReadersAtOnce() const { return setup_.readers.program.empty() ? 0 : setup_.readers.readers; }

 private:
  // The cache of this chat, made when missing; null when `givesUp` says so,
  // asked with the lock held, so that a reader whose step was dropped before
  // the documents ended opens no database after their end.
  std::shared_ptr<DocumentCache> Cache(const std::function<bool()>& givesUp, bool& made);
  // The text as a reading program reads it, then kept.
  DocumentReaders::Result ReadAndKeep(DocumentCache& cache, const DocumentKey& key, int fd,
                                      document::Format format, const ReadWait& wait,
                                      DocumentReaders::For reading, std::string& text);

  const DocumentSetup setup_;
  mutable std::mutex mutex_;
  std::shared_ptr<DocumentCache> cache_;
  DocumentReaders readers_;
};

}  // namespace parlivo
