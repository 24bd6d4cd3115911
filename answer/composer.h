// Turns the matching line of workspace into the computer's reply: the sentence
// around it, cleaned, after a typing delay, shown in Label3 and written to the transcript.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

void ComposeAnswer(ChatState& state);

}  // namespace parlivo
