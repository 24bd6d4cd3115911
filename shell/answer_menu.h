// What the answer's menu does, without any toolkit: where the answer on
// display came from, its file opened or shown in its folder by the desktop,
// and its text copied.
#pragma once

#include <string>

#include "shell/chat_state.h"

namespace parlivo {

// Whether an answer is on display, so that the menu's items about it may be used.
bool AnswerOnDisplay(const ChatState& state);
// "c:\notes\cafe.txt, line 1" ("lines 2–3" for an answer that spans them,
// "page 3, line 12" in a PDF, "paragraph 4" in any other document) and, on a
// line of its own, the host path; empty while no answer is on display.
std::string WhereIsThisFrom(const ChatState& state);
// Each does nothing while no answer is on display (or no desktop or host path is known).
void OpenAnswerFile(ChatState& state);
void ShowAnswerInFolder(ChatState& state);
void CopyAnswer(ChatState& state);

}  // namespace parlivo
