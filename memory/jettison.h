// "Jettison memorized": forgetting every memorized answer, once the user agrees.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

// Empties the index in memory; index.dat follows when the window closes.
void Button8Click(ChatState& state);

}  // namespace parlivo
