// The answer's steps that read characters, for today's text: the printable
// characters are kept (every one but the controls), the first letter's
// capital, the final full stop after a letter of any script, the found
// keyword's highlight found by folding, and the cut of an answer longer than
// 120 characters. The bound of 255 is in bytes, and never cuts a character.
#pragma once

#include "shell/bounded_text.h"

namespace parlivo {

Text255 PrintableCharacters(std::string_view raw);
// Whether a term stands as a whole word before the first "." of the line, read folded.
bool TodayTermBeforeFirstStop(std::string_view line, std::string_view term);
void CapitalizeFirstCharacter(Text255& answer);
bool EndsInLetterCharacter(const Text255& answer);
void HighlightTodayKeyword(Text255& answer, std::string_view keyword);
void CutLongTodayAnswer(Text255& answer);

}  // namespace parlivo
