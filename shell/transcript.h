// The transcript of the chat in Memo2.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

inline constexpr long kTranscriptLineLimit = 200;

// Adds the two lines when Memo2 holds fewer than 200 laid-out lines.
void AddTranscriptPair(ChatState& state, std::string_view first, std::string_view second);

}  // namespace parlivo
