#include "answer/today_answer.h"

#include <string>
#include <vector>

#include "analysis/today_words.h"
#include "analysis/unicode_text.h"
#include "shell/controls.h"

namespace parlivo {
namespace {

constexpr std::size_t kLongAnswer = 120;
constexpr std::size_t kCutSearchPositions = 21;

// At most 255 bytes of the text, with no character cut.
Text255 Bounded(std::string_view text) { return Text255(text.substr(0, WholeUtf8Within(text, 255))); }

}  // namespace

Text255 PrintableCharacters(std::string_view raw) {
  std::string kept;
  for (std::size_t i = 0; i < raw.size();) {
    const Utf8Char c = CharAt(raw, i);
    // A character that the bound of a line cut in two is no character.
    if (c.valid && !IsControlCharacter(c.code)) kept.append(raw.substr(i, c.length));
    i += c.length;
  }
  return Bounded(kept);
}

bool TodayTermBeforeFirstStop(std::string_view line, std::string_view term) {
  const std::string folded = Folded(line);
  const std::size_t stop = folded.find('.');
  if (stop == std::string::npos) return false;
  // The words are parted as in the whole line; the first whole one tells.
  const std::size_t at = FirstWholeWord(folded, term);
  return at != std::string::npos && at < stop;
}

void CapitalizeFirstCharacter(Text255& answer) {
  if (answer.empty()) return;
  const std::string_view text = answer.view();
  const Utf8Char first = CharAt(text, 0);
  if (!first.valid) return;
  std::string capital;
  AppendChar(capital, UpperCharacter(first.code));
  capital.append(text.substr(first.length));
  answer = Bounded(capital);
}

bool EndsInLetterCharacter(const Text255& answer) {
  const std::string_view text = answer.view();
  if (text.empty()) return false;
  const Utf8Char last = CharBefore(text, text.size());
  return last.valid && IsLetterCharacter(last.code);
}

// The first occurrence of the keyword in the answer read folded is found
// character by character, so that each of its characters is upper-cased in place.
void HighlightTodayKeyword(Text255& answer, std::string_view keyword) {
  const std::string_view text = answer.view();
  std::string folded;
  std::vector<std::size_t> charStart;  // where in `text` each byte of `folded` came from
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = CharAt(text, i);
    const std::string one = Folded(text.substr(i, c.length));
    for (std::size_t k = 0; k < one.size(); ++k) charStart.push_back(i);
    folded += one;
    i += c.length;
  }
  if (keyword.empty()) return;
  const std::size_t at = folded.find(keyword);
  if (at == std::string::npos) return;
  const std::size_t from = charStart[at];
  const std::size_t lastByte = charStart[at + keyword.size() - 1];
  std::string highlighted(text.substr(0, from));
  for (std::size_t i = from; i <= lastByte && i < text.size();) {
    const Utf8Char c = CharAt(text, i);
    if (c.valid) {
      AppendChar(highlighted, UpperCharacter(c.code));
    } else {
      highlighted.append(text.substr(i, c.length));
    }
    i += c.length;
  }
  const std::size_t after = OffsetOfCharacter(text.substr(lastByte), 1) + lastByte;
  highlighted.append(text.substr(after));
  answer = Bounded(highlighted);
}

void CutLongTodayAnswer(Text255& answer) {
  const std::string_view text = answer.view();
  const std::size_t length = CharacterCount(text);
  if (length <= kLongAnswer) return;
  // Characters length - 1 down to length - 21 (1-based), searched from the right.
  for (std::size_t k = length - 1; k >= length - kCutSearchPositions; --k) {
    const std::size_t at = OffsetOfCharacter(text, k - 1);
    if (text[at] == '.') {
      answer.Truncate(at + 1);
      return;
    }
  }
}

}  // namespace parlivo
