/*
 * Checks the seeded random source by comparing whole sequences of draws: equal seeds must repeat a
 * sequence, a clock seed must soon give a different one, and bounds of one or less must give 0.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/clock_random.h"

namespace parlivo {
namespace {

std::vector<int> Draws(ClockRandom& random, int n, int count) {
  std::vector<int> draws;
  for (int i = 0; i < count; ++i) draws.push_back(random.Draw(n));
  return draws;
}

TEST(ClockRandom, SameSeedSameDrawsAndEveryValueInRange) {
  ClockRandom a, b;
  a.Seed(42);
  b.Seed(42);
  const std::vector<int> draws = Draws(a, 7, 2000);
  EXPECT_EQ(draws, Draws(b, 7, 2000));
  const std::set<int> seen(draws.begin(), draws.end());
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(ClockRandom, DegenerateBoundsGiveZero) {
  ClockRandom random;
  for (int n : {1, 0, -3}) EXPECT_EQ(random.Draw(n), 0) << n;
}

TEST(ClockRandom, ClockSeedsDifferWithinASecond) {
  ClockRandom a, b;
  a.SeedFromClock();
  // With a bound of 2^30, four draws from different seeds all but surely differ, so equal vectors
  // point to a repeated seed.
  std::vector<int> first = Draws(a, 1 << 30, 4);
  std::vector<int> second;
  // Microseconds apart at most a few loops; a seed from whole seconds would repeat.
  for (int attempt = 0; attempt < 1000 && (second.empty() || second == first); ++attempt) {
    b.SeedFromClock();
    second = Draws(b, 1 << 30, 4);
  }
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace parlivo
