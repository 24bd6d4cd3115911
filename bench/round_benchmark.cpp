// How fast, responsive and lean one search round is. The round is the
// program's own: the walker and file scanner over the POSIX drive layer, the
// text loader, the workspace model and the Qt event pump under a QApplication
// on the offscreen platform, with a query that no file answers, so that every
// text file is read and tested. Beside each round, on the same tree and with
// the page cache just as warm, grep looks for the same word in the same files.
//
//   round_benchmark [--sizes 2000,20000] [--runs 5] [--seed 1]
//
// makes one tree per size in a temporary folder and measures each in a fresh
// process of its own (so that peak memory is the round's alone), then prints
// the table and the targets.
//
//   round_benchmark --make-tree EMPTY_FOLDER TEXT_FILES SEED
//
// only writes a tree, for measurements made elsewhere.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "bench/drive_generator.h"
#include "platform/clock_random.h"
#include "platform/fonts.h"
#include "platform/posix_drive_files.h"
#include "platform/qt_event_pump.h"
#include "search/walker.h"
#include "shell/chat_state.h"

extern char** environ;

namespace parlivo::bench {
namespace {

using Clock = std::chrono::steady_clock;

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
// window system was really asked for its events.
class MeasuringPump : public EventPump {
 public:
  explicit MeasuringPump(QtEventPump& pump) : pump_(pump) {}
  void BeginRound() {
    lastEnd_ = lastRealEnd_ = Clock::now();
    largestGap_ = largestRealGap_ = Clock::duration::zero();
    pumps_ = 0;
    realPumpsAtStart_ = pump_.RealPumps();
  }
  void EndRound() { Note(Clock::now(), true); }
  void Pump() override {
    const long realBefore = pump_.RealPumps();
    const Clock::time_point start = Clock::now();
    pump_.Pump();
    const bool real = pump_.RealPumps() != realBefore;
    Note(start, real);
    ++pumps_;
    const Clock::time_point end = Clock::now();
    lastEnd_ = end;
    if (real) lastRealEnd_ = end;
  }
  void WaitForEvents() override { pump_.WaitForEvents(); }

  double LargestGapMs() const { return std::chrono::duration<double, std::milli>(largestGap_).count(); }
  double LargestRealGapMs() const {
    return std::chrono::duration<double, std::milli>(largestRealGap_).count();
  }
  long Pumps() const { return pumps_; }
  long RealPumps() const { return pump_.RealPumps() - realPumpsAtStart_; }

 private:
  void Note(Clock::time_point start, bool real) {
    largestGap_ = std::max(largestGap_, start - lastEnd_);
    if (real) largestRealGap_ = std::max(largestRealGap_, start - lastRealEnd_);
  }

  QtEventPump& pump_;
  Clock::time_point lastEnd_, lastRealEnd_;
  Clock::duration largestGap_{}, largestRealGap_{};
  long pumps_ = 0;
  long realPumpsAtStart_ = 0;
};

// The real drive layer, with a count of the files opened, so that the figures
// can show that the round read every text file.
class CountingDrive : public DriveFiles {
 public:
  explicit CountingDrive(DriveFiles& drive) : drive_(drive) {}
  std::vector<Drive> Drives() override { return drive_.Drives(); }
  int FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec) override {
    return drive_.FindFirst(pattern, mask, rec);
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

// Runs a command to its end with its output to /dev/null; its exit status.
int RunQuietly(const std::vector<std::string>& command, const std::vector<std::string>& environment) {
  std::vector<char*> args, env;
  for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One tree, in this process: grep and the round, each once to warm up and
// then `runs` times in turn. Prints one line of name=value pairs.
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
  runGrep(grepStatus);  // warm-up: both read every file once
  const Round warmUp = runRound();
  std::vector<double> roundMs, grepMs;
  double largestGap = warmUp.gapMs, largestRealGap = warmUp.realGapMs;
  Round last = warmUp;
  for (int r = 0; r < runs; ++r) {
    grepMs.push_back(runGrep(grepStatus));
    if (grepStatus != 1) {  // 1: no file holds the word, as it should be
      std::fprintf(stderr, "grep ended with %d\n", grepStatus);
      return 1;
    }
    last = runRound();
    roundMs.push_back(last.ms);
    largestGap = std::max(largestGap, last.gapMs);
    largestRealGap = std::max(largestRealGap, last.realGapMs);
    if (last.opened != textFiles) {
      std::fprintf(stderr, "the round read %ld of %ld text files\n", last.opened, textFiles);
      return 1;
    }
  }
  std::printf(
      "files=%ld opened=%ld round_ms=%.2f round_min_ms=%.2f round_max_ms=%.2f grep_ms=%.2f "
      "grep_min_ms=%.2f grep_max_ms=%.2f gap_ms=%.3f real_gap_ms=%.3f pumps=%ld real_pumps=%ld "
      "hwm_kb=%ld hwm_before_kb=%ld answers=%u\n",
      textFiles, last.opened, Median(roundMs), *std::min_element(roundMs.begin(), roundMs.end()),
      *std::max_element(roundMs.begin(), roundMs.end()), Median(grepMs),
      *std::min_element(grepMs.begin(), grepMs.end()), *std::max_element(grepMs.begin(), grepMs.end()),
      largestGap, largestRealGap, last.pumps, last.realPumps, StatusKilobytes("VmHWM"), peakBeforeRounds,
      static_cast<unsigned>(state.AnswerCount));
  return 0;
}

using Figures = std::map<std::string, double>;

Figures ParseFigures(const std::string& line) {
  Figures figures;
  std::istringstream words(line);
  std::string word;
  while (words >> word)
    if (const std::size_t eq = word.find('='); eq != std::string::npos)
      figures[word.substr(0, eq)] = std::atof(word.c_str() + eq + 1);
  return figures;
}

// Runs this program again to measure one tree; its line of figures.
bool MeasureInFreshProcess(const std::string& tree, long textFiles, int runs, Figures& figures) {
  int out[2];
  if (pipe(out) != 0) return false;
  const std::string files = std::to_string(textFiles), runText = std::to_string(runs);
  const char* args[] = {"round_benchmark", "--measure",     tree.c_str(),
                        files.c_str(),     runText.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, const_cast<char* const*>(args), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return false;
  }
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  figures = ParseFigures(text);
  return figures.count("round_ms") > 0;
}

std::vector<long> ParseSizes(const std::string& list) {
  std::vector<long> sizes;
  std::istringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) sizes.push_back(std::atol(item.c_str()));
  return sizes;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

int RunAll(const std::vector<long>& sizes, int runs, std::uint64_t seed) {
  struct Row {
    DriveTreeStats stats;
    Figures figures;
  };
  std::vector<Row> rows;
  for (const long size : sizes) {
    TemporaryFolder folder("parlivo-bench-");
    const Clock::time_point start = Clock::now();
    Row row;
    row.stats = GenerateDriveTree(folder.path(), {size, seed});
    sync();  // written out, so that no write-back runs beside the measurements
    std::printf(
        "tree of %ld text files (%.1f MB of text, %ld folders, %ld pictures, %ld other files) "
        "made in %.1f s; measuring...\n",
        row.stats.textFiles, row.stats.textBytes / 1e6, row.stats.folders, row.stats.pictures,
        row.stats.otherFiles, MillisecondsBetween(start, Clock::now()) / 1000);
    std::fflush(stdout);
    if (!MeasureInFreshProcess(folder.path(), row.stats.textFiles, runs, row.figures)) {
      std::fprintf(stderr, "measuring the tree of %ld files failed\n", size);
      return 1;
    }
    rows.push_back(row);
  }

  std::printf(
      "\nOne search round with a query that no file answers (\"%s\"), seed %llu; median of %d runs "
      "after one warm-up,\neach tree size in a fresh process; grep is "
      "`LC_ALL=C grep -rlwi %s --include='*.txt' --include='*.TXT' --include='*.doc' TREE`.\n\n",
      kAbsentWord, static_cast<unsigned long long>(seed), runs, kAbsentWord);
  std::printf("%11s %8s %8s %10s %10s %9s %10s %11s %13s %12s\n", "text files", "text MB", "folders",
              "files/s", "round ms", "grep ms", "round/grep", "max gap ms", "max Qt gap ms", "peak RSS MB");
  for (const Row& row : rows) {
    const Figures& f = row.figures;
    const double roundMs = f.at("round_ms"), grepMs = f.at("grep_ms");
    std::printf("%11ld %8.1f %8ld %10.0f %10.1f %9.1f %10.2f %11.3f %13.3f %12.1f\n", row.stats.textFiles,
                row.stats.textBytes / 1e6, row.stats.folders, row.stats.textFiles / (roundMs / 1000), roundMs,
                grepMs, roundMs / grepMs, f.at("gap_ms"), f.at("real_gap_ms"), f.at("hwm_kb") / 1024);
  }
  std::printf("\nSpread (min-max) of the runs:");
  for (const Row& row : rows) {
    const Figures& f = row.figures;
    std::printf("  %ld files: round %.1f-%.1f ms, grep %.1f-%.1f ms;", row.stats.textFiles,
                f.at("round_min_ms"), f.at("round_max_ms"), f.at("grep_min_ms"), f.at("grep_max_ms"));
  }
  std::printf("\nPumps per round:");
  for (const Row& row : rows)
    std::printf("  %ld files: %.0f (window system asked %.0f times);", row.stats.textFiles,
                row.figures.at("pumps"), row.figures.at("real_pumps"));
  std::printf("\nPeak RSS before the first round (QApplication and chat state):");
  for (const Row& row : rows)
    std::printf("  %ld files: %.1f MB;", row.stats.textFiles, row.figures.at("hwm_before_kb") / 1024);
  std::printf("\n\nTargets:\n");

  const Row& largest = rows.back();
  const double ratio = largest.figures.at("round_ms") / largest.figures.at("grep_ms");
  std::printf("  round over %ld files within 1.5 x grep: %.2f x  %s\n", largest.stats.textFiles, ratio,
              Verdict(ratio <= 1.5));
  double gap = 0, peakLow = 1e18, peakHigh = 0;
  for (const Row& row : rows) {
    gap = std::max(gap, row.figures.at("gap_ms"));
    peakLow = std::min(peakLow, row.figures.at("hwm_kb") / 1024);
    peakHigh = std::max(peakHigh, row.figures.at("hwm_kb") / 1024);
  }
  std::printf("  no gap between two pumps above 10 ms: largest %.3f ms  %s\n", gap, Verdict(gap <= 10));
  std::printf("  peak memory under 80 MB: largest %.1f MB  %s\n", peakHigh, Verdict(peakHigh < 80));
  std::printf("  peak memory the same within 10 %% for every size: %.1f to %.1f MB (+%.1f %%)  %s\n", peakLow,
              peakHigh, (peakHigh / peakLow - 1) * 100, Verdict(peakHigh <= peakLow * 1.1));
  return 0;
}

}  // namespace
}  // namespace parlivo::bench

int main(int argc, char** argv) {
  using namespace parlivo::bench;
  if (argc == 5 && std::strcmp(argv[1], "--measure") == 0)
    return MeasureTree(argc, argv, argv[2], std::atol(argv[3]), std::atoi(argv[4]));
  if (argc == 5 && std::strcmp(argv[1], "--make-tree") == 0) {  // a tree to keep, for other measurements
    GenerateDriveTree(argv[2], {std::atol(argv[3]), std::strtoull(argv[4], nullptr, 10)});
    return 0;
  }

  std::vector<long> sizes = {2000, 20000};
  int runs = 5;
  std::uint64_t seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--sizes")
      sizes = ParseSizes(argv[i + 1]);
    else if (option == "--runs")
      runs = std::max(3, std::atoi(argv[i + 1]));
    else if (option == "--seed")
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    else {
      std::fprintf(stderr, "usage: %s [--sizes 2000,20000] [--runs 5] [--seed 1]\n", argv[0]);
      return 2;
    }
  }
  if (sizes.empty()) return 2;
  return RunAll(sizes, runs, seed);
}
