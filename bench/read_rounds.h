// The search rounds of a running program, found from outside in the bytes it
// has read (rchar of /proc/PID/io) over time: a round reads the drive's texts
// one after another, and fruitless rounds follow each other after a pause in
// which nothing is read. The first round of a message is followed at once by
// the second, so the first stretch of reading may hold two rounds.
#pragma once

#include <cstdint>
#include <vector>

namespace parlivo::bench {

// The process's bytes read so far, at a moment (ms from the start of watching),
// and its main thread's time so far on a processor and waiting for one.
struct ReadSample {
  double ms = 0;
  std::uint64_t bytes = 0;
  double mainRunMs = 0, mainWaitMs = 0;
};

// A stretch of reading between two pauses.
struct ReadStretch {
  std::size_t first = 0, last = 0;  // its samples: the last one before it grew, the first after it stopped
  std::uint64_t Bytes(const std::vector<ReadSample>& samples) const {
    return samples[last].bytes - samples[first].bytes;
  }
};

// The stretches of reading in `samples`, each at least `fewestBytes` long;
// a stretch ends where the bytes stayed the same for `pauseMs`.
std::vector<ReadStretch> StretchesOfReading(const std::vector<ReadSample>& samples, double pauseMs,
                                            std::uint64_t fewestBytes);

// The moment the bytes read reached `bytes`, between the samples around it.
double MomentOf(const std::vector<ReadSample>& samples, std::uint64_t bytes);
// A figure of the samples at a moment, between the samples around it.
double FigureAt(const std::vector<ReadSample>& samples, double ms, double ReadSample::*figure);

// One round as measured: the time it took to read its bytes from 3 % to 97 %
// of them, scaled to the whole (so that the round's first and last moments,
// which the bytes cannot tell apart from the pause, weigh on no figure).
struct MeasuredRound {
  double startMs = 0, ms = 0;
  std::uint64_t bytes = 0;
  double mainRunMs = 0, mainWaitMs = 0;  // of the main thread, scaled as the time is
};

// The rounds of the stretches: a stretch of about twice the bytes of the
// others (the first round of a message and the round that followed it at
// once) is two rounds, the second being its last bytes, as many as a round
// alone reads (the median of the others). So the first stretch's figures are
// those of the message's first round and of the round after it.
std::vector<MeasuredRound> RoundsOf(const std::vector<ReadSample>& samples,
                                    const std::vector<ReadStretch>& stretches);

}  // namespace parlivo::bench
