// "Print last chat": the transcript in Memo2 on the default printer.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

// Prints every laid-out line of Memo2 in the window font; says "No chat to
// print yet" when it is empty, and reports a printer error by its code.
void Button5Click(ChatState& state);

}  // namespace parlivo
