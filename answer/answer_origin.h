// Where the answer on display came from: kept when an answer is shown, from
// the origin of the text in workspace, and forgotten as soon as the answer
// area shows anything else. The answer's menu reads it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "shell/chat_state.h"

namespace parlivo {

// A piece of a line of workspace that went into an answer, as bytes `from`
// to `to` (0-based, the end excluded) of line `line`; the answer takes its
// pieces in order.
struct AnswerPiece {
  long line = 0;
  std::size_t from = 0, to = 0;
};

// The file line in which line MatchLine of workspace begins.
long MatchLineInFile(const ChatState& state);
// Keeps the origin of the answer in AnswerText, as it is about to be put
// into Label3, cut from `pieces` of workspace: where it begins and ends.
void KeepAnswerOrigin(ChatState& state, const std::vector<AnswerPiece>& pieces);
// The origin of the answer on display, or null when none is on display.
const AnswerOrigin* ShownAnswerOrigin(const ChatState& state);

}  // namespace parlivo
