#include "shell/round_pause.h"

#include <algorithm>

namespace parlivo {
namespace {

constexpr int kFirstPauseMs = 500;
constexpr int kLongestPauseMs = 8000;
constexpr int kDoublingsToLongest = 4;  // 500 << 4 = 8000

}  // namespace

int RoundPauseMilliseconds(int silentRounds) {
  const int doublings = std::clamp(silentRounds - 1, 0, kDoublingsToLongest);
  return std::min(kFirstPauseMs << doublings, kLongestPauseMs);
}

void PauseBeforeNextRound(ChatState& state, int milliseconds) {
  int left = milliseconds;
  while (left > 0 && !state.NewMessage && !state.StopChat) left = state.host.pump->WaitForEventsUpTo(left);
}

}  // namespace parlivo
