// How fast, responsive and lean one search round is. The round is the
// program's own: the walker and file scanner over the POSIX drive layer, the
// text loader, the workspace model and the Qt event pump, in the program's
// main window (bench/round_window.h), with a query that no file answers, so
// that every text file is read and tested. Beside each round, on the same
// tree and with the page cache just as warm, grep looks for the same word in
// the same files, ripgrep too, on all threads and on one, and the floor
// (walk_read_floor) only walks the tree and reads them.
//
//   round_benchmark [--sizes 2000,20000] [--large] [--cold] [--runs 5] [--seed 1] [--tree DIR] [--offscreen]
//
// makes one tree per size in a temporary folder (--large adds one of 200,000
// text files, and one of a single folder of 200,000 small text files, which
// take a while; trees of 20,000 text files and more hold a camera folder of
// 20,000 pictures) and measures each in a fresh process of
// its own (so that peak memory is the round's alone), then prints the table
// and the targets. --tree measures the folder DIR as it stands instead. The
// window is on an X server of the benchmark's own (Xvfb, bench/x_server.h),
// as the program's is on one, unless --offscreen or QT_QPA_PLATFORM says
// otherwise.
// --cold measures each tree a second time with its page cache dropped before
// every run of every contender, as a drive not read since the machine started.
// --readers and --ahead-kb set the drive's read-ahead (0 readers: none), for
// measuring its pool and the bytes it holds. Then a drive of documents
// (bench/round_documents.h), warm and, with --cold, cold: --no-documents
// leaves it out, --documents-only measures it alone.
//
//   round_benchmark --make-tree EMPTY_FOLDER TEXT_FILES SEED [ONE_FOLDER_TEXT_FILES]
//
// only writes a tree (with that many text files in one folder besides), for
// measurements made elsewhere,
//
//   round_benchmark --make-documents EMPTY_FOLDER SEED [--stand-ins]
//
// the drive of documents (or its twin of text files), and
//
//   round_benchmark --rounds-only TREE TEXT_FILES RUNS [--readers N] [--ahead-kb KB] [--unsplit]
//   round_benchmark --document-rounds-only TREE RUNS
//
// runs only the program's rounds over it, one after another, for a profiler
// (over a tree of documents: one round to fill the cache, then RUNS with it full);
// --unsplit leaves the drive's calls untimed, as in the rounds the figures count.
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/query_engine.h"
#include "bench/child_process.h"
#include "bench/document_tree.h"
#include "bench/drive_generator.h"
#include "bench/page_cache.h"
#include "bench/round_documents.h"
#include "bench/round_measure.h"
#include "bench/round_report.h"
#include "bench/round_split.h"
#include "bench/round_today.h"
#include "bench/round_window.h"
#include "bench/x_server.h"
#include "platform/clock_random.h"
#include "platform/posix_drive_files.h"
#include "platform/qt_event_pump.h"
#include "search/walker.h"
#include "shell/chat_state.h"

namespace parlivo::bench {
namespace {

// Trees of this many text files or more hold a folder of kLargeFolder entries.
constexpr long kLargeFolderFrom = 20000;
constexpr long kLargeFolder = 20000;
// --large measures a tree of one folder of this many text files too.
constexpr long kOneFolderTextFiles = 200000;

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

// A program the round is measured against, and the time and status of each of its runs.
struct Contender {
  explicit Contender(std::vector<std::string> line) : command(std::move(line)) {}
  std::vector<std::string> command;
  std::vector<double> ms;
  std::vector<int> statuses;
};

// One tree, in this process: grep, ripgrep on all threads and on one, the
// floor and the round, each once to warm up and then `runs` times in turn;
// with `cold` the tree's page cache is dropped before every run of each.
// `textFiles` is how many the round must read, or -1 for a tree whose count
// is not known. Prints one line of name=value pairs.
int MeasureTree(int argc, char** argv, const std::string& tree, long textFiles, int runs, bool cold,
                AheadReaders::Limits readAhead, bool roundsOnly, bool unsplit) {
  PrepareProgramsApplication();
  QApplication app(argc, argv);

  auto chat = std::make_unique<ChatState>();
  ChatState& state = *chat;
  PosixDriveFiles posixDrive({{'c', tree}}, readAhead);
  TimingDrive drive(posixDrive);
  QtEventPump qtPump;
  MeasuringPump pump(qtPump);
  ClockRandom random;
  NoPictures pictures;
  PrepareRoundChat(state, drive, pump, random, pictures);
  RoundWindow window(state);
  UseTextRuleOfMeasurement(state);
  SetUpQuery(state, Text255(kAbsentWord));
  if (state.QueryStatus != kQueryAccepted) {
    std::fprintf(stderr, "the query was refused\n");
    return 1;
  }
  const long peakBeforeRounds = StatusKilobytes("VmHWM");
  const auto coldIfAsked = [&] {
    if (cold) DropPageCache(tree);
  };

  struct Round {
    double ms, gapMs, realGapMs;
    long opened, pumps, realPumps;
    double listMs, readMs, pumpMs, kernelMs, userMs;
  };
  auto runRound = [&] {
    ReadyExploringRound(state);
    coldIfAsked();
    drive.Reset();
    pump.BeginRound();
    const ThreadCpu cpuBefore = ThreadCpu::Now();
    const Clock::time_point start = Clock::now();
    SearchRound(state);
    const Clock::time_point end = Clock::now();
    const ThreadCpu cpuAfter = ThreadCpu::Now();
    pump.EndRound();
    return Round{MillisecondsBetween(start, end),
                 pump.LargestGapMs(),
                 pump.LargestRealGapMs(),
                 drive.opened,
                 pump.Pumps(),
                 pump.RealPumps(),
                 pump.MsOf(drive.listing),
                 pump.MsOf(drive.reading),
                 pump.MsOf(pump.pumping),
                 cpuAfter.kernelMs - cpuBefore.kernelMs,
                 cpuAfter.userMs - cpuBefore.userMs};
  };
  if (roundsOnly) {  // for a profiler: the rounds alone, one after another
    drive.split = !unsplit;
    std::vector<double> roundMs, listMs, readMs, cpuMs;
    for (int r = 0; r <= runs; ++r) {
      const Round round = runRound();
      if (r == 0) continue;  // the warm-up
      roundMs.push_back(round.ms);
      listMs.push_back(round.listMs);
      readMs.push_back(round.readMs);
      cpuMs.push_back(round.kernelMs + round.userMs);
    }
    std::printf("%s%s%s%s\n", Spread("round", roundMs).c_str(), Spread("list", listMs).c_str(),
                Spread("read", readMs).c_str(), Spread("cpu", cpuMs).c_str());
    return 0;
  }
  const std::vector<std::string> environment = {"LC_ALL=C", "PATH=" + std::string(std::getenv("PATH"))};
  Contender grep(
      {"grep", "-rlwi", kAbsentWord, "--include=*.txt", "--include=*.TXT", "--include=*.doc", tree});
  // Every file grep reads, whatever ignore files or hidden names say; the
  // round lists no hidden file, and the generated trees hold none.
  const std::vector<std::string> rg = {"rg", "-lwi",  "--no-config", "--no-ignore", "-g",        "*.txt",
                                       "-g", "*.TXT", "-g",          "*.doc",       kAbsentWord, tree};
  Contender rgAll(rg);
  Contender rgOne(rg);
  rgOne.command.insert(rgOne.command.begin() + 1, {"-j", "1"});
  auto run = [&](Contender& contender, bool counted) {
    coldIfAsked();
    const Clock::time_point start = Clock::now();
    const int status = RunQuietly(contender.command, environment);
    if (!counted) return;
    contender.ms.push_back(MillisecondsBetween(start, Clock::now()));
    contender.statuses.push_back(status);
  };
  auto runFloor = [&](double& ms, long& files) {
    coldIfAsked();
    return RunFloor(tree, ms, files);
  };

  for (Contender* contender : {&grep, &rgAll, &rgOne}) run(*contender, false);  // warm-up
  double floorRun = 0;
  long floorFiles = 0;
  if (!runFloor(floorRun, floorFiles)) {
    std::fprintf(stderr, "the floor did not run\n");
    return 1;
  }
  const Round warmUp = runRound();
  std::vector<double> roundMs, timedRoundMs, floorMs, listMs, readMs, pumpMs, kernelMs, userMs;
  double largestGap = warmUp.gapMs, largestRealGap = warmUp.realGapMs;
  Round last = warmUp;
  for (int r = 0; r < runs; ++r) {
    for (Contender* contender : {&grep, &rgAll, &rgOne}) {
      run(*contender, true);
      // 1: no file holds the word, as it should be
      if (contender->statuses.back() != 1 && textFiles >= 0) {
        std::fprintf(stderr, "%s ended with %d\n", contender->command[0].c_str(), contender->statuses.back());
        return 1;
      }
    }
    if (!runFloor(floorRun, floorFiles)) return 1;
    floorMs.push_back(floorRun);
    // The round as the user gets it, then one more for where its time went.
    drive.split = false;
    last = runRound();
    drive.split = true;
    const Round split = runRound();
    roundMs.push_back(last.ms);
    timedRoundMs.push_back(split.ms);
    listMs.push_back(split.listMs);
    readMs.push_back(split.readMs);
    pumpMs.push_back(split.pumpMs);
    kernelMs.push_back(split.kernelMs);
    userMs.push_back(split.userMs);
    largestGap = std::max({largestGap, last.gapMs, split.gapMs});
    largestRealGap = std::max({largestRealGap, last.realGapMs, split.realGapMs});
    if (textFiles >= 0 && (last.opened != textFiles || floorFiles != textFiles)) {
      std::fprintf(stderr, "the round read %ld and the floor %ld of %ld text files\n", last.opened,
                   floorFiles, textFiles);
      return 1;
    }
  }
  std::printf("files=%ld opened=%ld %s%s%s%s%s floor_files=%ld %s%s%s%s%s", textFiles, last.opened,
              Spread("round", roundMs).c_str(), Spread("grep", grep.ms).c_str(),
              Spread("rg", rgAll.ms).c_str(), Spread("rg1", rgOne.ms).c_str(),
              Spread("floor", floorMs).c_str(), floorFiles, Spread("list", listMs).c_str(),
              Spread("read", readMs).c_str(), Spread("pump", pumpMs).c_str(),
              Spread("kernel", kernelMs).c_str(), Spread("user", userMs).c_str());
  std::printf("%s", Spread("timed_round", timedRoundMs).c_str());
  std::printf(
      "gap_ms=%.3f real_gap_ms=%.3f pumps=%ld real_pumps=%ld hwm_kb=%ld hwm_before_kb=%ld answers=%u\n",
      largestGap, largestRealGap, last.pumps, last.realPumps, StatusKilobytes("VmHWM"), peakBeforeRounds,
      static_cast<unsigned>(state.AnswerCount));
  return 0;
}

// --readers and --ahead-kb as given, handed on to each measuring process.
std::vector<std::string> readAheadOptions;

// Runs this program again to measure one tree, warm or cold; its line of figures.
bool MeasureInFreshProcess(const std::string& tree, long textFiles, int runs, bool cold, Figures& figures) {
  std::string output;
  std::vector<std::string> args = {"--measure", tree, std::to_string(textFiles), std::to_string(runs)};
  if (cold) args.push_back("--cold");
  args.insert(args.end(), readAheadOptions.begin(), readAheadOptions.end());
  if (!RunForOutput("/proc/self/exe", args, output)) return false;
  figures = ParseFigures(output);
  return figures.count("round_ms") > 0;
}

// Measures the tree warm and, when asked, cold too, each in a fresh process.
bool Measure(const std::string& tree, long textFiles, int runs, bool cold, Row& row) {
  if (!MeasureInFreshProcess(tree, textFiles, runs, false, row.figures)) return false;
  if (!cold) return true;
  std::printf("  and cold...\n");
  std::fflush(stdout);
  return MeasureInFreshProcess(tree, textFiles, runs, true, row.coldFigures);
}

std::vector<long> ParseSizes(const std::string& list) {
  std::vector<long> sizes;
  std::istringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) sizes.push_back(std::atol(item.c_str()));
  return sizes;
}

// A tree of one folder of `files` small text files, measured as the trees of each size are.
bool MeasureOneFolder(long files, int runs, std::uint64_t seed, bool cold, std::vector<Row>& rows) {
  TemporaryFolder folder("parlivo-bench-");
  const Clock::time_point start = Clock::now();
  Row row;
  row.name = std::to_string(files) + " in one folder";
  row.oneFolder = true;
  row.stats = GenerateDriveTree(folder.path(), {0, seed, 0, files});
  sync();
  std::printf("tree of one folder of %ld text files (%.1f MB of text) made in %.1f s; measuring...\n",
              row.stats.textFiles, row.stats.textBytes / 1e6,
              MillisecondsBetween(start, Clock::now()) / 1000);
  std::fflush(stdout);
  if (!Measure(folder.path(), row.stats.textFiles, runs, cold, row)) return false;
  rows.push_back(row);
  return true;
}

// Where the measuring processes make their window: on an X server of the
// benchmark's own, as the program's window is on one, unless --offscreen or
// QT_QPA_PLATFORM says otherwise. Tells which, for the printout.
std::string ChooseWindowSystem(bool offscreen, std::unique_ptr<XServer>& x) {
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"))
    return std::string("Qt's platform ") + platform + ", as QT_QPA_PLATFORM says";
  if (!offscreen) {
    x = std::make_unique<XServer>();
    if (!x->Display().empty()) {
      setenv("DISPLAY", x->Display().c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      return "an X server of its own (Xvfb " + x->Display() + ")";
    }
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return offscreen ? "Qt's offscreen platform" : "Qt's offscreen platform: no Xvfb could be started";
}

int RunAll(int argc, char** argv, const std::vector<long>& sizes, long oneFolder, const std::string& tree,
           int runs, std::uint64_t seed, bool cold, bool withDocuments, bool offscreen) {
  std::unique_ptr<XServer> x;
  std::printf("The rounds run in the program's main window, on %s.\n",
              ChooseWindowSystem(offscreen, x).c_str());
  std::fflush(stdout);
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
    if (!Measure(folder.path(), row.stats.textFiles, runs, cold, row)) {
      std::fprintf(stderr, "measuring the tree of %ld files failed\n", size);
      return 1;
    }
    rows.push_back(row);
    if (!AddTodayTextRow(rows, row, folder.path(), runs)) {
      std::fprintf(stderr, "measuring the tree of %ld files with today's text failed\n", size);
      return 1;
    }
  }
  if (oneFolder > 0 && !MeasureOneFolder(oneFolder, runs, seed, cold, rows)) {
    std::fprintf(stderr, "measuring the tree of one folder of %ld files failed\n", oneFolder);
    return 1;
  }
  if (!tree.empty()) {
    Row row;
    row.name = tree;
    std::printf("measuring %s as it stands...\n", tree.c_str());
    std::fflush(stdout);
    if (!Measure(tree, -1, runs, cold, row)) {
      std::fprintf(stderr, "measuring %s failed\n", tree.c_str());
      return 1;
    }
    rows.push_back(row);
  }
  if (!rows.empty()) {
    PrintTable(rows, runs, seed);
    PrintTargets(rows);
    PrintTodayTextTargets(rows);
  }
  if (withDocuments && !RunDocumentRows(argc, argv, runs, seed, cold)) {
    std::fprintf(stderr, "measuring the drive of documents failed\n");
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace parlivo::bench

int main(int argc, char** argv) {
  using namespace parlivo::bench;
  if (argc == 4 && std::strcmp(argv[1], "--document-rounds-only") == 0)
    return DocumentRoundsOnly(argc, argv, argv[2], std::atoi(argv[3]));
  if (argc >= 7 && std::strcmp(argv[1], "--measure-documents") == 0)
    return MeasureDocumentTrees(argc, argv, argv[2], argv[3], std::atol(argv[4]), std::atol(argv[5]),
                                std::atoi(argv[6]), argc > 7 && std::strcmp(argv[7], "--cold") == 0);
  if (argc >= 5 && (std::strcmp(argv[1], "--measure") == 0 || std::strcmp(argv[1], "--rounds-only") == 0)) {
    // Then: --cold, and the read-ahead's readers and bytes, as the parent was given them.
    parlivo::AheadReaders::Limits readAhead;
    bool cold = false, unsplit = false;
    for (int i = 5; i < argc; ++i) {
      const std::string option = argv[i];
      if (option == "--cold") cold = true;
      if (option == "--unsplit") unsplit = true;
      if (option == "--readers" && i + 1 < argc)
        readAhead.readers = static_cast<unsigned>(std::atoi(argv[++i]));
      if (option == "--ahead-kb" && i + 1 < argc) readAhead.mostBytes = std::stoul(argv[++i]) << 10;
    }
    return MeasureTree(argc, argv, argv[2], std::atol(argv[3]), std::atoi(argv[4]), cold, readAhead,
                       std::strcmp(argv[1], "--rounds-only") == 0, unsplit);
  }
  if ((argc == 5 || argc == 6) &&
      std::strcmp(argv[1], "--make-tree") == 0) {  // a tree to keep, for other measurements
    const long size = std::atol(argv[3]);
    GenerateDriveTree(argv[2],
                      {size, std::strtoull(argv[4], nullptr, 10), size >= kLargeFolderFrom ? kLargeFolder : 0,
                       argc == 6 ? std::atol(argv[5]) : 0});
    return 0;
  }

  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--make-documents") == 0) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);  // Qt writes the PDFs
    DocumentTreeSize size;
    size.seed = std::strtoull(argv[3], nullptr, 10);
    size.standIns = argc == 5 && std::strcmp(argv[4], "--stand-ins") == 0;
    const DocumentTreeStats stats = GenerateDocumentTree(argv[2], size);
    std::printf("%ld text files, %ld documents (%ld PDF pages), %.1f MB\n", stats.drive.textFiles,
                stats.Documents(), stats.pdfPages, stats.documentBytes / 1e6);
    return 0;
  }

  std::vector<long> sizes;
  int runs = 5;
  std::uint64_t seed = 1;
  std::string tree;
  bool large = false, cold = false, documents = true, documentsOnly = false, offscreen = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--large") {
      large = true;
    } else if (option == "--cold") {
      cold = true;
    } else if (option == "--offscreen") {
      offscreen = true;
    } else if (option == "--no-documents") {
      documents = false;
    } else if (option == "--documents-only") {
      documentsOnly = true;
    } else if ((option == "--readers" || option == "--ahead-kb") && hasValue) {
      readAheadOptions.push_back(option);
      readAheadOptions.push_back(argv[++i]);
    } else if (option == "--sizes" && hasValue) {
      sizes = ParseSizes(argv[++i]);
    } else if (option == "--runs" && hasValue) {
      runs = std::max(3, std::atoi(argv[++i]));
    } else if (option == "--seed" && hasValue) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (option == "--tree" && hasValue) {
      tree = argv[++i];
    } else {
      std::fprintf(
          stderr,
          "usage: %s [--sizes 2000,20000] [--large] [--cold] [--runs 5] [--seed 1] [--tree DIR]\n"
          "          [--no-documents | --documents-only] [--offscreen]\n"
          "          [--readers N] [--ahead-kb KB]   (the read-ahead's pool and bytes; 0 readers: none)\n",
          argv[0]);
      return 2;
    }
  }
  // A folder given alone is measured alone.
  if (sizes.empty() && (tree.empty() || large) && !documentsOnly) sizes = {2000, 20000};
  if (large) sizes.push_back(200000);
  return RunAll(argc, argv, sizes, large ? kOneFolderTextFiles : 0, tree, runs, seed, cold,
                documentsOnly || (documents && tree.empty()), offscreen);
}
