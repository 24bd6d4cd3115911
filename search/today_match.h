// The file loop's tests for today's text: a term stands as a whole word when
// both its ends are edges of words (analysis/today_words.h: no letter, mark
// or digit of any script beside it, or a part between two words that ICU
// finds), and the line is read folded by simple case folding. Terms are
// folded already.
#pragma once

#include <string_view>

#include "search/term_search.h"

namespace parlivo {

bool StandsAsWholeTodayWord(std::string_view foldedLine, std::string_view term);
// Whether some term of the view stands as a whole word in the (unfolded) line.
bool AnyTermStandsInTodayLine(const QueryView& view, std::string_view line);
// Whether some term of the view occurs anywhere in the (unfolded) text.
bool AnyTermInTodayText(const QueryView& view, std::string_view text);
// Whether a section as read may hold a term once decoded, judged on its
// bytes where that is sound: decoding keeps every ASCII byte as it is, and
// only a few characters beyond ASCII read as ASCII letters once composed and
// folded, so an ASCII term is looked for in the bytes as the described
// search does. A Markdown note's marks may part a word, so it is always read.
bool TodaySectionMayAnswer(const QueryView& view, std::string_view raw, bool markdown);

}  // namespace parlivo
