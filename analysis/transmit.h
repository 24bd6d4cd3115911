// Transmit (Button4): the message in memo1 becomes keywords and a query for
// the running chat. Enter presses it in the chat layout; the monologue and
// Backtrack press it by calling it, inside the running search.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

void Button4Click(ChatState& state);

}  // namespace parlivo
