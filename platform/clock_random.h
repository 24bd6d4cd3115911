// The program's pseudo-random generator, reseeded from the time of day.
#pragma once

#include <cstdint>
#include <random>

#include "platform/host.h"

namespace parlivo {

class ClockRandom : public RandomSource {
 public:
  ClockRandom();
  // Seeds from the microseconds of the time of day, so that two rounds that
  // start within the same second still draw differently.
  void SeedFromClock() override;
  void Seed(std::uint32_t seed);
  // 0 to n - 1 with equal chances; 0 when n is not positive.
  int Draw(int n) override;

 private:
  std::mt19937 engine_;
};

}  // namespace parlivo
