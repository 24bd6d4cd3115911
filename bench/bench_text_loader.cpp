// The text loader runs for every candidate file of a search round, so its cost
// per file bounds how many files a round can take up per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "search/text_loader.h"

namespace parlivo {
namespace {

// One file held in memory, so that only the loader's own work is measured.
class OneFileDrive : public DriveFiles {
 public:
  explicit OneFileDrive(std::string bytes) : bytes_(std::move(bytes)) {}
  std::vector<Drive> Drives() override { return {}; }
  int FindFirst(std::string_view, std::uint8_t, SearchRec&, EventPump*) override { return kIoNoMoreFiles; }
  int FindNext(SearchRec&) override { return kIoNoMoreFiles; }
  int OpenForReading(std::string_view, std::unique_ptr<ReadFile>& file) override {
    file = std::make_unique<File>(bytes_);
    return kIoOk;
  }

 private:
  class File : public ReadFile {
   public:
    explicit File(const std::string& bytes) : bytes_(bytes) {}
    int Size(std::int64_t& size) override {
      size = static_cast<std::int64_t>(bytes_.size());
      return kIoOk;
    }
    int Seek(std::int64_t offset) override {
      at_ = static_cast<std::size_t>(offset);
      return kIoOk;
    }
    int Read(void* into, std::size_t count, std::size_t& got) override {
      got = std::min(count, bytes_.size() - std::min(at_, bytes_.size()));
      std::memcpy(into, bytes_.data() + at_, got);
      at_ += got;
      return kIoOk;
    }
    int Close() override { return kIoOk; }

   private:
    const std::string& bytes_;
    std::size_t at_ = 0;
  };
  std::string bytes_;
};

std::string Prose(std::size_t size, const char* lineEnd) {
  std::mt19937 random(3);
  std::string text;
  std::size_t column = 0;
  while (text.size() < size) {
    const std::size_t word = 2 + random() % 8;
    text.append(word, static_cast<char>('a' + random() % 26));
    column += word + 1;
    if (column > 70) {
      text += lineEnd;
      column = 0;
    } else {
      text += ' ';
    }
  }
  text.resize(size);
  return text;
}

std::string Binary(std::size_t size) {
  std::mt19937 random(5);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

void LoadFile(benchmark::State& run, const std::string& bytes) {
  OneFileDrive drive(bytes);
  ChatState state;
  state.host.drives = &drive;
  state.CurrentFile = "C:\\BENCH.TXT";
  for (auto _ : run) {
    benchmark::DoNotOptimize(LoadSection(state, 1));
    state.TextBuffer.reset();
  }
  run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations()) * 30000);
}

// LF ends: every byte is cleaned and copied.
void BM_LoadSectionLfText(benchmark::State& run) { LoadFile(run, Prose(40000, "\n")); }
// CR LF ends and short lines: the cleaning stops after 3000 bytes.
void BM_LoadSectionCrLfText(benchmark::State& run) { LoadFile(run, Prose(40000, "\r\n")); }
// Random bytes: the most branches taken.
void BM_LoadSectionBinary(benchmark::State& run) { LoadFile(run, Binary(40000)); }

BENCHMARK(BM_LoadSectionLfText);
BENCHMARK(BM_LoadSectionCrLfText);
BENCHMARK(BM_LoadSectionBinary);

}  // namespace
}  // namespace parlivo

BENCHMARK_MAIN();
