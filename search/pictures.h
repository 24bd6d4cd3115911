// Bitmaps met during the search, shown for three seconds while an answer is on display.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

void ShowPicture(ChatState& state, const Text255& path);

}  // namespace parlivo
