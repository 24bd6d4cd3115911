/*
 * Turns samples of a growing byte count into timed rounds. StretchesOfReading cuts the samples
 * into runs of growth, and RoundsOf makes one or two rounds of each, timed by Measure through
 * MomentOf and FigureAt, which interpolate between neighbouring samples. Samples must be in time
 * order with bytes that never fall, since both lookups are binary searches; they must not be empty
 * either.
 */
#include "bench/read_rounds.h"

#include <algorithm>

namespace parlivo::bench {
namespace {

constexpr double kFromShare = 0.03, kToShare = 0.97;

// A stretch holds two rounds when it read this many times the bytes of one, or about.
constexpr double kFewestForTwo = 1.7, kMostForTwo = 2.3;

MeasuredRound Measure(const std::vector<ReadSample>& samples, std::uint64_t from, std::uint64_t bytes) {
  // For 1000 bytes this times the stretch from byte 30 to byte 970 and divides by 0.94.
  const double start = MomentOf(samples, from + static_cast<std::uint64_t>(bytes * kFromShare));
  const double end = MomentOf(samples, from + static_cast<std::uint64_t>(bytes * kToShare));
  const auto scaled = [&](double ReadSample::*figure) {
    return (FigureAt(samples, end, figure) - FigureAt(samples, start, figure)) / (kToShare - kFromShare);
  };
  return {start, (end - start) / (kToShare - kFromShare), bytes, scaled(&ReadSample::mainRunMs),
          scaled(&ReadSample::mainWaitMs)};
}

}  // namespace

std::vector<ReadStretch> StretchesOfReading(const std::vector<ReadSample>& samples, double pauseMs,
                                            std::uint64_t fewestBytes) {
  std::vector<ReadStretch> stretches;
  std::size_t i = 1;
  while (i < samples.size()) {
    if (samples[i].bytes == samples[i - 1].bytes) {
      ++i;
      continue;
    }
    ReadStretch stretch{i - 1, i};
    // On while the bytes grow again within the pause.
    for (std::size_t j = i + 1; j < samples.size(); ++j) {
      // Each growth moves the end forward, so the pause is counted from the last growth, not from
      // the start.
      if (samples[j].bytes != samples[stretch.last].bytes) {
        stretch.last = j;
      } else if (samples[j].ms - samples[stretch.last].ms >= pauseMs) {
        break;
      }
    }
    if (stretch.Bytes(samples) >= fewestBytes) stretches.push_back(stretch);
    // Nothing grew between last and the next sample, so no reading is skipped.
    i = stretch.last + 1;
  }
  return stretches;
}

double MomentOf(const std::vector<ReadSample>& samples, std::uint64_t bytes) {
  // Finds the first sample with at least this many bytes. The one before has fewer, so the
  // division below is never by zero.
  const auto after = std::lower_bound(samples.begin(), samples.end(), bytes,
                                      [](const ReadSample& s, std::uint64_t b) { return s.bytes < b; });
  if (after == samples.begin()) return samples.front().ms;
  if (after == samples.end()) return samples.back().ms;
  const ReadSample& before = *(after - 1);
  const double share =
      static_cast<double>(bytes - before.bytes) / static_cast<double>(after->bytes - before.bytes);
  return before.ms + share * (after->ms - before.ms);
}

double FigureAt(const std::vector<ReadSample>& samples, double ms, double ReadSample::*figure) {
  const auto after = std::lower_bound(samples.begin(), samples.end(), ms,
                                      [](const ReadSample& s, double m) { return s.ms < m; });
  if (after == samples.begin()) return samples.front().*figure;
  if (after == samples.end()) return samples.back().*figure;
  const ReadSample& before = *(after - 1);
  const double share = (ms - before.ms) / (after->ms - before.ms);
  return before.*figure + share * ((*after).*figure - before.*figure);
}

std::vector<MeasuredRound> RoundsOf(const std::vector<ReadSample>& samples,
                                    const std::vector<ReadStretch>& stretches) {
  std::vector<std::uint64_t> others;
  for (std::size_t i = 1; i < stretches.size(); ++i) others.push_back(stretches[i].Bytes(samples));
  std::uint64_t one = 0;
  if (!others.empty()) {
    // The median of the stretches after the first; for an even number, the upper of the middle
    // two.
    std::nth_element(others.begin(), others.begin() + others.size() / 2, others.end());
    one = others[others.size() / 2];
  }
  std::vector<MeasuredRound> rounds;
  for (const ReadStretch& stretch : stretches) {
    const std::uint64_t from = samples[stretch.first].bytes, bytes = stretch.Bytes(samples);
    // With later stretches of 100 bytes, a stretch of 170 to 230 is split: 210 gives rounds of 110
    // and 100. A lone stretch leaves one at 0 and stays whole.
    if (one > 0 && bytes >= kFewestForTwo * one && bytes <= kMostForTwo * one) {
      rounds.push_back(Measure(samples, from, bytes - one));
      rounds.push_back(Measure(samples, from + bytes - one, one));
    } else {
      rounds.push_back(Measure(samples, from, bytes));
    }
  }
  return rounds;
}

}  // namespace parlivo::bench
