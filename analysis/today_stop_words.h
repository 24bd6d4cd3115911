// The stop words of today's text beyond English: the commonest words of the
// languages whose scripts ICU parts into words without blanks (Chinese and
// Japanese, Thai, Lao, Khmer, Burmese), where the length of a word says
// little of its weight: "我的猫在哪里" (where is my cat) leaves 猫 (cat).
#pragma once

#include <string_view>

namespace parlivo {

// Whether a folded word is among the first stop words of its language that
// the focus level tests: as many as of the English ones (42, 21, 10 or 1),
// the commonest first.
bool IsTodayStopWord(std::string_view folded, int focusLevel);

}  // namespace parlivo
