// Documents read ahead of the walk. A reader of the read-ahead opens a
// document by the rules of every open, as it opens any file ahead, and reads
// its text (DocumentReading::ReadAhead): from the cache, without starting a
// reading program, or else from a reading program, waiting without a pump
// and letting go once its step is dropped. The test runs on that text. The
// document stays open, so that when the walk comes to it the main thread can
// look at it as carefully as at a file that may answer: the drive still there,
// its folder's names unchanged, and the document itself the one read, of the
// same size and change time, that time older than the read by the file
// system's step (StandsAsSeen), the very things its text is kept under in the
// cache. Then the text read ahead serves, as the file's bytes; otherwise the
// walk opens the document as any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/host.h"
#include "platform/posix_ahead_file.h"
#include "platform/posix_ahead_step.h"
#include "platform/posix_document_reading.h"

namespace parlivo {

// Opens and reads one document as a reader does, in its folder as `held`
// in the process's table of descriptors: the document
// stays open, for the walk to look at again. Fills in what it found.
void ReadDocumentAhead(AheadFile& file, DocumentReading& documents, std::function<bool()> givesUp,
                       ReaderFolder& held);

// Whether the document read ahead still stands as it was read, looked at
// now (through its descriptor, or its path once its reader closed it); the
// drive and its folder are the caller's to look at.
bool DocumentStandsAsRead(const AheadFile& file);

// A document's text read ahead, handed out as an open file of those bytes.
class AheadDocumentFile : public ReadFile {
 public:
  AheadDocumentFile(std::shared_ptr<AheadFile> file, std::shared_ptr<AheadServed> served);
  ~AheadDocumentFile() override { Close(); }
  AheadDocumentFile(const AheadDocumentFile&) = delete;
  AheadDocumentFile& operator=(const AheadDocumentFile&) = delete;

  int Size(std::int64_t& size) override;
  int Seek(std::int64_t offset) override;
  int Read(void* into, std::size_t count, std::size_t& got) override;
  int Close() override;
  bool TakeFirstBytes(std::size_t count, std::unique_ptr<std::uint8_t[]>& block) override;

 private:
  std::shared_ptr<AheadFile> file_;
  std::shared_ptr<AheadServed> served_;
  std::size_t position_ = 0;
  bool open_ = true;
};

}  // namespace parlivo
