/*
 * Measures a tree a second time under the other text rule and compares the two. The parent sets an
 * environment variable, runs its own program again with --measure and parses the figures from its
 * output; the child finds the variable in UseTextRuleOfMeasurement.
 */
#include "bench/round_today.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/child_process.h"
#include "shell/text_rule.h"

namespace parlivo::bench {
namespace {

constexpr const char* kTodayTextVariable = "PARLIVO_BENCH_TODAY_TEXT";
// PrintTodayTextTargets finds its rows by this ending, and so does the warm limit in
// round_report.cpp, which spells it out itself: change both together.
constexpr const char* kTodaySuffix = ", today's text";
constexpr double kMostTodayRatio = 1.2;

bool EndsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

void UseTextRuleOfMeasurement(ChatState& state) {
  const char* today = std::getenv(kTodayTextVariable);
  state.TodayTextWanted = today && std::strcmp(today, "1") == 0;
  PickTextRule(state);
}

bool AddTodayTextRow(std::vector<Row>& rows, const Row& described, const std::string& tree, int runs) {
  Row row;
  row.name = described.name + kTodaySuffix;
  // Its counts are the tree's, shown once in the row before it.
  setenv(kTodayTextVariable, "1", 1);
  std::string output;
  const bool ran = RunForOutput(
      "/proc/self/exe", {"--measure", tree, std::to_string(described.stats.textFiles), std::to_string(runs)},
      output);
  // Unset at once, or later children would inherit it and read today's text as well.
  unsetenv(kTodayTextVariable);
  row.figures = ParseFigures(output);
  if (!ran || !row.figures.count("round_ms")) return false;
  rows.push_back(row);
  return true;
}

void PrintTodayTextTargets(const std::vector<Row>& rows) {
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (!EndsWith(rows[i].name, kTodaySuffix)) continue;
    // Relies on the described row standing directly before: 115 ms after 100 ms is 1.15 and met.
    const double ratio = rows[i].figures.at("round_ms") / rows[i - 1].figures.at("round_ms");
    std::printf("  round over %s within %.1f x the round as described: %.2f x  %s\n", rows[i].name.c_str(),
                kMostTodayRatio, ratio, ratio <= kMostTodayRatio ? "met" : "MISSED");
  }
}

}  // namespace parlivo::bench
