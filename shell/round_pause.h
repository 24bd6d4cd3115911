// The pause before the next search round after a round that showed no answer.
// On a small drive such a round takes microseconds, and on a large one it
// reads every text again: without a pause the chat would keep a processor
// busy until the user sends another sentence. The pause grows while the
// rounds stay silent and ends at once when a message is sent or End Chat is
// pressed, so the next sentence is searched as promptly as ever.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

// The pause after the n-th round in a row without an answer shown (n from 1):
// half a second, doubling with each further one, at most eight seconds.
int RoundPauseMilliseconds(int silentRounds);

// Sleeps on the window system's events for up to `milliseconds`; a message
// sent (NewMessage) or End Chat (StopChat) ends it at once.
void PauseBeforeNextRound(ChatState& state, int milliseconds);

}  // namespace parlivo
