/*
 * Times a chat's search rounds over a tree of generated documents and sets them against rounds
 * over a twin tree of plain text files and against pdfgrep and pdftotext. RunDocumentRows makes
 * both trees, starts this same executable again for the warm and, if asked, the cold mode, and
 * turns the figures it gets back into tables and verdicts. MeasureDocumentTrees does the timing
 * and prints one set of name=value figures. The two sides share nothing but those names, so a
 * figure renamed in the printing must be renamed in PrintRows and PrintTargets too.
 * DocumentRoundsOnly is a shorter loop without comparisons or checks.
 */
#include "bench/round_documents.h"

#include <dirent.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "analysis/query_engine.h"
#include "bench/child_process.h"
#include "bench/document_tree.h"
#include "bench/page_cache.h"
#include "bench/round_measure.h"
#include "bench/round_window.h"
#include "platform/clock_random.h"
#include "platform/posix_drive_files.h"
#include "search/walker.h"
#include "shell/text_rule.h"

namespace parlivo::bench {
namespace {

// The targets: the first round over the documents against pdfgrep over the
// PDFs alone, and the round with the cache full against one over as many
// text files; the chat's memory; the window's longest wait.
constexpr double kMostFirstToPdfgrep = 0.25, kAimFirstToPdfgrep = 0.1;
constexpr double kMostFullToText = 1.5;
constexpr double kMostChatMegabytes = 100;
// This limit is inclusive, whereas the one on memory is strict: a gap of exactly 10 ms is met, a
// peak of exactly 100 MB is missed.
constexpr double kMostGapMs = 10;

// The round lambda in MeasureDocumentTrees fills this by position, so the order of the fields
// matters: swapping two of the same type would still compile and mix up the figures.
struct RoundFigures {
  double ms = 0, gapMs = 0;
  long opened = 0, documents = 0, documentTexts = 0;
};

// The largest peak of memory among the reading programs running now (this
// process's children of that name), in kilobytes.
long ReaderPeakKilobytes() {
  long peak = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (const dirent* entry = readdir(proc)) {
    // Processes appear in /proc as folders named by their number; everything else there is passed
    // over.
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string folder = std::string("/proc/") + entry->d_name;
    std::ifstream stat(folder + "/stat");
    std::string line;
    std::getline(stat, line);
    // The second field of stat is the program's name in parentheses. The name may hold spaces or
    // parentheses itself, so the last ')' ends it. A process that ended in the meantime leaves the
    // line empty, finds neither and is skipped.
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    // Skips ") " to reach the state and the parent's number: "412 (parlivo-extract) S 400 ..."
    // gives S and 400.
    std::istringstream fields(line.substr(close + 2));
    char state = 0;
    int parent = 0;
    fields >> state >> parent;
    // The kernel cuts this name to 15 characters, and "parlivo-extract" has exactly 15. A longer
    // program name would have to be compared in its cut form.
    if (parent != getpid() || line.substr(open + 1, close - open - 1) != "parlivo-extract") continue;
    std::ifstream status(folder + "/status");
    // VmHWM is the highest resident memory the process has reached so far, so one reading late in
    // a round covers what came before it. The number is parsed from after the 6 characters of
    // "VmHWM:".
    while (std::getline(status, line))
      if (line.rfind("VmHWM:", 0) == 0) peak = std::max(peak, std::atol(line.c_str() + 6));
  }
  closedir(proc);
  return peak;
}

std::vector<std::string> PdfsOf(const std::string& tree) {
  std::vector<std::string> pdfs;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree))
    if (entry.is_regular_file() && entry.path().extension() == ".pdf") pdfs.push_back(entry.path().string());
  // A directory walk has no promised order; sorting gives the pdftotext commands the same list in
  // the same order for a given tree.
  std::sort(pdfs.begin(), pdfs.end());
  return pdfs;
}

// Empties the cache for a first round. SQLite's side files must go with the database, since a log
// left behind belongs to the deleted one. A file that doesn't exist is no error here, and real
// errors are dropped as well.
void RemoveCache(const std::string& folder) {
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(DocumentCache::DatabasePath(folder) + suffix, ignored);
}

// The library may answer 0 when it can't tell. At least 1 is needed because xargs takes -P 0 as no
// limit at all.
unsigned Processors() { return std::max(1u, std::thread::hardware_concurrency()); }

// A chat of today's text over `drive`, its query a word that nothing answers.
void PrepareDocumentChat(ChatState& state, DriveFiles& drive, EventPump& pump, RandomSource& random,
                         PictureLoader& pictures) {
  PrepareRoundChat(state, drive, pump, random, pictures);
  // The wish goes in before PickTextRule, which is handed nothing but the state to choose from.
  state.TodayTextWanted = true;
  PickTextRule(state);
  SetUpQuery(state, Text255(kAbsentWord));
}

}  // namespace

// Returns 0 once the figures are printed, or 1 with the reason on stderr. The counts textFiles and
// documents are what the trees are known to hold; a round that reads any other number ends the
// measurement, because a round that skipped files would only look fast.
int MeasureDocumentTrees(int argc, char** argv, const std::string& tree, const std::string& standIns,
                         long textFiles, long documents, int runs, bool cold) {
  PrepareProgramsApplication();
  QApplication app(argc, argv);
  TemporaryFolder cacheHome("parlivo-bench-cache-");
  DocumentSetup documentSetup;
  documentSetup.cacheFolder = cacheHome.path() + "/parlivo";
  if (documentSetup.readers.program.empty()) {
    std::fprintf(stderr, "the document reader is not built beside the benchmark\n");
    return 1;
  }
  // Both trees stand as drive c, so one chat can search either by a change of pointer. Only this
  // one gets the document setup with its cache folder.
  PosixDriveFiles documentPosix({{'c', tree}}, AheadReaders::Limits{}, documentSetup);
  PosixDriveFiles textPosix({{'c', standIns}});
  TimingDrive documentDrive(documentPosix), textDrive(textPosix);

  auto chat = std::make_unique<ChatState>();
  ChatState& state = *chat;
  QtEventPump qtPump;
  MeasuringPump pump(qtPump);
  ClockRandom random;
  NoPictures pictures;
  PrepareDocumentChat(state, documentDrive, pump, random, pictures);
  RoundWindow window(state);
  if (state.QueryStatus != kQueryAccepted) {
    std::fprintf(stderr, "the query was refused\n");
    return 1;
  }

  // Runs one search over the given drive. The preparation comes before the drive's reset and the
  // start of the clock, so it counts neither as files opened nor as time. The clock is read again
  // before EndRound for the same reason.
  const auto round = [&](TimingDrive& drive) {
    state.host.drives = &drive;
    ReadyExploringRound(state);
    drive.Reset();
    pump.BeginRound();
    const Clock::time_point start = Clock::now();
    SearchRound(state);
    const double ms = MillisecondsBetween(start, Clock::now());
    pump.EndRound();
    return RoundFigures{ms, pump.LargestGapMs(), drive.opened, drive.documents, drive.documentTexts};
  };
  const auto coldIfAsked = [&](const std::string& folder) {
    if (cold) DropPageCache(folder);
  };
  const std::vector<std::string> pdfs = PdfsOf(tree);
  // The outside tools share these settings: the C locale keeps the user's language settings out of
  // the matching, and PATH lets the tools be found.
  const std::vector<std::string> environment = {"LC_ALL=C", "PATH=" + std::string(std::getenv("PATH"))};
  const std::string word = kAbsentWord;
  std::vector<std::string> pdfgrep = {"pdfgrep", "-r", "-i", "-P", "\\b" + word + "\\b", tree};
  // The word "sh" after the script becomes $0, and the PDFs appended below become "$@". The
  // closing `true` makes the status 0 although grep finds nothing. The word is put into the script
  // unquoted, so it must hold no characters special to the shell.
  std::vector<std::string> oneByOne = {
      "sh", "-c",
      "for f in \"$@\"; do pdftotext -q \"$f\" - | grep -qwi " + word + " && echo \"$f\"; done; true", "sh"};
  // Paths travel separated by NUL bytes, so spaces in names do no harm. With -n 1 each inner shell
  // gets a single path, which arrives as its $0.
  std::vector<std::string> allAtOnce = {
      "sh", "-c",
      "printf '%s\\0' \"$@\" | xargs -0 -n 1 -P " + std::to_string(Processors()) +
          " sh -c 'pdftotext -q \"$0\" - | grep -qwi " + word + " && echo \"$0\"'; true",
      "sh"};
  oneByOne.insert(oneByOne.end(), pdfs.begin(), pdfs.end());
  allAtOnce.insert(allAtOnce.end(), pdfs.begin(), pdfs.end());
  // Dropping the pages stays outside the clock, while starting the processes falls within it.
  const auto timed = [&](const std::vector<std::string>& command, int& status) {
    coldIfAsked(tree);
    const Clock::time_point start = Clock::now();
    status = RunQuietly(command, environment);
    return MillisecondsBetween(start, Clock::now());
  };

  std::vector<double> firstMs, fullMs, textMs, pdfgrepMs, oneByOneMs, allAtOnceMs;
  double firstGap = 0, fullGap = 0, textGap = 0;
  long readerPeak = 0, firstMet = 0, fullMet = 0;
  DocumentReaders::Counts firstCounts;
  // One pass more than asked: with 5 runs there are 6 passes, and pass 0 is left out of the
  // figures though its checks still apply.
  for (int r = 0; r <= runs; ++r) {
    // The readers' totals run on from round to round, so a first round's share is the difference
    // between the readings before and after it.
    const DocumentReaders::Counts before = documentPosix.DocumentReaderTotals();
    RemoveCache(documentSetup.cacheFolder);
    coldIfAsked(tree);
    const RoundFigures first = round(documentDrive);
    // Read before EndDocuments, since a reading program that has ended no longer shows its memory
    // in /proc.
    readerPeak = std::max(readerPeak, ReaderPeakKilobytes());
    documentDrive.EndDocuments();
    const DocumentReaders::Counts after = documentPosix.DocumentReaderTotals();
    coldIfAsked(tree);
    // The cache keeps its content from the first round and loses only its pages in memory, so a
    // cold full round has to fetch the cached texts from disk.
    coldIfAsked(cacheHome.path());
    const RoundFigures full = round(documentDrive);
    readerPeak = std::max(readerPeak, ReaderPeakKilobytes());
    documentDrive.EndDocuments();
    coldIfAsked(standIns);
    const RoundFigures text = round(textDrive);
    for (const RoundFigures& figures : {first, full}) {
      if (figures.opened != textFiles || figures.documentTexts != documents) {
        std::fprintf(stderr,
                     "a round over the documents read %ld of %ld text files and %ld of %ld documents\n",
                     figures.opened, textFiles, figures.documentTexts, documents);
        return 1;
      }
    }
    // In the twin tree each document is a text file too: 900 text files and 100 documents make
    // 1000 to open.
    if (text.opened != textFiles + documents) {
      std::fprintf(stderr, "the round over the text files read %ld of %ld\n", text.opened,
                   textFiles + documents);
      return 1;
    }
    int status = 0;
    const double pdfgrepRun = timed(pdfgrep, status);
    // Following grep, 0 would mean a match and 2 an error; either way the time would not stand for
    // a full search without hits.
    if (status != 1) {  // 1: no PDF holds the word, as none should
      std::fprintf(stderr, "pdfgrep ended with %d\n", status);
      return 1;
    }
    const double oneByOneRun = timed(oneByOne, status), allAtOnceRun = timed(allAtOnce, status);
    if (r == 0) continue;  // the warm-up
    firstMs.push_back(first.ms);
    fullMs.push_back(full.ms);
    textMs.push_back(text.ms);
    pdfgrepMs.push_back(pdfgrepRun);
    oneByOneMs.push_back(oneByOneRun);
    allAtOnceMs.push_back(allAtOnceRun);
    firstGap = std::max(firstGap, first.gapMs);
    fullGap = std::max(fullGap, full.gapMs);
    textGap = std::max(textGap, text.gapMs);
    // Each run is judged against its own partner: a first round of 200 ms beside a pdfgrep of 1000
    // ms counts, as 200 is within 0.25 x 1000. This tally can differ from the verdict on the
    // medians.
    firstMet += first.ms <= kMostFirstToPdfgrep * pdfgrepRun;
    fullMet += full.ms <= kMostFullToText * text.ms;
    // Overwritten on each pass, so the counts printed are those of the last run's first round.
    firstCounts = DocumentReaders::Counts{after.started - before.started, after.asked - before.asked,
                                          after.killed - before.killed, after.overMemory - before.overMemory};
  }
  // The labels are the stems of the figures looked up later, such as first_ms, first_min_ms and
  // first_max_ms.
  std::printf("%s%s%s%s%s%s", Spread("first", firstMs).c_str(), Spread("full", fullMs).c_str(),
              Spread("text", textMs).c_str(), Spread("pdfgrep", pdfgrepMs).c_str(),
              Spread("pdftotext", oneByOneMs).c_str(), Spread("pdftotext_all", allAtOnceMs).c_str());
  std::printf(
      "first_gap_ms=%.3f full_gap_ms=%.3f text_gap_ms=%.3f hwm_kb=%ld reader_hwm_kb=%ld first_met=%ld "
      "full_met=%ld readers_started=%ld documents_asked=%ld readers_killed=%ld pdfs=%zu processors=%u\n",
      firstGap, fullGap, textGap, StatusKilobytes("VmHWM"), readerPeak, firstMet, fullMet,
      firstCounts.started, firstCounts.asked, firstCounts.killed, pdfs.size(), Processors());
  return 0;
}

// The cache folder is new, so pass 0 fills the cache and isn't recorded; the later passes find it
// filled and make up the "full" figures.
int DocumentRoundsOnly(int argc, char** argv, const std::string& tree, int runs) {
  PrepareProgramsApplication();
  QApplication app(argc, argv);
  TemporaryFolder cacheHome("parlivo-bench-cache-");
  DocumentSetup documentSetup;
  documentSetup.cacheFolder = cacheHome.path() + "/parlivo";
  PosixDriveFiles posix({{'c', tree}}, AheadReaders::Limits{}, documentSetup);
  TimingDrive drive(posix);
  auto chat = std::make_unique<ChatState>();
  ChatState& state = *chat;
  QtEventPump qtPump;
  MeasuringPump pump(qtPump);
  ClockRandom random;
  NoPictures pictures;
  PrepareDocumentChat(state, drive, pump, random, pictures);
  RoundWindow window(state);
  std::vector<double> fullMs;
  for (int r = 0; r <= runs; ++r) {
    ReadyExploringRound(state);
    pump.BeginRound();
    const Clock::time_point start = Clock::now();
    SearchRound(state);
    if (r > 0) fullMs.push_back(MillisecondsBetween(start, Clock::now()));
    pump.EndRound();
    drive.EndDocuments();
  }
  std::printf("%s\n", Spread("full", fullMs).c_str());
  return 0;
}

namespace {

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// A process's peak memory never goes down, so a fresh process keeps making the trees, and the
// other mode, out of the chat's figure. The arguments follow the order of MeasureDocumentTrees'
// parameters. False means the run failed or printed no first_ms.
bool MeasureInFreshProcess(const std::string& tree, const std::string& standIns,
                           const DocumentTreeStats& stats, int runs, bool cold, Figures& figures) {
  std::vector<std::string> args = {"--measure-documents",
                                   tree,
                                   standIns,
                                   std::to_string(stats.drive.textFiles),
                                   std::to_string(stats.Documents()),
                                   std::to_string(runs)};
  if (cold) args.push_back("--cold");
  std::string output;
  if (!RunForOutput("/proc/self/exe", args, output)) return false;
  figures = ParseFigures(output);
  return figures.count("first_ms") > 0;
}

// cold is null when only the warm mode was measured; its columns then show "-". Figures are looked
// up with at(), which throws on a missing name. They are floating-point numbers, so counts are
// printed with %.0f.
void PrintRows(const DocumentTreeStats& stats, int runs, const Figures& warm, const Figures* cold) {
  std::printf(
      "\nA drive of documents, read with today's text: %ld text files beside %ld PDFs (%ld pages, %ld of "
      "them in two "
      "columns),\n%ld .docx, %ld .odt, %ld .epub and %ld .html (%.1f MB of documents holding %.1f MB of "
      "text); "
      "a query that nothing answers (\"%s\");\nmedian of %d runs after one warm-up, each mode in a fresh "
      "process; "
      "the round over text files is the same tree with each document\na text file of its text; pdfgrep is "
      "`pdfgrep -r -i -P '\\b%s\\b' TREE` (its PDFs alone), pdftotext `pdftotext -q FILE - | grep -qwi %s` "
      "for\n"
      "each PDF, one after another and %.0f at once (xargs -P). Cold: the trees' and the cache's pages "
      "dropped "
      "before every run of each.\n\n",
      stats.drive.textFiles, stats.pdfs, stats.pdfPages, stats.twoColumnPdfs, stats.docx, stats.odt,
      stats.epub, stats.html, stats.documentBytes / 1e6, stats.textBytes / 1e6, kAbsentWord, runs,
      kAbsentWord, kAbsentWord, warm.at("processors"));
  std::printf("%-58s %10s %10s %12s %12s\n", "", "warm ms", "cold ms", "warm gap ms", "cold gap ms");
  // `figure` is a stem that gets "_ms" added, while `gap` is a complete name, or null for the
  // outside tools, which have no pumps to time.
  const auto row = [&](const char* name, const char* figure, const char* gap) {
    const std::string ms = std::string(figure) + "_ms";
    char coldMs[32] = "-", coldGap[32] = "-";
    if (cold) std::snprintf(coldMs, sizeof coldMs, "%.1f", cold->at(ms));
    if (cold && gap) std::snprintf(coldGap, sizeof coldGap, "%.3f", cold->at(gap));
    char warmGap[32] = "-";
    if (gap) std::snprintf(warmGap, sizeof warmGap, "%.3f", warm.at(gap));
    std::printf("%-58s %10.1f %10s %12s %12s\n", name, warm.at(ms), coldMs, warmGap, coldGap);
  };
  row("first round, the documents' cache empty", "first", "first_gap_ms");
  row("next round, the cache full", "full", "full_gap_ms");
  char textRow[96];
  std::snprintf(textRow, sizeof textRow, "round over the same tree of %ld text files",
                stats.drive.textFiles + stats.Documents());
  row(textRow, "text", "text_gap_ms");
  row("pdfgrep -r over the PDFs", "pdfgrep", nullptr);
  row("pdftotext into grep, one PDF after another", "pdftotext", nullptr);
  row("pdftotext into grep, as many at once as processors", "pdftotext_all", nullptr);
  std::printf(
      "\nSpread (min-max): first round %.1f-%.1f ms, cache full %.1f-%.1f, text files %.1f-%.1f, pdfgrep "
      "%.1f-%.1f (warm)\n",
      warm.at("first_min_ms"), warm.at("first_max_ms"), warm.at("full_min_ms"), warm.at("full_max_ms"),
      warm.at("text_min_ms"), warm.at("text_max_ms"), warm.at("pdfgrep_min_ms"), warm.at("pdfgrep_max_ms"));
  for (const auto& [mode, figures] : {std::pair{"warm", &warm}, std::pair{"cold", cold}}) {
    if (!figures) continue;
    std::printf(
        "Peak memory (%s): the chat's process %.1f MB, the largest reading program %.1f MB; a first round "
        "started %.0f reading programs, handed them %.0f documents and killed %.0f\n",
        mode, figures->at("hwm_kb") / 1024, figures->at("reader_hwm_kb") / 1024,
        figures->at("readers_started"), figures->at("documents_asked"), figures->at("readers_killed"));
  }
}

// Ratios are taken between medians: a first round of 300 ms against 2000 ms of pdfgrep is 0.150 x,
// which meets the 0.25 limit but not the 0.1 aim. Speed is judged per mode, memory and gaps once
// by the worst of the modes measured.
void PrintTargets(int runs, const Figures& warm, const Figures* cold) {
  std::printf("\nTargets over the documents (median; in how many of the %d runs, pair by pair):\n", runs);
  double gap = 0, peak = 0;
  for (const auto& [mode, figures] : {std::pair{"warm", &warm}, std::pair{"cold", cold}}) {
    if (!figures) continue;
    const Figures& f = *figures;
    const double first = f.at("first_ms") / f.at("pdfgrep_ms");
    std::printf(
        "  %s first round, cache empty, within %.2f x pdfgrep -r (aim %.1f): %.3f x  %s (%.0f of %d)%s\n",
        mode, kMostFirstToPdfgrep, kAimFirstToPdfgrep, first, Verdict(first <= kMostFirstToPdfgrep),
        f.at("first_met"), runs, first <= kAimFirstToPdfgrep ? ", aim met" : "");
    const double full = f.at("full_ms") / f.at("text_ms");
    std::printf(
        "  %s round with the cache full within %.1f x a round over as many text files: %.2f x  %s (%.0f of "
        "%d)\n",
        mode, kMostFullToText, full, Verdict(full <= kMostFullToText), f.at("full_met"), runs);
    gap = std::max({gap, f.at("first_gap_ms"), f.at("full_gap_ms"), f.at("text_gap_ms")});
    peak = std::max(peak, f.at("hwm_kb") / 1024);
  }
  std::printf("  the chat's process under %.0f MB: %.1f MB  %s\n", kMostChatMegabytes, peak,
              Verdict(peak < kMostChatMegabytes));
  std::printf("  no gap between two pumps above %.0f ms in any round: largest %.3f ms  %s\n", kMostGapMs, gap,
              Verdict(gap <= kMostGapMs));
}

}  // namespace

// Returns false as soon as a measuring process fails. The tables come after both modes, so a
// failed cold run leaves the warm figures unprinted too.
bool RunDocumentRows(int argc, char** argv, int runs, std::uint64_t seed, bool cold) {
  // The PDFs are written by Qt, which needs an application for its fonts.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::unique_ptr<QGuiApplication> app;
  // Qt allows one application object at a time, so one is made only if the caller has none. It has
  // to outlive the making of the trees.
  if (!QCoreApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
  TemporaryFolder documents("parlivo-bench-documents-"), standIns("parlivo-bench-standins-");
  const Clock::time_point start = Clock::now();
  DocumentTreeSize size;
  size.seed = seed;
  const DocumentTreeStats stats = GenerateDocumentTree(documents.path(), size);
  // The same seed and size are used again with only this switch changed, so that the twin matches
  // the first tree file for file.
  size.standIns = true;
  GenerateDocumentTree(standIns.path(), size);
  sync();  // written out, so that no write-back runs beside the measurements
  std::printf(
      "tree of %ld text files and %ld documents (%.1f MB) and its twin of text files made in %.1f s; "
      "measuring...\n",
      stats.drive.textFiles, stats.Documents(), stats.documentBytes / 1e6,
      MillisecondsBetween(start, Clock::now()) / 1000);
  // Without this the line could sit in the buffer until the long measurement is over.
  std::fflush(stdout);
  Figures warm, coldFigures;
  if (!MeasureInFreshProcess(documents.path(), standIns.path(), stats, runs, false, warm)) return false;
  if (cold) {
    std::printf("  and cold...\n");
    std::fflush(stdout);
    if (!MeasureInFreshProcess(documents.path(), standIns.path(), stats, runs, true, coldFigures))
      return false;
  }
  PrintRows(stats, runs, warm, cold ? &coldFigures : nullptr);
  PrintTargets(runs, warm, cold ? &coldFigures : nullptr);
  return true;
}

}  // namespace parlivo::bench
