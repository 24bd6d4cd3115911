// The pause before the next search round after a round that showed no answer.
// On a small drive such a round takes microseconds, and on a large one it
// reads every text again: without a pause the chat would keep a processor
// busy until the user sends another sentence. The pause grows while the
// rounds stay silent and ends at once when a message is sent or End Chat is
// pressed, so the next sentence is searched as promptly as ever.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

// What the session loop keeps between rounds to choose the next pause.
struct RoundPauses {
  int silentRounds = 0;   // rounds in a row that showed no answer and read what they met
  int retriesAtOnce = 0;  // rounds in a row run again at once, see NextRoundPause
};

// The pause after the n-th silent round in a row (n from 1): half a second,
// doubling with each further one, at most eight seconds.
int RoundPauseMilliseconds(int silentRounds);

// The pause (0 for none) after a round. A round that showed an answer starts
// the count again. Two kinds of silent round are followed at once by the next,
// as every round always was, so that a message is not kept waiting by chance:
// the first round run wholly with a new message (its random start may have
// left the answer's folder unread), and an exploring round whose random start
// let no candidate through, which left unread all it met (on a drive of one
// file, two rounds in seven); a drive without candidates leaves every round
// so, and after 20 of them in a row the pauses go on.
int NextRoundPause(RoundPauses& pauses, bool answerShown, bool firstRoundOfMessage, bool startLeftAllUnread);

// Sleeps on the window system's events for up to `milliseconds`; a message
// sent since the round began (MessageSent, NewMessage), End Chat (StopChat)
// or a change of the setting for today's text ends it at once, or leaves it out.
void PauseBeforeNextRound(ChatState& state, int milliseconds);

}  // namespace parlivo
