// The keywords of a message: the words of a to z that are long enough and not
// among the first stop words of the focus level, and the query made of them.
#pragma once

#include <array>
#include <string_view>

#include "shell/chat_state.h"

namespace parlivo {

extern const std::array<std::string_view, 42> StopWords;

// How many stop words are tested at focus level 1..4: 42, 21, 10, 1.
int StopWordsTested(int focusLevel);

bool IsKeyword(const Text255& word, int focusLevel);

// Transmit: analyses memo1's message, sets up its query and hands it to the chat.
void Button4Click(ChatState& state);

}  // namespace parlivo
