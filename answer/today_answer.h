// The answer's steps for today's text, by characters: the raw answer cut out
// around the matching line as described, its texts bounded at 255 characters
// (not bytes; a word that the bound would cut is left out whole), the
// printable characters (every one but the controls), the blanks, the first
// letter's capital, the final full stop after a letter of any script, the
// found keyword's highlight found by folding, and the cut of an answer longer
// than 120 characters. No character is ever cut in two.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "answer/answer_origin.h"
#include "shell/chat_state.h"

namespace parlivo {

inline constexpr std::size_t kAnswerCharacters = 255;

// The first 255 characters of a text; where they end inside a word, the
// text ends before that word.
std::string_view WithinAnswerBound(std::string_view text);

// The matching line and the two after it, cut at sentence ends, with the
// tail of the line before in front: the raw answer of workspace around MatchLine.
std::string GatherTodayAnswer(const ChatState& state, std::vector<AnswerPiece>& pieces);
std::string PrintableCharacters(std::string_view raw);
// Whether a term stands as a whole word before the first "." of the line, read folded.
bool TodayTermBeforeFirstStop(std::string_view line, std::string_view term);
// The leading and trailing blanks dropped, runs of blanks made one, the
// first character a capital, and a full stop after a last letter.
void TidyTodayAnswer(std::string& answer);
void HighlightTodayKeyword(std::string& answer, std::string_view keyword);
void CutLongTodayAnswer(std::string& answer);

}  // namespace parlivo
