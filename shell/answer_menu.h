// What the answer's menu does, without any toolkit: where the answer it
// speaks of came from, its file opened or shown in its folder by the desktop,
// and its text copied; and what screen readers are told of the answer area.
#pragma once

#include <functional>
#include <string>

#include "shell/chat_state.h"

namespace parlivo {

// Shows the user a text beside the answer (the menu's own way).
using TellUser = std::function<void(const std::string& text)>;

// The answer the menu speaks of: the one on display, or, while "Try another
// sentence" follows it in the rounds of the same message, the last one shown.
// Null when there is none.
const AnswerOrigin* AnswerSpokenOf(const ChatState& state);
// Whether there is such an answer, so that the menu's items about it may be used.
bool AnswerOnDisplay(const ChatState& state);
// "c:\notes\cafe.txt, line 1" ("lines 2–3" for an answer that spans them,
// "page 3, line 12" in a PDF, "paragraph 4" in any other document): the file
// as the program names it and the place in it.
std::string OriginText(const AnswerOrigin& origin);
// The origin's text and, on a line of its own, the host path; empty while
// the menu speaks of no answer.
std::string WhereIsThisFrom(const ChatState& state);
// Each does nothing while the menu speaks of no answer (or no desktop or host
// path is known). Where the desktop cannot do it, `tell` is given what to
// say, naming the file, perhaps later (from the pump).
void OpenAnswerFile(ChatState& state, const TellUser& tell);
void ShowAnswerInFolder(ChatState& state, const TellUser& tell);
void CopyAnswer(ChatState& state);

// Called at each change of the answer area and where a round ends by saying
// "Try another sentence": tells screen readers (AnswerNotes.onAnnounce) of an
// answer when it is not the one last told in the rounds of this message, of
// "Try another sentence" once after each message, and of any other text as
// it comes.
void FollowAnswerArea(ChatState& state);

}  // namespace parlivo
