#include "search/today_match.h"

#include <string>

#include "analysis/unicode_text.h"

namespace parlivo {
namespace {

// The character that ends just before byte `at` of a UTF-8 text.
char32_t CharBefore(std::string_view text, std::size_t at) {
  std::size_t start = at - 1;
  while (start > 0 && at - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return CharAt(text, start).code;
}

bool TermIsAscii(std::string_view term) { return IsAscii(term); }

}  // namespace

bool StandsAsWholeTodayWord(std::string_view foldedLine, std::string_view term) {
  if (term.empty()) return false;
  for (std::size_t at = foldedLine.find(term); at != std::string_view::npos; at = foldedLine.find(term, at + 1)) {
    const std::size_t end = at + term.size();
    const bool startsWord = at == 0 || !IsWordCharacter(CharBefore(foldedLine, at));
    const bool endsWord = end == foldedLine.size() || !IsWordCharacter(CharAt(foldedLine, end).code);
    if (startsWord && endsWord) return true;
  }
  return false;
}

bool AnyTermStandsInTodayLine(const QueryView& view, std::string_view line) {
  if (view.termCount == 0) return false;
  const std::string folded = Folded(line);
  for (int i = 0; i < view.termCount; ++i) {
    if (StandsAsWholeTodayWord(folded, view.terms[static_cast<std::size_t>(i)])) return true;
  }
  return false;
}

bool AnyTermInTodayText(const QueryView& view, std::string_view text) {
  if (view.termCount == 0) return false;
  const std::string folded = Folded(text);
  for (int i = 0; i < view.termCount; ++i) {
    if (folded.find(view.terms[static_cast<std::size_t>(i)]) != std::string::npos) return true;
  }
  return false;
}

bool TodaySectionMayAnswer(const QueryView& view, std::string_view raw, bool markdown) {
  if (markdown || !IsAscii(raw)) return true;
  for (int i = 0; i < view.termCount; ++i) {
    const std::string_view term = view.terms[static_cast<std::size_t>(i)];
    if (TermIsAscii(term) && OccursCaseBlind(raw, term)) return true;
  }
  return false;
}

}  // namespace parlivo
