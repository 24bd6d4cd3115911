// The keywords of a message with today's text: its words (runs of the
// letters, marks and digits of every script, parted where ICU parts the words
// of scripts written without blanks), folded by simple case folding, at least
// three characters long (a word of ideographs one), and not among the stop
// words of the focus level, English or of those scripts. Lengths count
// characters; the plural rule is the described one.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

void CutTodayKeywords(ChatState& state, const Text255& message, int focusLevel);
void OrderTodayKeywords(ChatState& state, int focusLevel);
void DropTodayPlurals(ChatState& state);
// QueryText as described, but a keyword that does not fit whole into its 255
// bytes is left out, so that no term ends inside a character.
void ComposeTodayQueryText(ChatState& state);

}  // namespace parlivo
