// What the round benchmarks share: the real pump, timing the largest stretch
// between two pumps; a chat made ready for rounds with a query that no file
// answers; and the figures of a measuring process.
#pragma once

#include <x86intrin.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/round_split.h"
#include "platform/host.h"
#include "platform/qt_event_pump.h"
#include "shell/chat_state.h"

namespace parlivo::bench {

using Clock = std::chrono::steady_clock;

double MillisecondsBetween(Clock::time_point from, Clock::time_point to);
double Median(std::vector<double> values);
// The fewest, median and most of a figure, as name_ms=... name_min_ms=... name_max_ms=...
std::string Spread(const char* name, const std::vector<double>& values);
// A field of this process's /proc status (VmHWM, VmRSS), in kilobytes; -1 when missing.
long StatusKilobytes(const char* field);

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
    pumping = Ticks{};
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
    pumping.total += end - start;
    lastEnd_ = end;
    if (real) lastRealEnd_ = end;
  }
  void WaitForEvents() override { pump_.WaitForEvents(); }

  double LargestGapMs() const { return static_cast<double>(largestGap_) * msPerTick_; }
  double LargestRealGapMs() const { return static_cast<double>(largestRealGap_) * msPerTick_; }
  long Pumps() const { return pumps_; }
  double MsOf(const Ticks& ticks) const { return static_cast<double>(ticks.total) * msPerTick_; }
  Ticks pumping;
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

class NoPictures : public PictureLoader {
 public:
  bool LoadPicture(std::string_view) override { return false; }
};

// Makes `state` ready for rounds over drive C: with the host's parts given:
// its query engine, blocks, the hidden controls laid out in the window font,
// no answer on display. The text rule and the query are the caller's.
void PrepareRoundChat(ChatState& state, DriveFiles& drive, EventPump& pump, RandomSource& random,
                      PictureLoader& pictures);
// Readies the chat for a round that explores the whole drive and reads every file from the first.
void ReadyExploringRound(ChatState& state);

}  // namespace parlivo::bench
