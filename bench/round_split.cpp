/*
 * Stands between a round and the real drive, passing the calls on and adding up the ticks spent in
 * listing and reading. With `split` on, listings, opens and read-aheads run inside a Stretch, and
 * opened files come back wrapped in TimedFile, so that later reads land in the same `reading` sum;
 * with it off only the counts are kept. ThreadCpu adds the system's own account of the calling
 * thread.
 */
#include "bench/round_split.h"

#include <sys/resource.h>

namespace parlivo::bench {
namespace {

// A file whose every call counts as reading.
class TimedFile : public ReadFile {
 public:
  // Keeps a reference to the drive's sum, so the file must not outlive the TimingDrive that opened
  // it.
  TimedFile(std::unique_ptr<ReadFile> file, Ticks& reading) : file_(std::move(file)), reading_(reading) {}
  int Size(std::int64_t& size) override {
    // The stretch ends in its destructor, after the returned value is computed, so the whole inner
    // call is counted.
    Ticks::Stretch timed(reading_);
    return file_->Size(size);
  }
  int Seek(std::int64_t offset) override {
    Ticks::Stretch timed(reading_);
    return file_->Seek(offset);
  }
  int Read(void* into, std::size_t count, std::size_t& got) override {
    Ticks::Stretch timed(reading_);
    return file_->Read(into, count, got);
  }
  int Close() override {
    Ticks::Stretch timed(reading_);
    return file_->Close();
  }
  bool TakeFirstBytes(std::size_t count, std::unique_ptr<std::uint8_t[]>& block) override {
    Ticks::Stretch timed(reading_);
    return file_->TakeFirstBytes(count, block);
  }

 private:
  std::unique_ptr<ReadFile> file_;
  Ticks& reading_;
};

double Milliseconds(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

}  // namespace

int TimingDrive::FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec, EventPump* pump) {
  if (!split) return drive_.FindFirst(pattern, mask, rec, pump);
  Ticks::Stretch timed(listing);
  return drive_.FindFirst(pattern, mask, rec, pump);
}

int TimingDrive::FindNext(SearchRec& rec) {
  if (!split) return drive_.FindNext(rec);
  Ticks::Stretch timed(listing);
  return drive_.FindNext(rec);
}

int TimingDrive::OpenWithWait(std::string_view path, std::unique_ptr<ReadFile>& file, const ReadWait& wait) {
  // Counted before the outcome is known, so a failed open counts too.
  ++opened;
  if (!split) return drive_.OpenWithWait(path, file, wait);
  Ticks::Stretch timed(reading);
  std::unique_ptr<ReadFile> inner;
  const int code = drive_.OpenWithWait(path, inner, wait);
  // The caller's pointer is emptied first, so that an open that gave no file leaves null rather
  // than an earlier file.
  file.reset();
  if (inner) file = std::make_unique<TimedFile>(std::move(inner), reading);
  return code;
}

int TimingDrive::OpenDocument(std::string_view path, std::unique_ptr<ReadFile>& file, const ReadWait& wait) {
  ++documents;
  if (!split) {
    const int code = drive_.OpenDocument(path, file, wait);
    if (code == kIoOk) ++documentTexts;
    return code;
  }
  Ticks::Stretch timed(reading);
  std::unique_ptr<ReadFile> inner;
  const int code = drive_.OpenDocument(path, inner, wait);
  file.reset();
  if (inner) file = std::make_unique<TimedFile>(std::move(inner), reading);
  // Counted only on success, so `documents` less `documentTexts` is the number of opens that gave
  // no text.
  if (code == kIoOk) ++documentTexts;
  return code;
}

void TimingDrive::ReadAhead(std::string_view folder, const std::vector<std::string_view>& names,
                            std::size_t firstBytes, std::shared_ptr<const AheadTest> test) {
  if (!split) return drive_.ReadAhead(folder, names, firstBytes, std::move(test));
  Ticks::Stretch timed(reading);
  drive_.ReadAhead(folder, names, firstBytes, std::move(test));
}

void TimingDrive::EndReadAhead() {
  if (!split) return drive_.EndReadAhead();
  Ticks::Stretch timed(reading);
  drive_.EndReadAhead();
}

const AheadTest* TimingDrive::FindingOfLastOpen(std::string_view path, std::size_t length,
                                                AheadFinding& finding) {
  return drive_.FindingOfLastOpen(path, length, finding);
}

ThreadCpu ThreadCpu::Now() {
  rusage usage{};
  // RUSAGE_THREAD leaves out the other threads. The times run from the thread's start, so a
  // round's share is the difference of two calls.
  getrusage(RUSAGE_THREAD, &usage);
  return {Milliseconds(usage.ru_stime), Milliseconds(usage.ru_utime)};
}

}  // namespace parlivo::bench
