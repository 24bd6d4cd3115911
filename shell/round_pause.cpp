/*
 * Picks the rest after a silent round from counts the caller keeps in RoundPauses, then sleeps it
 * out in slices.
 */
#include "shell/round_pause.h"

#include <algorithm>

#include "shell/text_rule.h"

namespace parlivo {
namespace {

constexpr int kFirstPauseMs = 500;
constexpr int kLongestPauseMs = 8000;
constexpr int kDoublingsToLongest = 4;
static_assert((kFirstPauseMs << kDoublingsToLongest) == kLongestPauseMs);
// (2/7)^20 is about 1e-11: a drive with candidates almost never gets this far.
constexpr int kMostRetriesAtOnce = 20;

}  // namespace

int RoundPauseMilliseconds(int silentRounds) {
  const int doublings = std::clamp(silentRounds - 1, 0, kDoublingsToLongest);
  // Round 1 gives 500, round 3 gives 500 << 2 = 2000, round 5 and later 8000.
  return kFirstPauseMs << doublings;
}

int NextRoundPause(RoundPauses& pauses, bool answerShown, bool firstRoundOfMessage, bool startLeftAllUnread) {
  if (answerShown) {
    pauses = {};
    return 0;
  }
  // Leaves both counts alone, so a new message does not restart the growth.
  if (firstRoundOfMessage) return 0;
  if (startLeftAllUnread && pauses.retriesAtOnce < kMostRetriesAtOnce) {
    ++pauses.retriesAtOnce;
    return 0;
  }
  pauses.retriesAtOnce = 0;
  // Stopping at 5 keeps the count from overflowing.
  pauses.silentRounds = std::min(pauses.silentRounds + 1, kDoublingsToLongest + 1);
  return RoundPauseMilliseconds(pauses.silentRounds);
}

void PauseBeforeNextRound(ChatState& state, int milliseconds) {
  int left = milliseconds;
  // After an unrelated event the loop sleeps on for what is left.
  while (left > 0 && !state.MessageSent && !state.NewMessage && !state.StopChat && !TextSettingChanged(state))
    left = state.host.pump->WaitForEventsUpTo(left);
}

}  // namespace parlivo
