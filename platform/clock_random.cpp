/*
 * Wraps one pseudo-random engine that construction seeds from the clock; a later reseed restarts
 * the sequence the draws come from.
 */
#include "platform/clock_random.h"

#include <chrono>

namespace parlivo {

ClockRandom::ClockRandom() { SeedFromClock(); }

void ClockRandom::SeedFromClock() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
  Seed(static_cast<std::uint32_t>(microseconds % (86'400LL * 1'000'000)) ^
       static_cast<std::uint32_t>(microseconds / (86'400LL * 1'000'000)));
}

void ClockRandom::Seed(std::uint32_t seed) { engine_.seed(seed); }

int ClockRandom::Draw(int n) {
  // Returns before the distribution, whose upper bound must not fall below 0.
  if (n <= 1) return 0;
  return std::uniform_int_distribution<int>(0, n - 1)(engine_);
}

}  // namespace parlivo
