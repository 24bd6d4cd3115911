// Where the main thread's time in a round goes: in the drive's listings, in
// opening and reading files, in the pump, and the rest, the loop's own work
// on names and texts (testing); and, from the system's accounting of the
// thread, how much of it ran in the kernel. Timed by the processor's
// time-stamp counter, which weighs little on what it times.
#pragma once

#include <x86intrin.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace parlivo::bench {

// Ticks of the time-stamp counter, summed over the stretches timed.
struct Ticks {
  std::uint64_t total = 0;
  struct Stretch {
    explicit Stretch(Ticks& into) : into_(into), start_(__rdtsc()) {}
    ~Stretch() { into_.total += __rdtsc() - start_; }
    Ticks& into_;
    std::uint64_t start_;
  };
};

// The real drive layer, counting the files opened (so that the figures can
// show that the round read every text file and document) and timing its
// listings and its opens and reads, a document's wait among them.
class TimingDrive : public DriveFiles {
 public:
  explicit TimingDrive(DriveFiles& drive) : drive_(drive) {}
  std::vector<Drive> Drives() override { return drive_.Drives(); }
  int FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec, EventPump* pump) override;
  int FindNext(SearchRec& rec) override;
  int OpenForReading(std::string_view path, std::unique_ptr<ReadFile>& file) override {
    return OpenWithWait(path, file, ReadWait{});
  }
  int OpenWithWait(std::string_view path, std::unique_ptr<ReadFile>& file, const ReadWait& wait) override;
  int OpenDocument(std::string_view path, std::unique_ptr<ReadFile>& file, const ReadWait& wait) override;
  void EndDocuments() override { drive_.EndDocuments(); }
  void GiveUpListingsWhen(std::function<bool()> givesUp) override {
    drive_.GiveUpListingsWhen(std::move(givesUp));
  }
  bool KnowsWhatFollows(std::string_view folder) override { return drive_.KnowsWhatFollows(folder); }
  void ReadAhead(std::string_view folder, const std::vector<std::string_view>& names, std::size_t firstBytes,
                 std::shared_ptr<const AheadTest> test) override;
  void EndReadAhead() override;
  void GiveBackFirstBytes(std::unique_ptr<std::uint8_t[]> block) override {
    drive_.GiveBackFirstBytes(std::move(block));
  }
  const AheadTest* FindingOfLastOpen(std::string_view path, std::size_t length,
                                     AheadFinding& finding) override;

  void Reset() {
    opened = documents = documentTexts = 0;
    listing = reading = Ticks{};
  }
  // Whether the listings and reads are timed; without, every call goes
  // straight through (files are only counted), so that a round costs what it
  // costs the user: the timing of each call and a wrapper for each file took
  // some 5 % of a round over 20,000 files.
  bool split = true;
  long opened = 0;
  // Documents opened as their texts, and of those the ones that gave a text.
  long documents = 0, documentTexts = 0;
  Ticks listing, reading;

 private:
  DriveFiles& drive_;
};

// The processor time of the calling thread so far, in the kernel and outside it.
struct ThreadCpu {
  double kernelMs = 0, userMs = 0;
  static ThreadCpu Now();
};

}  // namespace parlivo::bench
