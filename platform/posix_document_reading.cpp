#include "platform/posix_document_reading.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace parlivo {
namespace {

// A document's text, served as the bytes of an open file.
class DocumentTextFile : public ReadFile {
 public:
  explicit DocumentTextFile(const std::string& text)
      : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(text.size() + 1)), size_(text.size()) {
    std::memcpy(bytes_.get(), text.data(), text.size());
  }
  int Size(std::int64_t& size) override {
    size = static_cast<std::int64_t>(size_);
    return kIoOk;
  }
  int Seek(std::int64_t offset) override {
    if (offset < 0) return kIoReadFault;
    position_ = static_cast<std::size_t>(std::min<std::int64_t>(offset, static_cast<std::int64_t>(size_)));
    return kIoOk;
  }
  int Read(void* into, std::size_t count, std::size_t& got) override {
    got = bytes_ ? std::min(count, size_ - position_) : 0;
    if (got > 0) std::memcpy(into, bytes_.get() + position_, got);
    position_ += got;
    return bytes_ ? kIoOk : kIoReadFault;
  }
  int Close() override { return kIoOk; }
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

bool GivesUpAfterPump(const DocumentWait& wait) {
  if (wait.pump) wait.pump->Pump();
  return wait.GivesUp();
}

}  // namespace

int DocumentReading::Open(int fd, const struct stat& info, const std::string& hostPath,
                          document::Format format, const DocumentWait& wait,
                          std::unique_ptr<ReadFile>& file) {
  file.reset();
  // The first document of a chat opens the cache's database, which takes a
  // few milliseconds: the window is served before and after it.
  const bool firstOfChat = !cache_;
  if (firstOfChat) {
    cache_ = std::make_unique<DocumentCache>(setup_.cacheFolder, setup_.cacheBytes);
    if (GivesUpAfterPump(wait)) {
      close(fd);
      return kIoGivenUp;
    }
  }
  const DocumentKey key = KeyOfDocument(hostPath, info);
  std::string text;
  DocumentCache::Kept kept = cache_->Look(key, text);
  if (firstOfChat && GivesUpAfterPump(wait)) {
    close(fd);
    return kIoGivenUp;
  }
  if (kept == DocumentCache::Kept::kNothing) {
    if (!readers_) readers_ = std::make_unique<DocumentReaders>(setup_.readers);
    switch (readers_->Read(fd, format, wait, text)) {
      case DocumentReaders::Result::kText:
        kept = DocumentCache::Kept::kText;
        cache_->Keep(key, kept, text);
        break;
      case DocumentReaders::Result::kNoText:
        cache_->Keep(key, DocumentCache::Kept::kNoText, {});
        break;
      case DocumentReaders::Result::kGivenUp:
        close(fd);
        return kIoGivenUp;
      case DocumentReaders::Result::kNoReader:
        break;  // nothing is known of the document itself
    }
  }
  close(fd);
  if (kept != DocumentCache::Kept::kText) return kIoInvalid;
  file = std::make_unique<DocumentTextFile>(text);
  return kIoOk;
}

void DocumentReading::End() {
  if (readers_) readers_->EndIdle();
  cache_.reset();  // its database is opened again by the next document
}

DocumentReaders::Counts DocumentReading::ReaderTotals() const {
  return readers_ ? readers_->Totals() : DocumentReaders::Counts{};
}

}  // namespace parlivo
