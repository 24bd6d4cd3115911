// imagetimer: a picture that the search showed goes after its three seconds.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

void imagetimerTimer(ChatState& state);

}  // namespace parlivo
