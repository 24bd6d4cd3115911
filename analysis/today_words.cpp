/*
 * Finds the word edges of a UTF-8 text and uses them to list its words or to locate a whole term.
 * TodayWords and FirstWholeWord each make a WordEdges and ask IsEdge, which settles the text's
 * ends, non-word characters and ASCII pairs itself and leaves the rest to ICU. The ICU breaks are
 * worked out once per WordEdges and then searched.
 */
#include "analysis/today_words.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

#include "analysis/unicode_text.h"

namespace parlivo {
namespace {

// Made once for each thread that asks (making one reads ICU's rules).
icu::BreakIterator* WordBreaker() {
  thread_local const std::unique_ptr<icu::BreakIterator> breaker = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  return breaker.get();
}

bool IsAsciiWordCharacter(char32_t code) { return code < 0x80 && IsWordCharacter(code); }

}  // namespace

bool WordEdges::IsEdge(std::size_t at) {
  if (at == 0 || at >= text_.size()) return true;
  const Utf8Char before = CharBefore(text_, at);
  const Utf8Char after = CharAt(text_, at);
  if (!before.valid || !after.valid || !IsWordCharacter(before.code) || !IsWordCharacter(after.code))
    return true;
  if (IsAsciiWordCharacter(before.code) && IsAsciiWordCharacter(after.code)) return false;
  return IcuBreaksAt(at);
}

bool WordEdges::IcuBreaksAt(std::size_t at) {
  if (!broken_) {
    // Set before the attempt, so a failure is not retried; breaks_ then stays empty and ICU parts
    // nothing in this text.
    broken_ = true;
    icu::BreakIterator* breaker = WordBreaker();
    UErrorCode status = U_ZERO_ERROR;
    UText text = UTEXT_INITIALIZER;
    utext_openUTF8(&text, text_.data(), static_cast<std::int64_t>(text_.size()), &status);
    if (breaker && U_SUCCESS(status)) {
      // The native index of a UTF-8 text is its byte offset.
      breaker->setText(&text, status);
      // The breaker belongs to the thread, not to this object, so its positions are copied out;
      // they come in ascending order, as the binary search below needs.
      for (std::int32_t b = breaker->first(); U_SUCCESS(status) && b != icu::BreakIterator::DONE;
           b = breaker->next())
        breaks_.push_back(b);
    }
    utext_close(&text);
  }
  return std::binary_search(breaks_.begin(), breaks_.end(), static_cast<std::int32_t>(at));
}

std::size_t FirstWholeWord(std::string_view text, std::string_view term) {
  if (term.empty()) return std::string_view::npos;
  WordEdges edges(text);
  // A rejected hit moves on by one byte: in "concat cat" the term "cat" fails at 3, inside a word,
  // and is found at 7.
  for (std::size_t at = text.find(term); at != std::string_view::npos; at = text.find(term, at + 1))
    if (edges.IsEdge(at) && edges.IsEdge(at + term.size())) return at;
  return std::string_view::npos;
}

std::vector<std::pair<std::size_t, std::size_t>> TodayWords(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> words;
  WordEdges edges(text);
  std::size_t begin = 0;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = CharAt(text, i);
    const bool wordCharacter = c.valid && IsWordCharacter(c.code);
    // Closing comes before opening, so one character can end a word and begin the next at the same
    // byte.
    if (inWord && (!wordCharacter || edges.IsEdge(i))) {
      words.emplace_back(begin, i);
      inWord = false;
    }
    if (wordCharacter && !inWord) {
      begin = i;
      inWord = true;
    }
    i += c.length;
  }
  if (inWord) words.emplace_back(begin, text.size());
  return words;
}

}  // namespace parlivo
