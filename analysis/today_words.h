// Where the words of today's text part: at every character that is no
// letter, mark or digit (a blank, a stop, an apostrophe, a hyphen), and where
// ICU's word break iterator parts two words, which is how the words of the
// scripts written without blanks (Chinese, Japanese, Thai, Lao, Khmer,
// Burmese) are found. Between two letters or digits of ASCII it never does,
// so a text of ASCII words is parted as by its blanks and marks alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace parlivo {

// The edges of the words of one UTF-8 text, which must outlive it. ICU is
// asked only when an edge between two word characters beyond ASCII is.
class WordEdges {
 public:
  explicit WordEdges(std::string_view text) : text_(text) {}
  // Whether a word may begin or end at byte `at` (0 to the text's size).
  bool IsEdge(std::size_t at);

 private:
  bool IcuBreaksAt(std::size_t at);
  std::string_view text_;
  std::vector<std::int32_t> breaks_;  // ICU's, in order, found at the first need
  bool broken_ = false;
};

// Where `term` first stands in the text as a whole word, both its ends edges
// of words; npos where it does not.
std::size_t FirstWholeWord(std::string_view text, std::string_view term);

// The words of a text, as byte ranges [begin, end): its runs of letters,
// marks and digits, parted where ICU parts them.
std::vector<std::pair<std::size_t, std::size_t>> TodayWords(std::string_view text);

}  // namespace parlivo
