// The tests of the file loop over plain byte strings: whole words in a line,
// terms anywhere in a text ignoring the case of A-Z, and the lines a text
// has. They let the loop pass over a text, or a line, in which no term of the
// query can stand, with the same effects as testing it line by line.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace parlivo {

// The file loop tests lines 1 to this of a text.
inline constexpr long kLinesTested = 500;

// What the query needs of a line, taken afresh after every pump: a Transmit
// inside a pump may set up another query, and a recalled file may replace the text.
struct QueryView {
  // True when a line in which no term stands can never answer, so that such
  // lines may be passed over without evaluating the query for them.
  bool needsATerm = false;
  std::array<std::string_view, 26> terms{};
  int termCount = 0;
};

// Whether `term` stands in `loweredLine` as a whole word: at its first
// occurrence whose neighbours (or the ends of the line) are not letters a to z.
bool StandsAsWholeWord(std::string_view loweredLine, std::string_view term);

// Whether some term of the view stands as a whole word in the line, read with A-Z as a-z.
bool AnyTermStandsInLine(const QueryView& view, std::string_view line);

// Whether `term` occurs in `text` when A-Z of the text are read as a-z. A
// term with a capital in it never does.
bool OccursCaseBlind(std::string_view text, std::string_view term);

// The same for a short lower-case piece that begins with a byte other than a
// letter, such as ".txt" or "\\dos\\", in a name or a path: found by that first byte.
bool HoldsCaseBlind(std::string_view text, std::string_view piece);

// Whether some term of the view occurs anywhere in the text, ignoring the case of A-Z.
bool AnyTermInText(const QueryView& view, std::string_view text);

// One past the last line that the line loop would test in the text: its lines
// counted by their CR LF ends, at most kLinesTested of them.
std::int32_t LineAfterLastTested(std::string_view text);

}  // namespace parlivo
