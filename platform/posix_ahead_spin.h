// Waiting by spinning, for the read-ahead's queue: its lock, and the
// moment a thread spins for what it waits for before it sleeps, since waking
// a sleeping thread costs more than reading a small file from memory.
#pragma once

#include <immintrin.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace parlivo {

// A lock for the queue's few fields, held for a few instructions at a time
// by the main thread and the readers: taken by spinning, since a lock that
// sleeps makes each brush between two threads a pair of system calls.
class SpinLock {
 public:
  void lock() {
    // Watched with plain loads while it is held, so that the waiting threads
    // do not pull its line away from the holder.
    for (int spins = 0; flag_.test_and_set(std::memory_order_acquire);) {
      while (flag_.test(std::memory_order_relaxed)) {
        if (++spins < 256) {
          __builtin_ia32_pause();
        } else {
          std::this_thread::yield();  // the holder may have lost its processor
        }
      }
    }
  }
  bool try_lock() { return !flag_.test_and_set(std::memory_order_acquire); }
  void unlock() { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

using SteadyClock = std::chrono::steady_clock;
// How long a thread spins for what it waits for before it sleeps.
inline constexpr auto kSpinMoment = std::chrono::microseconds(50);

// Spins while `condition` holds, until `until` at most.
template <typename Condition>
inline void SpinWhile(Condition condition, SteadyClock::time_point until) {
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (!condition()) return;
      _mm_pause();
    }
    if (SteadyClock::now() >= until) return;
  }
}

}  // namespace parlivo
