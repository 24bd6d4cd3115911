/*
 * Sums up timings and memory as figures, and sets a chat state up for rounds. PrepareRoundChat
 * wires the host's parts in and lays out the hidden controls; ReadyExploringRound then resets the
 * fields that steer and count a round, so it belongs before each one. The state keeps plain
 * pointers to the drive, pump, random source and pictures, which must therefore outlive its use.
 */
#include "bench/round_measure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "analysis/query_engine.h"
#include "platform/qt_fonts.h"

namespace parlivo::bench {

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Sorts its own copy, so the caller's runs keep their order. Needs at least one value; an even
// count takes the mean of the middle two: 1, 2, 4, 9 gives 3.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  // The colon right after the name keeps a field from matching a longer one that starts alike;
  // atol skips the blanks and stops before the unit.
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
      return std::atol(line.c_str() + n + 1);
  return -1;
}

// Needs a non-empty list. The blank at the end lets several spreads share a line.
std::string Spread(const char* name, const std::vector<double>& values) {
  char text[160];
  std::snprintf(text, sizeof text, "%s_ms=%.2f %s_min_ms=%.2f %s_max_ms=%.2f ", name, Median(values), name,
                *std::min_element(values.begin(), values.end()), name,
                *std::max_element(values.begin(), values.end()));
  return text;
}

void PrepareRoundChat(ChatState& state, DriveFiles& drive, EventPump& pump, RandomSource& random,
                      PictureLoader& pictures) {
  StartQueryEngine(state);
  AllocateBlocks(state);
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
}

void ReadyExploringRound(ChatState& state) {
  state.Exploring = true;
  state.RandomStartDone = true;  // every round reads every file, from the first
  state.AreasOnly = false;
  state.AnswerCount = 0;
  state.FilesTried = 0;
  state.NoAnswerYet = true;
  state.Form1.ListBox1.Clear();
}

}  // namespace parlivo::bench
