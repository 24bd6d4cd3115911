#include "search/today_match.h"

#include <string>

#include "analysis/today_words.h"
#include "analysis/unicode_text.h"

namespace parlivo {
namespace {

bool TermIsAscii(std::string_view term) { return IsAscii(term); }

// Whether a section beyond ASCII holds a character that reads as an ASCII
// letter or digit once decoded, in an encoding it may be read in: the bytes
// of such a character in UTF-8 stand by chance in many a binary file, which
// is read as Windows-1252.
bool HoldsCharacterReadAsAscii(std::string_view raw) {
  const SectionEncodings encodings = EncodingsOfSection(raw);
  if (encodings.utf8) {
    for (const std::string& encoding : Utf8ReadAsAsciiWord()) {
      if (raw.find(encoding) != std::string_view::npos) return true;
    }
  }
  return encodings.windows1252 && raw.find_first_of(Windows1252ReadAsAsciiWord()) != std::string_view::npos;
}

}  // namespace

bool StandsAsWholeTodayWord(std::string_view foldedLine, std::string_view term) {
  return FirstWholeWord(foldedLine, term) != std::string_view::npos;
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

// An ASCII term stands in a decoded section only where its bytes show it, or
// where a character reads as an ASCII letter; a term beyond ASCII never
// stands in a section of ASCII bytes.
bool TodaySectionMayAnswer(const QueryView& view, std::string_view raw, bool markdown) {
  if (markdown) return true;
  const bool ascii = IsAscii(raw);
  bool asciiTerms = false;
  for (int i = 0; i < view.termCount; ++i) {
    const std::string_view term = view.terms[static_cast<std::size_t>(i)];
    if (!TermIsAscii(term)) {
      if (!ascii) return true;
      continue;
    }
    asciiTerms = true;
    if (OccursCaseBlind(raw, term)) return true;
  }
  return asciiTerms && !ascii && HoldsCharacterReadAsAscii(raw);
}

}  // namespace parlivo
