// The byte-string tests of the file loop: whole words, the case-blind search
// and the line count, across the blocks of 16 and 32 bytes of their fast paths.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search/term_search.h"
#include "shell/ascii_case.h"

namespace parlivo {
namespace {

QueryView ViewOf(const std::vector<std::string_view>& terms) {
  QueryView view;
  view.needsATerm = true;
  for (std::string_view term : terms) view.terms[static_cast<std::size_t>(view.termCount++)] = term;
  return view;
}

TEST(TermSearch, StandsAsWholeWord) {
  struct Case {
    std::string_view line, term;
    bool stands;
  } cases[] = {
      {"the cat sat", "cat", true},
      {"cat", "cat", true},
      {"concat", "cat", false},
      {"cats", "cat", false},
      {"scat, cat.", "cat", true},
      {"cat1", "cat", true},
      {"\xe9"
       "cat\xe9",
       "cat", true},
      {"", "cat", false},
      {"cat", "", false},
      {"ca", "cat", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StandsAsWholeWord(c.line, c.term), c.stands) << c.line << " / " << c.term;
}

TEST(TermSearch, AnyTermStandsInTheLineReadInLowerCase) {
  EXPECT_TRUE(AnyTermStandsInLine(ViewOf({"dog", "cat"}), "The CAT sat"));
  EXPECT_FALSE(AnyTermStandsInLine(ViewOf({"dog", "cat"}), "The CATS sat"));
  EXPECT_FALSE(AnyTermStandsInLine(ViewOf({}), "cat"));
}

TEST(TermSearch, OccursCaseBlindTable) {
  const std::string block(16, '.');
  struct Case {
    std::string text;
    std::string_view term;
    bool occurs;
  } cases[] = {
      {"", "", true},
      {"", "a", false},
      {"CAT", "cat", true},
      {"cAt", "cat", true},
      {"cat", "Cat", false},                               // a capital in the term never matches
      {"\xc3\x81t", "at", false},                          // bytes above 127 keep their case
      {"@bc", "`bc", false},                               // the 0x20 bit folds letters only
      {block + "CAT", "cat", true},                        // in the tail after the last block
      {block.substr(0, 14) + "CAT" + block, "cat", true},  // across the first block's end
      {block.substr(0, 15) + "cAT" + block, "cat", true},  // first letter in the last lane
      {block + block.substr(0, 15) + "Cat", "cat", true},  // ends at the very end
      {block + block.substr(0, 15) + "Ca", "cat", false},  // cut off at the end
      {block + "CXT" + block, "cat", false},               // first and last letters, middle wrong
      {std::string(40, 'a'), std::string_view("aaaaaaaaaaaaaaaaa"), true},  // longer than a block
      {std::string(16, 'a'), std::string_view("aaaaaaaaaaaaaaaaa"), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OccursCaseBlind(c.text, c.term), c.occurs) << c.text << " / " << c.term;
}

// Every place and length around the ends of the blocks of 16 and of 32.
TEST(TermSearch, OccursCaseBlindAtEveryPlaceAroundTheBlocks) {
  for (const std::string_view term : {"x", "qz", "fox", "abcdefghijklmnop", "abcdefghijklmnopq"}) {
    for (std::size_t length = 0; length <= 80; ++length) {
      for (std::size_t at = 0; at + term.size() <= length; ++at) {
        std::string text(length, 'o');
        for (std::size_t i = 0; i < term.size(); ++i) text[at + i] = static_cast<char>(term[i] - 32);
        EXPECT_TRUE(OccursCaseBlind(text, term)) << term << " at " << at << " in " << length;
        text[at + term.size() - 1] = '!';
        EXPECT_FALSE(OccursCaseBlind(text, term)) << term << " at " << at;
      }
    }
  }
}

TEST(TermSearch, HoldsCaseBlindFindsPiecesByTheirFirstByte) {
  const struct {
    std::string_view text, piece;
    bool holds;
  } cases[] = {
      {"README.TXT", ".txt", true},
      {"notes.Txt", ".txt", true},
      {"a.tx", ".txt", false},
      {"..txt", ".txt", true},
      {"a.txt.bmp", ".bmp", true},
      {"", ".txt", false},
      {"x", "", true},
      {"C:\\WINDOWS\\X", "\\windows\\", true},
      {"c:\\windowsx", "\\windows\\", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HoldsCaseBlind(c.text, c.piece), c.holds) << c.text << " / " << c.piece;
}

TEST(TermSearch, AnyTermInText) {
  EXPECT_TRUE(AnyTermInText(ViewOf({"dog", "cat"}), "a concatenation"));
  EXPECT_FALSE(AnyTermInText(ViewOf({"dog", "cat"}), "a bird"));
  EXPECT_FALSE(AnyTermInText(ViewOf({}), "anything"));
}

std::string Lines(int count, std::size_t width) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(width, 'w') + "\r\n";
  return text;
}

TEST(TermSearch, LineAfterLastTestedTable) {
  struct Case {
    std::string text;
    std::int32_t after;
  } cases[] = {
      {"", 1},
      {"a", 2},
      {"a\r\n", 2},
      {"a\r\nb", 3},
      {"a\rb\nc", 2},  // a lone CR or LF ends no line
      {"\n\r\n", 2},
      {std::string(15, 'w') + "\r\n", 2},        // CR in the first block's last lane
      {std::string(14, 'w') + "\r\n" + "x", 3},  // CR LF just inside the first block
      {std::string(16, 'w') + "\r\n", 2},        // LF past it
      {Lines(8, 2) + "tail", 10},                // several in one block
      {Lines(600, 3), kLinesTested + 1},         // counts stop at 500
      {Lines(500, 3), kLinesTested + 1},
      {Lines(499, 3) + "tail", kLinesTested + 1},
      {Lines(500, 3) + "tail", kLinesTested + 1},
      {Lines(498, 3) + "tail", kLinesTested},
      {Lines(300, 40), 301},              // past 32 blocks of lane counts
      {Lines(700, 1), kLinesTested + 1},  // 500 reached inside one sum of lane counts
      {std::string(1000, '\r') + "\n", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(LineAfterLastTested(c.text), c.after) << c.text.substr(0, 40);
}

// A CR LF at every place around the ends of the blocks of 16 and of 32, with
// text before and after.
TEST(TermSearch, LineAfterLastTestedAtEveryPlaceAroundTheBlocks) {
  for (std::size_t at = 0; at <= 72; ++at) {
    for (std::size_t after = 0; after <= 3; ++after) {
      const std::string text = std::string(at, 'w') + "\r\n" + std::string(after, 'w');
      EXPECT_EQ(LineAfterLastTested(text), after == 0 ? 2 : 3) << at << " " << after;
    }
  }
}

// Random texts of the letters of the terms in both cases, line ends and
// others, against a plain search in the lower-cased text and a plain count.
TEST(TermSearch, AgreesWithThePlainSearchAndCountOnRandomTexts) {
  std::mt19937 random(12);
  const std::string_view alphabet = "abcABC\r\n\r\n. \xc1\xe1";
  const std::string_view terms[] = {"a", "ab", "abc", "cab", "abcabcabcabcabcab", "bc.", "a b"};
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 1200, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    std::string lowered = text;
    for (char& c : lowered) c = LowerChar(c);
    for (const std::string_view term : terms)
      ASSERT_EQ(OccursCaseBlind(text, term), lowered.find(term) != std::string::npos)
          << text << " / " << term;
    long lines = 0;
    for (std::size_t i = 1; i < text.size() && lines < kLinesTested; ++i)
      lines += text[i] == '\n' && text[i - 1] == '\r';
    if (lines < kLinesTested && !text.empty() && !text.ends_with("\r\n")) ++lines;
    ASSERT_EQ(LineAfterLastTested(text), lines + 1) << text;
  }
}

}  // namespace
}  // namespace parlivo
