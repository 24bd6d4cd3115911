#include "platform/posix_ahead_document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/posix_ahead_times.h"
#include "platform/posix_read.h"

namespace parlivo {
namespace {

void LetGo(AheadFile& file, int code) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  file.code = code;
  file.bytes.reset();
  file.length = 0;
}

}  // namespace

void ReadDocumentAhead(AheadFile& file, DocumentReading& documents, std::function<bool()> givesUp,
                       ReaderFolder& held) {
  file.readFrom = CoarseRealTime();
  const int folder = file.folder->OpenIn(held);
  if (folder < 0) {
    file.code = kIoGivenUp;  // not the folder listed: the walk opens it itself
    return;
  }
  file.code = OpenPlainFileAt(folder, file.hostName.c_str(), file.fd, file.info);
  if (file.code != kIoOk) {
    file.fd = -1;
    return;
  }
  // Never read off the drive, through a link either.
  if (file.info.st_dev != file.device) return LetGo(file, kIoAccessDenied);
  std::string text;
  switch (documents.ReadAhead(file.fd, file.info, AheadHostPath(file), *file.document, std::move(givesUp), text)) {
    case DocumentReaders::Result::kText:
      break;
    case DocumentReaders::Result::kNoText:
      file.noText = true;
      break;
    case DocumentReaders::Result::kGivenUp:
    case DocumentReaders::Result::kNoReader:
      return LetGo(file, kIoGivenUp);  // nothing is known of it: the walk opens it itself
  }
  // The queue may have given it a block of firstBytes + 1 bytes to hold the text.
  file.length = text.size();
  if (!file.bytes || file.length > file.firstBytes) file.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(file.length + 1);
  std::memcpy(file.bytes.get(), text.data(), text.size());
  if (file.test && !file.noText) {
    file.finding = file.test->Run(file.name, text);
    file.tested = true;
  }
  file.readAt = AheadNow();
  // One the test passed over serves by its text alone: its reader closes it
  // here, off the main thread, and a later look at it goes by its path.
  if (file.tested && file.finding.passOver) {
    close(file.fd);
    file.fd = -1;
  }
}

bool DocumentStandsAsRead(const AheadFile& file) {
  struct stat now {};
  const bool looked = file.fd >= 0 ? fstat(file.fd, &now) == 0 : stat(AheadHostPath(file).c_str(), &now) == 0;
  return looked && StandsAsSeen(now, file.info, file.readFrom, file.folder->TimesMargin());
}

AheadDocumentFile::AheadDocumentFile(std::shared_ptr<AheadFile> file, std::shared_ptr<AheadServed> served)
    : file_(std::move(file)), served_(std::move(served)) {}

int AheadDocumentFile::Size(std::int64_t& size) {
  if (!open_) return kIoReadFault;
  size = static_cast<std::int64_t>(file_->length);
  return kIoOk;
}

int AheadDocumentFile::Seek(std::int64_t offset) {
  if (!open_ || offset < 0) return kIoReadFault;
  position_ = std::min(static_cast<std::size_t>(offset), file_->length);
  return kIoOk;
}

int AheadDocumentFile::Read(void* into, std::size_t count, std::size_t& got) {
  got = 0;
  if (!open_ || !file_->bytes) return kIoReadFault;
  got = std::min(count, file_->length - position_);
  std::memcpy(into, file_->bytes.get() + position_, got);
  position_ += got;
  served_->given += got;
  return kIoOk;
}

bool AheadDocumentFile::TakeFirstBytes(std::size_t count, std::unique_ptr<std::uint8_t[]>& block) {
  if (!open_ || !file_->bytes || position_ != 0 || count != file_->length) return false;
  block = std::move(file_->bytes);
  position_ = count;
  served_->given += count;
  return true;
}

int AheadDocumentFile::Close() {
  if (!open_) return kIoOk;
  open_ = false;
  return CloseAheadFile(*file_);
}

}  // namespace parlivo
