// The text a chat reads, picked as it starts from the user's setting for
// today's text: the controls then hold that chat's text (UTF-8 with today's).
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

void PickTextRule(ChatState& state);

}  // namespace parlivo
