// What the answer's menu does, without any toolkit: where the answer on
// display came from, its file opened or shown in its folder by the desktop,
// its text copied, and today's text switched on or off for the next chat.
#pragma once

#include <string>

#include "shell/chat_state.h"

namespace parlivo {

// Whether an answer is on display, so that the menu's items about it may be used.
bool AnswerOnDisplay(const ChatState& state);
// "c:\notes\cafe.txt, line 1" and, on a line of its own, the host path;
// empty while no answer is on display.
std::string WhereIsThisFrom(const ChatState& state);
// Each does nothing while no answer is on display (or no desktop or host path is known).
void OpenAnswerFile(ChatState& state);
void ShowAnswerInFolder(ChatState& state);
void CopyAnswer(ChatState& state);

// The rule of a chat, from the user's setting, picked as the chat starts: the
// controls then hold that chat's text (UTF-8 with today's text).
void PickTextRule(ChatState& state);

}  // namespace parlivo
