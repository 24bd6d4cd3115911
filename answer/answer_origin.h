// Where the answer on display came from: kept when an answer is shown, from
// the origin of the text in workspace, and forgotten as soon as the answer
// area shows anything else. The answer's menu reads it.
#pragma once

#include <string>

#include "shell/chat_state.h"

namespace parlivo {

// The file line in which line MatchLine of workspace begins.
long MatchLineInFile(const ChatState& state);
// Keeps the origin of the answer in AnswerText, as it is about to be put into Label3.
void KeepAnswerOrigin(ChatState& state);
// The origin of the answer on display, or null when none is on display.
const AnswerOrigin* ShownAnswerOrigin(const ChatState& state);

}  // namespace parlivo
