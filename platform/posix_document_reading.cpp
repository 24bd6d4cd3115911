/*
 * Turns an open document into its plain text, from the cache when it is known there and otherwise
 * through a reader process, whose answer is then cached. Open serves a caller that waits and gets
 * the text as a ReadFile; ReadAhead does the same lookup and reading without a pump, so that a
 * later Open with the same path and file state can find the answer kept. Both share one cache,
 * made at first use under the mutex and held by shared pointer while in use, so End can drop it
 * during a reading.
 */
#include "platform/posix_document_reading.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace parlivo {
namespace {

// A document's text, served as the bytes of an open file.
class DocumentTextFile : public ReadFile {
 public:
  // Copies the text, so the caller's string may go once this returns.
  explicit DocumentTextFile(const std::string& text)
      : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(text.size() + 1)), size_(text.size()) {
    std::memcpy(bytes_.get(), text.data(), text.size());
  }
  int Size(std::int64_t& size) override {
    size = static_cast<std::int64_t>(size_);
    return kIoOk;
  }
  // An offset past the end is clamped: in a text of 300 bytes, a seek to 500 lands on 300, and the
  // next Read succeeds with 0 bytes.
  int Seek(std::int64_t offset) override {
    if (offset < 0) return kIoReadFault;
    position_ = static_cast<std::size_t>(std::min<std::int64_t>(offset, static_cast<std::int64_t>(size_)));
    return kIoOk;
  }
  // Fails once TakeFirstBytes has handed the block away; the end of the text is instead a success
  // with `got` 0.
  int Read(void* into, std::size_t count, std::size_t& got) override {
    got = bytes_ ? std::min(count, size_ - position_) : 0;
    if (got > 0) std::memcpy(into, bytes_.get() + position_, got);
    position_ += got;
    return bytes_ ? kIoOk : kIoReadFault;
  }
  int Close() override { return kIoOk; }
  // Hands over the whole block without a copy, only from position 0 and for exactly the text's
  // size. Any other request returns false and leaves the file as it was.
  bool TakeFirstBytes(std::size_t count, std::unique_ptr<std::uint8_t[]>& block) override {
    if (!bytes_ || position_ != 0 || count != size_) return false;
    block = std::move(bytes_);
    position_ = size_;
    return true;
  }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;  // with room for one byte more
  std::size_t size_;
  std::size_t position_ = 0;
};

bool GivesUpAfterPump(const ReadWait& wait) {
  if (wait.pump) wait.pump->Pump();
  return wait.GivesUp();
}

}  // namespace

// `givesUp` is asked under the lock that End takes to drop the cache, so a reading already given
// up by then makes no new one. Null comes back only in that case.
std::shared_ptr<DocumentCache> DocumentReading::Cache(const std::function<bool()>& givesUp, bool& made) {
  std::lock_guard lock(mutex_);
  made = false;
  if (givesUp && givesUp()) return nullptr;
  if (!cache_) {
    cache_ = std::make_shared<DocumentCache>(setup_.cacheFolder, setup_.cacheBytes);
    made = true;
  }
  return cache_;
}

// Only answers about the document itself are kept. kGivenUp and kNoReader say nothing of it, and
// keeping them would hide a readable text until the file changed.
DocumentReaders::Result DocumentReading::ReadAndKeep(DocumentCache& cache, const DocumentKey& key, int fd,
                                                     document::Format format, const ReadWait& wait,
                                                     DocumentReaders::For reading, std::string& text) {
  const DocumentReaders::Result result = readers_.Read(fd, format, wait, text, reading);
  if (result == DocumentReaders::Result::kText) cache.Keep(key, DocumentCache::Kept::kText, text);
  if (result == DocumentReaders::Result::kNoText) cache.Keep(key, DocumentCache::Kept::kNoText, {});
  return result;
}

// Takes over `fd` and closes it on each way out, unlike ReadAhead, which leaves it open.
int DocumentReading::Open(int fd, const struct stat& info, const std::string& hostPath,
                          document::Format format, const ReadWait& wait,
                          std::unique_ptr<ReadFile>& file) {
  file.reset();
  bool made = false;
  const std::shared_ptr<DocumentCache> cache = Cache(nullptr, made);
  // The first document of a chat opens the cache's database, which takes a
  // few milliseconds: the window is served before and after it.
  if (made && GivesUpAfterPump(wait)) {
    close(fd);
    return kIoGivenUp;
  }
  const DocumentKey key = KeyOfDocument(hostPath, info);
  std::string text;
  const DocumentCache::Kept kept = cache->Look(key, text);
  if (made && GivesUpAfterPump(wait)) {
    close(fd);
    return kIoGivenUp;
  }
  // kNoReader only stands in here for "nothing kept": the reading below replaces it.
  DocumentReaders::Result result = kept == DocumentCache::Kept::kText     ? DocumentReaders::Result::kText
                                   : kept == DocumentCache::Kept::kNoText ? DocumentReaders::Result::kNoText
                                                                          : DocumentReaders::Result::kNoReader;
  if (kept == DocumentCache::Kept::kNothing)
    result = ReadAndKeep(*cache, key, fd, format, wait, DocumentReaders::For::kWalk, text);
  close(fd);
  // Without a reader nothing is known of the document itself: this round passes it by.
  if (result == DocumentReaders::Result::kGivenUp) return kIoGivenUp;
  // kNoText and kNoReader look alike to the caller, but only the first was cached, so after the
  // second the next Open tries a reader again.
  if (result != DocumentReaders::Result::kText) return kIoInvalid;
  file = std::make_unique<DocumentTextFile>(text);
  return kIoOk;
}

DocumentReaders::Result DocumentReading::ReadAhead(int fd, const struct stat& info, const std::string& hostPath,
                                                   document::Format format, std::function<bool()> givesUp,
                                                   std::string& text) {
  text.clear();
  bool made = false;
  const std::shared_ptr<DocumentCache> cache = Cache(givesUp, made);
  if (!cache) return DocumentReaders::Result::kGivenUp;
  const DocumentKey key = KeyOfDocument(hostPath, info);
  switch (cache->Look(key, text)) {
    case DocumentCache::Kept::kText:
      return DocumentReaders::Result::kText;
    case DocumentCache::Kept::kNoText:
      return DocumentReaders::Result::kNoText;
    case DocumentCache::Kept::kNothing:
      break;
  }
  // `givesUp` is moved only here, after its last use by Cache.
  return ReadAndKeep(*cache, key, fd, format, ReadWait{nullptr, std::move(givesUp)},
                     DocumentReaders::For::kReadAhead, text);
}

void DocumentReading::End() {
  std::shared_ptr<DocumentCache> cache;
  {
    std::lock_guard lock(mutex_);
    cache.swap(cache_);
  }
  readers_.End();
  // Its database is closed here, or by the last reader still using it, and
  // opened again by the next document.
}

}  // namespace parlivo
