// Listing a folder of the drive and opening its files right after, as the
// file loop does: the names seen by the listing spare the look-ups.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix_drive_files.h"

namespace {

namespace fs = std::filesystem;

struct BenchDrive {
  BenchDrive() {
    // mkdtemp writes the final name over the X's, so the template must be a writable array and not
    // a literal.
    char folder[] = "/tmp/parlivo-bench-drive-XXXXXX";
    root = mkdtemp(folder);
    fs::create_directories(root / "Letters");
    // The names on disk are in mixed case while both benchmarks ask in lower case, so every path
    // has to be matched without regard to case.
    for (int i = 0; i < 1000; ++i)
      std::ofstream(root / "Letters" / ("Note" + std::to_string(i) + ".TXT")) << "a line of text\r\n";
  }
  ~BenchDrive() { fs::remove_all(root); }
  fs::path root;
};

void BM_ListFolderOf1000Files(benchmark::State& state) {
  BenchDrive fixture;
  parlivo::PosixDriveFiles drive({{'c', fixture.root.string()}});
  for (auto _ : state) {
    parlivo::SearchRec rec;
    int count = 0;
    for (int r = drive.FindFirst("c:\\letters\\*.*", 0xED, rec, nullptr); r == 0; r = drive.FindNext(rec))
      ++count;
    benchmark::DoNotOptimize(count);
  }
  state.counters["entries"] = 1000;
}
BENCHMARK(BM_ListFolderOf1000Files)->Unit(benchmark::kMicrosecond);

void BM_OpenLowerCasedPathAfterListing(benchmark::State& state) {
  BenchDrive fixture;
  parlivo::PosixDriveFiles drive({{'c', fixture.root.string()}});
  parlivo::SearchRec rec;
  // Runs once before the timed loop, so the listing's cost stays out of the figure.
  drive.FindFirst("c:\\letters\\*.*", 0xED, rec, nullptr);
  int i = 0;
  for (auto _ : state) {
    std::unique_ptr<parlivo::ReadFile> file;
    // The counter wraps: iteration 1000 asks for note0.txt again. Building this path and
    // destroying the file object are timed too.
    const std::string path = "c:\\letters\\note" + std::to_string(i++ % 1000) + ".txt";
    benchmark::DoNotOptimize(drive.OpenForReading(path, file));
  }
}
BENCHMARK(BM_OpenLowerCasedPathAfterListing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
