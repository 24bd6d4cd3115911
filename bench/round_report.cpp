/*
 * Prints the measured figures as a table and then judges them against the targets. Both printers
 * walk the rows and, through Modes, the warm figures and the cold ones where there are any; the
 * small helpers before them hold the ripgrep limits and turn a comparison into a word. Figures are
 * looked up by name with at(), so a set must hold the names printed from it; only timed_round_ms
 * may be absent. The order of the rows matters, since some targets compare a row with an earlier
 * one.
 */
#include "bench/round_report.h"

#include <algorithm>
#include <cstdio>

namespace parlivo::bench {
namespace {

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// A ratio to ripgrep met by the median of the runs, or only by some of them
// (the fastest round against ripgrep's median), or by none.
const char* RatioVerdict(const Figures& f, double most) {
  // With ripgrep at 100 ms, a limit of 1.0 and a median round of 110 ms, a fastest round of 95 ms
  // still gives "met only in some runs", while one of 105 ms gives MISSED.
  if (f.at("round_ms") / f.at("rg_ms") <= most) return "met";
  return f.at("round_min_ms") / f.at("rg_ms") <= most ? "met only in some runs" : "MISSED";
}

// The round against ripgrep on a warm drive: within 1.0 x (aim 0.8), and 1.2 x with today's text.
double MostWarmToRg(const Row& row) { return row.name.ends_with(", today's text") ? 1.2 : 1.0; }
// And on a cold one within 0.8 x, where the tree is large enough for the readers to matter.
double MostColdToRg(const Row& row) { return row.stats.textFiles >= 20000 ? 0.8 : 1.0; }

// The measurements of a row, warm first, each with its name.
std::vector<std::pair<const char*, const Figures*>> Modes(const Row& row) {
  // The pairs point into `row`, so it must outlive the list. Cold figures count as measured only
  // when their set is not empty.
  std::vector<std::pair<const char*, const Figures*>> modes = {{"warm", &row.figures}};
  if (!row.coldFigures.empty()) modes.emplace_back("cold", &row.coldFigures);
  return modes;
}

void PrintRow(const Row& row, const char* mode, const Figures& f) {
  const double roundMs = f.at("round_ms");
  // A row without counts of its own shows a dash in the three size columns; its number of files
  // still comes from `opened`, what the round itself opened.
  const bool generated = row.stats.textFiles > 0;
  // Files per second is the opened files over the round in seconds: 20000 files in 250 ms make
  // 80000. The widths here match those of the headings in PrintTable, so change both together.
  std::printf("%11.0f %5s %8s %8s %8s %9.0f %9.1f %8.1f %8.1f %8.1f %8.1f %10.2f %8.2f %11.2f %10.3f %11.1f\n",
              f.at("opened"), mode, generated ? std::to_string(row.stats.textBytes / 1000000).c_str() : "-",
              generated ? std::to_string(row.stats.folders).c_str() : "-",
              generated ? std::to_string(row.stats.largestFolder).c_str() : "-", f.at("opened") / (roundMs / 1000),
              roundMs, f.at("grep_ms"), f.at("rg_ms"), f.at("rg1_ms"), f.at("floor_ms"), roundMs / f.at("grep_ms"),
              roundMs / f.at("rg_ms"), roundMs / f.at("floor_ms"), f.at("gap_ms"), f.at("hwm_kb") / 1024);
}

}  // namespace

void PrintTable(const std::vector<Row>& rows, int runs, std::uint64_t seed) {
  std::printf(
      "\nOne search round with a query that no file answers (\"%s\"), seed %llu; median of %d runs "
      "after one warm-up,\neach tree in a fresh process; grep is "
      "`LC_ALL=C grep -rlwi %s --include='*.txt' --include='*.TXT' --include='*.doc' TREE`;\nrg is ripgrep on "
      "all threads, `rg -lwi --no-config --no-ignore -g '*.txt' -g '*.TXT' -g '*.doc' %s TREE`, rg-1 the same "
      "with -j 1;\nthe floor is walk_read_floor, a bare walk that opens the same text files and reads their first "
      "30000 bytes.\nCold: the tree's page cache dropped (posix_fadvise DONTNEED on every file) before every run "
      "of each.\nThe round is timed as the user gets it; where its time went, in one more round after each.\n\n",
      kAbsentWord, static_cast<unsigned long long>(seed), runs, kAbsentWord, kAbsentWord);
  std::printf("%11s %5s %8s %8s %8s %9s %9s %8s %8s %8s %8s %10s %8s %11s %10s %11s\n", "text files", "mode",
              "text MB", "folders", "largest", "files/s", "round ms", "grep ms", "rg ms", "rg-1 ms", "floor ms",
              "round/grep", "round/rg", "round/floor", "max gap ms", "peak RSS MB");
  for (const Row& row : rows)
    for (const auto& [mode, figures] : Modes(row)) PrintRow(row, mode, *figures);

  std::printf("\nSpread (min-max) of the runs, and where the main thread's time in a round went (medians):\n");
  for (const Row& row : rows) {
    for (const auto& [mode, figures] : Modes(row)) {
      const Figures& f = *figures;
      std::printf(
          "  %s, %s: round %.1f-%.1f ms, grep %.1f-%.1f, rg %.1f-%.1f, rg-1 %.1f-%.1f, floor %.1f-%.1f; %.0f "
          "pumps (window system asked %.0f times), largest gap in a pump asking it %.3f ms\n",
          row.name.c_str(), mode, f.at("round_min_ms"), f.at("round_max_ms"), f.at("grep_min_ms"),
          f.at("grep_max_ms"), f.at("rg_min_ms"), f.at("rg_max_ms"), f.at("rg1_min_ms"), f.at("rg1_max_ms"),
          f.at("floor_min_ms"), f.at("floor_max_ms"), f.at("pumps"), f.at("real_pumps"), f.at("real_gap_ms"));
      // Of the round that was timed call by call, which its timing makes longer.
      const double timed = f.count("timed_round_ms") ? f.at("timed_round_ms") : f.at("round_ms");
      // What no clock covered is found by subtraction: a timed round of 50 ms with 10 listing, 25
      // reading and 5 pumping leaves 10. Taking the parts from the shorter untimed round would
      // make this rest too small.
      const double rest = timed - f.at("list_ms") - f.at("read_ms") - f.at("pump_ms");
      std::printf(
          "    listing %.1f ms, opening and reading %.1f ms, pumping %.1f ms, testing and the rest %.1f ms; "
          "on the processor %.1f ms in the kernel, %.1f ms outside it\n",
          f.at("list_ms"), f.at("read_ms"), f.at("pump_ms"), rest, f.at("kernel_ms"), f.at("user_ms"));
    }
  }
  std::printf("Peak RSS before the first round (QApplication, chat state and main window):");
  for (const Row& row : rows)
    std::printf("  %s: %.1f MB;", row.name.c_str(), row.figures.at("hwm_before_kb") / 1024);
  std::printf("\n");
}

void PrintTargets(const std::vector<Row>& rows) {
  std::printf("\nTargets:\n");
  double gap = 0, peakHigh = 0;
  for (const Row& row : rows) {
    const Figures& warm = row.figures;
    const double toRg = warm.at("round_ms") / warm.at("rg_ms"), toGrep = warm.at("round_ms") / warm.at("grep_ms");
    const double mostToRg = MostWarmToRg(row);
    std::printf("  warm round over %s within %.1f x ripgrep (aim 0.8): %.2f x  %s\n", row.name.c_str(),
                mostToRg, toRg, RatioVerdict(warm, mostToRg));
    std::printf("  warm round over %s within 0.5 x grep: %.2f x  %s\n", row.name.c_str(), toGrep,
                Verdict(toGrep <= 0.5));
    if (!row.coldFigures.empty()) {
      const Figures& cold = row.coldFigures;
      const double coldToRg = cold.at("round_ms") / cold.at("rg_ms");
      const double mostToRg = MostColdToRg(row);
      std::printf("  cold round over %s within %.1f x ripgrep: %.2f x  %s\n", row.name.c_str(), mostToRg,
                  coldToRg, RatioVerdict(cold, mostToRg));
    }
    for (const auto& [mode, figures] : Modes(row)) {
      // The worst of all rows and modes is kept, so one bad tree is enough to miss the two targets
      // printed after the loop.
      gap = std::max(gap, figures->at("gap_ms"));
      peakHigh = std::max(peakHigh, figures->at("hwm_kb") / 1024);
    }
  }
  std::printf("  no gap between two pumps above 10 ms, warm or cold: largest %.3f ms  %s\n", gap,
              Verdict(gap <= 10));
  std::printf("  peak memory under 80 MB: largest %.1f MB  %s\n", peakHigh, Verdict(peakHigh < 80));
  // Flat memory: the trees of the same largest folder need the same memory, whatever their size.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // Only neighbouring rows are compared, and only when both have counts and equally large
    // largest folders. The warm peaks are used: 60 MB and then 63 MB prints +5.0 % and is met, 67
    // MB is not.
    const Row& smaller = rows[i - 1];
    const Row& larger = rows[i];
    if (smaller.stats.textFiles == 0 || larger.stats.textFiles == 0 ||
        smaller.stats.largestFolder != larger.stats.largestFolder)
      continue;
    const double low = smaller.figures.at("hwm_kb") / 1024, high = larger.figures.at("hwm_kb") / 1024;
    std::printf("  peak memory at %s within 10 %% of that at %s: %.1f to %.1f MB (%+.1f %%)  %s\n",
                larger.name.c_str(), smaller.name.c_str(), low, high, (high / low - 1) * 100,
                Verdict(high <= low * 1.1));
  }
  // One huge folder costs no more memory nor longer gaps than a wide tree.
  for (const Row& row : rows) {
    if (!row.oneFolder) continue;
    // Warm and cold are folded into one worst gap and one worst peak, so the row gets a single
    // line.
    double rowGap = 0, rowPeak = 0;
    for (const auto& [mode, figures] : Modes(row)) {
      rowGap = std::max(rowGap, figures->at("gap_ms"));
      rowPeak = std::max(rowPeak, figures->at("hwm_kb") / 1024);
    }
    std::printf("  round over %s: peak memory under 80 MB, %.1f MB  %s; no gap above 10 ms, %.3f ms  %s\n",
                row.name.c_str(), rowPeak, Verdict(rowPeak < 80), rowGap, Verdict(rowGap <= 10));
  }
  // Linear time: each text file costs as much in the largest tree as in the one before it.
  std::vector<const Row*> generated;
  // One-folder trees and rows without counts are left out, so that the last two entries are trees
  // of the same kind, smaller first as long as the caller lists them in rising size.
  for (const Row& row : rows)
    if (row.stats.textFiles > 0 && !row.oneFolder) generated.push_back(&row);
  if (generated.size() >= 2) {
    const Row& smaller = *generated[generated.size() - 2];
    const Row& larger = *generated.back();
    const auto perFile = [](const Row& row) { return row.figures.at("round_ms") / row.figures.at("opened"); };
    // 20 ms over 2000 files is 0.010 ms each and 220 ms over 20000 is 0.011, a growth of 1.10,
    // within the limit.
    const double growth = perFile(larger) / perFile(smaller);
    std::printf("  time per text file at %s within 1.25 x that at %s: %.2f x  %s\n", larger.name.c_str(),
                smaller.name.c_str(), growth, Verdict(growth <= 1.25));
  }
}

}  // namespace parlivo::bench
