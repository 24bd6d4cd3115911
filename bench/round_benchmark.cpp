// How fast, responsive and lean one search round is. The round is the
// program's own: the walker and file scanner over the POSIX drive layer, the
// text loader, the workspace model and the Qt event pump under a QApplication
// on the offscreen platform, with a query that no file answers, so that every
// text file is read and tested. Beside each round, on the same tree and with
// the page cache just as warm, grep looks for the same word in the same files,
// and the floor (walk_read_floor) only walks the tree and reads them.
//
//   round_benchmark [--sizes 2000,20000] [--large] [--runs 5] [--seed 1] [--tree DIR]
//
// makes one tree per size in a temporary folder (--large adds one of 200,000
// text files, which takes a while; trees of 20,000 text files and more hold a
// camera folder of 20,000 pictures) and measures each in a fresh process of
// its own (so that peak memory is the round's alone), then prints the table
// and the targets. --tree measures the folder DIR as it stands instead.
//
//   round_benchmark --make-tree EMPTY_FOLDER TEXT_FILES SEED
//
// only writes a tree, for measurements made elsewhere.
#include <unistd.h>
#include <x86intrin.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/query_engine.h"
#include "bench/child_process.h"
#include "bench/drive_generator.h"
#include "bench/round_report.h"
#include "bench/round_today.h"
#include "platform/clock_random.h"
#include "platform/posix_drive_files.h"
#include "platform/qt_event_pump.h"
#include "platform/qt_fonts.h"
#include "search/walker.h"
#include "shell/chat_state.h"

namespace parlivo::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Trees of this many text files or more hold a folder of kLargeFolder entries.
constexpr long kLargeFolderFrom = 20000;
constexpr long kLargeFolder = 20000;

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The real pump, with the longest stretch the program spent between two pumps
// (from the end of one to the start of the next), counting the start and end
// of the round as pumps. A second figure counts only the pumps in which the
// window system was really asked for its events. The stretches are timed by
// the processor's time-stamp counter, which costs a third of the system
// clock, so that the measurement weighs little on the round it measures; the
// counter's rate is taken from the system clock over the whole round.
class MeasuringPump : public EventPump {
 public:
  explicit MeasuringPump(QtEventPump& pump) : pump_(pump) {}
  void BeginRound() {
    roundStart_ = Clock::now();
    lastEnd_ = lastRealEnd_ = startTicks_ = __rdtsc();
    largestGap_ = largestRealGap_ = 0;
    pumps_ = 0;
    realPumpsAtStart_ = pump_.RealPumps();
  }
  void EndRound() {
    Note(__rdtsc(), true);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - roundStart_).count();
    const double ticks = static_cast<double>(__rdtsc() - startTicks_);
    msPerTick_ = ticks > 0 ? ns / ticks / 1e6 : 0;
  }
  void Pump() override {
    const long realBefore = pump_.RealPumps();
    const std::uint64_t start = __rdtsc();
    pump_.Pump();
    const bool real = pump_.RealPumps() != realBefore;
    Note(start, real);
    ++pumps_;
    const std::uint64_t end = __rdtsc();
    lastEnd_ = end;
    if (real) lastRealEnd_ = end;
  }
  void WaitForEvents() override { pump_.WaitForEvents(); }

  double LargestGapMs() const { return static_cast<double>(largestGap_) * msPerTick_; }
  double LargestRealGapMs() const { return static_cast<double>(largestRealGap_) * msPerTick_; }
  long Pumps() const { return pumps_; }
  long RealPumps() const { return pump_.RealPumps() - realPumpsAtStart_; }

 private:
  void Note(std::uint64_t start, bool real) {
    largestGap_ = std::max(largestGap_, start - lastEnd_);
    if (real) largestRealGap_ = std::max(largestRealGap_, start - lastRealEnd_);
  }

  QtEventPump& pump_;
  Clock::time_point roundStart_;
  std::uint64_t startTicks_ = 0, lastEnd_ = 0, lastRealEnd_ = 0;
  std::uint64_t largestGap_ = 0, largestRealGap_ = 0;
  double msPerTick_ = 0;
  long pumps_ = 0;
  long realPumpsAtStart_ = 0;
};

// The real drive layer, with a count of the files opened, so that the figures
// can show that the round read every text file.
class CountingDrive : public DriveFiles {
 public:
  explicit CountingDrive(DriveFiles& drive) : drive_(drive) {}
  std::vector<Drive> Drives() override { return drive_.Drives(); }
  int FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec, EventPump* pump) override {
    return drive_.FindFirst(pattern, mask, rec, pump);
  }
  int FindNext(SearchRec& rec) override { return drive_.FindNext(rec); }
  int OpenForReading(std::string_view path, std::unique_ptr<ReadFile>& file) override {
    ++opened;
    return drive_.OpenForReading(path, file);
  }
  long opened = 0;

 private:
  DriveFiles& drive_;
};

class NoPictures : public PictureLoader {
 public:
  bool LoadPicture(std::string_view) override { return false; }
};

long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
      return std::atol(line.c_str() + n + 1);
  return -1;
}

// The floor's time for one walk of the tree, and the files it read.
bool RunFloor(const std::string& tree, double& ms, long& files) {
  std::string output;
  if (!RunForOutput(OwnFolder() + "/walk_read_floor", {tree, "1"}, output)) return false;
  const Figures figures = ParseFigures(output);
  if (!figures.count("floor_ms")) return false;
  ms = figures.at("floor_ms");
  files = static_cast<long>(figures.at("files"));
  return true;
}

// One tree, in this process: grep, the floor and the round, each once to warm
// up and then `runs` times in turn. `textFiles` is how many the round must
// read, or -1 for a tree whose count is not known. Prints one line of
// name=value pairs.
int MeasureTree(int argc, char** argv, const std::string& tree, long textFiles, int runs) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  auto chat = std::make_unique<ChatState>();
  ChatState& state = *chat;
  StartQueryEngine(state);
  AllocateBlocks(state);
  PosixDriveFiles posixDrive({{'c', tree}});
  CountingDrive drive(posixDrive);
  QtEventPump qtPump;
  MeasuringPump pump(qtPump);
  ClockRandom random;
  NoPictures pictures;
  state.host.drives = &drive;
  state.host.pump = &pump;
  state.host.random = &random;
  state.host.pictures = &pictures;
  // The hidden text controls lay out their lines in the window font, as in the program.
  const CharWidths widths = WidthsOf(ProgramFont("System", 13, false));
  state.Form1.workspace.SetWidths(widths);
  state.Form1.Memo2.SetWidths(widths);
  state.Form1.DriveComboBox1.SetDrive('c');
  state.Form1.Label3.SetVisible(false);  // no answer on display, as in a round that finds none
  UseTextRuleOfMeasurement(state);
  SetUpQuery(state, Text255(kAbsentWord));
  if (state.QueryStatus != kQueryAccepted) {
    std::fprintf(stderr, "the query was refused\n");
    return 1;
  }
  const long peakBeforeRounds = StatusKilobytes("VmHWM");

  struct Round {
    double ms, gapMs, realGapMs;
    long opened, pumps, realPumps;
  };
  auto runRound = [&] {
    state.Exploring = true;
    state.RandomStartDone = true;  // every round reads every file, from the first
    state.AreasOnly = false;
    state.AnswerCount = 0;
    state.FilesTried = 0;
    state.NoAnswerYet = true;
    state.Form1.ListBox1.Clear();
    drive.opened = 0;
    pump.BeginRound();
    const Clock::time_point start = Clock::now();
    SearchRound(state);
    const Clock::time_point end = Clock::now();
    pump.EndRound();
    return Round{MillisecondsBetween(start, end),
                 pump.LargestGapMs(),
                 pump.LargestRealGapMs(),
                 drive.opened,
                 pump.Pumps(),
                 pump.RealPumps()};
  };
  const std::vector<std::string> grep = {
      "grep", "-rlwi", kAbsentWord, "--include=*.txt", "--include=*.TXT", "--include=*.doc", tree};
  const std::vector<std::string> grepEnvironment = {"LC_ALL=C", "PATH=" + std::string(std::getenv("PATH"))};
  auto runGrep = [&](int& status) {
    const Clock::time_point start = Clock::now();
    status = RunQuietly(grep, grepEnvironment);
    return MillisecondsBetween(start, Clock::now());
  };

  int grepStatus = 0;
  runGrep(grepStatus);  // warm-up: each reads every file once
  double floorRun = 0;
  long floorFiles = 0;
  if (!RunFloor(tree, floorRun, floorFiles)) {
    std::fprintf(stderr, "the floor did not run\n");
    return 1;
  }
  const Round warmUp = runRound();
  std::vector<double> roundMs, grepMs, floorMs;
  double largestGap = warmUp.gapMs, largestRealGap = warmUp.realGapMs;
  Round last = warmUp;
  for (int r = 0; r < runs; ++r) {
    grepMs.push_back(runGrep(grepStatus));
    if (grepStatus != 1 && textFiles >= 0) {  // 1: no file holds the word, as it should be
      std::fprintf(stderr, "grep ended with %d\n", grepStatus);
      return 1;
    }
    if (!RunFloor(tree, floorRun, floorFiles)) return 1;
    floorMs.push_back(floorRun);
    last = runRound();
    roundMs.push_back(last.ms);
    largestGap = std::max(largestGap, last.gapMs);
    largestRealGap = std::max(largestRealGap, last.realGapMs);
    if (textFiles >= 0 && (last.opened != textFiles || floorFiles != textFiles)) {
      std::fprintf(stderr, "the round read %ld and the floor %ld of %ld text files\n", last.opened,
                   floorFiles, textFiles);
      return 1;
    }
  }
  std::printf(
      "files=%ld opened=%ld round_ms=%.2f round_min_ms=%.2f round_max_ms=%.2f grep_ms=%.2f "
      "grep_min_ms=%.2f grep_max_ms=%.2f floor_ms=%.2f floor_min_ms=%.2f floor_max_ms=%.2f floor_files=%ld "
      "gap_ms=%.3f real_gap_ms=%.3f pumps=%ld real_pumps=%ld hwm_kb=%ld hwm_before_kb=%ld answers=%u\n",
      textFiles, last.opened, Median(roundMs), *std::min_element(roundMs.begin(), roundMs.end()),
      *std::max_element(roundMs.begin(), roundMs.end()), Median(grepMs),
      *std::min_element(grepMs.begin(), grepMs.end()), *std::max_element(grepMs.begin(), grepMs.end()),
      Median(floorMs), *std::min_element(floorMs.begin(), floorMs.end()),
      *std::max_element(floorMs.begin(), floorMs.end()), floorFiles, largestGap, largestRealGap, last.pumps,
      last.realPumps, StatusKilobytes("VmHWM"), peakBeforeRounds, static_cast<unsigned>(state.AnswerCount));
  return 0;
}

// Runs this program again to measure one tree; its line of figures.
bool MeasureInFreshProcess(const std::string& tree, long textFiles, int runs, Figures& figures) {
  std::string output;
  if (!RunForOutput("/proc/self/exe", {"--measure", tree, std::to_string(textFiles), std::to_string(runs)},
                    output))
    return false;
  figures = ParseFigures(output);
  return figures.count("round_ms") > 0;
}

std::vector<long> ParseSizes(const std::string& list) {
  std::vector<long> sizes;
  std::istringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) sizes.push_back(std::atol(item.c_str()));
  return sizes;
}

int RunAll(const std::vector<long>& sizes, const std::string& tree, int runs, std::uint64_t seed) {
  std::vector<Row> rows;
  for (const long size : sizes) {
    TemporaryFolder folder("parlivo-bench-");
    const Clock::time_point start = Clock::now();
    Row row;
    row.name = std::to_string(size) + " files";
    // A drive of many files has a large folder among them, as real homes do.
    row.stats = GenerateDriveTree(folder.path(), {size, seed, size >= kLargeFolderFrom ? kLargeFolder : 0});
    sync();  // written out, so that no write-back runs beside the measurements
    std::printf(
        "tree of %ld text files (%.1f MB of text, %ld folders, the largest of %ld entries, %ld pictures, %ld "
        "other files) made in %.1f s; measuring...\n",
        row.stats.textFiles, row.stats.textBytes / 1e6, row.stats.folders, row.stats.largestFolder,
        row.stats.pictures, row.stats.otherFiles, MillisecondsBetween(start, Clock::now()) / 1000);
    std::fflush(stdout);
    if (!MeasureInFreshProcess(folder.path(), row.stats.textFiles, runs, row.figures)) {
      std::fprintf(stderr, "measuring the tree of %ld files failed\n", size);
      return 1;
    }
    rows.push_back(row);
    if (!AddTodayTextRow(rows, row, folder.path(), runs)) {
      std::fprintf(stderr, "measuring the tree of %ld files with today's text failed\n", size);
      return 1;
    }
  }
  if (!tree.empty()) {
    Row row;
    row.name = tree;
    std::printf("measuring %s as it stands...\n", tree.c_str());
    std::fflush(stdout);
    if (!MeasureInFreshProcess(tree, -1, runs, row.figures)) {
      std::fprintf(stderr, "measuring %s failed\n", tree.c_str());
      return 1;
    }
    rows.push_back(row);
  }
  PrintTable(rows, runs, seed);
  PrintTargets(rows);
  PrintTodayTextTargets(rows);
  return 0;
}

}  // namespace
}  // namespace parlivo::bench

int main(int argc, char** argv) {
  using namespace parlivo::bench;
  if (argc == 5 && std::strcmp(argv[1], "--measure") == 0)
    return MeasureTree(argc, argv, argv[2], std::atol(argv[3]), std::atoi(argv[4]));
  if (argc == 5 && std::strcmp(argv[1], "--make-tree") == 0) {  // a tree to keep, for other measurements
    const long size = std::atol(argv[3]);
    GenerateDriveTree(
        argv[2], {size, std::strtoull(argv[4], nullptr, 10), size >= kLargeFolderFrom ? kLargeFolder : 0});
    return 0;
  }

  std::vector<long> sizes;
  int runs = 5;
  std::uint64_t seed = 1;
  std::string tree;
  bool large = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--large") {
      large = true;
    } else if (option == "--sizes" && hasValue) {
      sizes = ParseSizes(argv[++i]);
    } else if (option == "--runs" && hasValue) {
      runs = std::max(3, std::atoi(argv[++i]));
    } else if (option == "--seed" && hasValue) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (option == "--tree" && hasValue) {
      tree = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--sizes 2000,20000] [--large] [--runs 5] [--seed 1] [--tree DIR]\n",
                   argv[0]);
      return 2;
    }
  }
  // A folder given alone is measured alone.
  if (sizes.empty() && (tree.empty() || large)) sizes = {2000, 20000};
  if (large) sizes.push_back(200000);
  return RunAll(sizes, tree, runs, seed);
}
