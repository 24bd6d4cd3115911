// What the answer's menu does, without any toolkit: where the answer on
// display came from, its file opened or shown in its folder by the desktop,
// and its text copied.
#pragma once

#include <functional>
#include <string>

#include "shell/chat_state.h"

namespace parlivo {

// Shows the user a text beside the answer (the menu's own way).
using TellUser = std::function<void(const std::string& text)>;

// Whether an answer is on display, so that the menu's items about it may be used.
bool AnswerOnDisplay(const ChatState& state);
// "c:\notes\cafe.txt, line 1" and, on a line of its own, the host path;
// empty while no answer is on display.
std::string WhereIsThisFrom(const ChatState& state);
// Each does nothing while no answer is on display (or no desktop or host
// path is known). Where the desktop cannot do it, `tell` is given what to
// say, naming the file, perhaps later (from the pump).
void OpenAnswerFile(ChatState& state, const TellUser& tell);
void ShowAnswerInFolder(ChatState& state, const TellUser& tell);
void CopyAnswer(ChatState& state);

}  // namespace parlivo
