// Transmit (Button4): the message in memo1 becomes keywords and a query for
// the running chat. Enter presses it in the chat layout; the monologue and
// Backtrack press it by calling it, inside the running search.
#pragma once

#include <string_view>

#include "shell/chat_state.h"

namespace parlivo {

void Button4Click(ChatState& state);

// The keywords and the query of a message by the chat's text rule; false,
// with the query as it was, when the message gives no keyword.
bool AnalyseMessage(ChatState& state, std::string_view message);

}  // namespace parlivo
