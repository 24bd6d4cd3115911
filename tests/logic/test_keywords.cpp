// Keywords of a message: the stop words by focus level, cutting words, the
// longest-first order, the plural rule and the query text made of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/keywords.h"
#include "analysis/transmit.h"
#include "support/fakes.h"

namespace parlivo {
namespace {

using testing::TestChat;

std::vector<std::string> Keywords(const ChatState& state) {
  std::vector<std::string> words;
  // KeywordList is used from 1, so the loop runs to KeywordCount inclusive. Going further would
  // read words left over from earlier messages.
  for (int k = 1; k <= state.KeywordCount; ++k) words.push_back(state.KeywordList[k].str());
  return words;
}

TEST(StopWords, FortyTwoInOrderWithSomeTwice) {
  // A hard stop, because the lines below index up to 41 and must not run past a shorter table.
  ASSERT_EQ(StopWords.size(), 42u);
  EXPECT_EQ(StopWords[0], "the");
  // Positions matter because a focus level tests only the first part of the table. "her" at 9 is
  // still refused at level 3 where "did" passes, "would" at 20 is still refused at level 2 where
  // "going" passes, and "was" at 41 is reached at level 1.
  EXPECT_EQ(StopWords[9], "her");
  EXPECT_EQ(StopWords[20], "would");
  EXPECT_EQ(StopWords[18], "some");
  EXPECT_EQ(StopWords[23], "some");
  EXPECT_EQ(StopWords[41], "was");
}

TEST(StopWords, FocusLevelDecidesHowManyAreTested) {
  struct Case {
    std::string word;
    int level;
    bool keyword;
  } cases[] =
      {
          {"the", 4, false},  {"and", 4, true},      {"and", 3, false},
          {"her", 3, false},  // the ends of each prefix
          {"did", 3, true},   {"did", 2, false},     {"would", 2, false},
          {"going", 2, true}, {"going", 1, false},   {"was", 1, false},
          {"WAS", 1, false},  {"cat", 1, true},      {"ab", 4, false},
          {"abc", 4, true},   {"somewhat", 1, true},
      };
  for (const Case& c : cases) {
    // Besides the prefixes, the cases show that two letters are too few at the most lenient level,
    // that case is ignored, and that a stop word inside a longer one, as in "somewhat", does not
    // count.
    EXPECT_EQ(IsKeyword(Text255(c.word), c.level), c.keyword) << c.word << " at level " << c.level;
  }
}

// Twenty-five distinct three-letter words, "xaa" to "xay": 99 characters.
std::string TwentyFiveWords() {
  std::string message;
  // The separator is wrapped in std::string so that + joins text; adding a character to a plain
  // literal would do pointer arithmetic instead.
  for (char c = 'a'; c < 'a' + 25; ++c) message += std::string(message.empty() ? "" : " ") + "xa" + c;
  return message;
}

TEST(Keywords, MessagesGiveKeywordsAndQueryTexts) {
  struct Case {
    std::string message;
    int level;
    // A draw of 0 puts all three keywords into the query; any other value leaves the first two.
    // With four keywords or more the query takes two, as the "glass" case shows.
    int draw;  // the one-in-five draw, when three keywords ask for it
    // An empty list stands for the long message, whose keywords are filled in by the loop below.
    std::vector<std::string> keywords;
    std::string query;
  } cases[] = {
      {"The cats and the dogs", 1, 1, {"cat", "dog"}, "cat or dog"},
      {"I like elephants and mice", 1, 1, {"elephant", "mice"}, "elephant or mice"},
      {"I like elephants and mice", 3, 1, {"like", "elephant", "mice"}, "like or elephant"},
      {"I like elephants and mice", 3, 0, {"like", "elephant", "mice"}, "like or elephant or mice"},
      {"CATS!!", 1, 1, {"cat"}, "cat"},
      {"don't", 1, 1, {"don"}, "don"},
      {"e-mail", 1, 1, {"mail"}, "mail"},
      {"caf\xC3\xA9 au lait", 1, 1, {"lait", "caf"}, "lait or caf"},
      {"glass bus yes dresses", 3, 1, {"glass", "bus", "yes", "dresse"}, "glass or bus"},
      {"cats and more cats", 1, 1, {"cat", "more", "cat"}, "cat or more"},
      {"cats and more cats", 1, 0, {"cat", "more", "cat"}, "cat or more or cat"},
      // Longest first at levels 1 and 2, compared before the plural s goes.
      {"owl cats", 1, 1, {"cat", "owl"}, "cat or owl"},
      {"owl cats", 3, 1, {"owl", "cat"}, "owl or cat"},
      {"abc abcd ab abcde", 2, 0, {"abcde", "abcd", "abc"}, "abcde or abcd or abc"},
      {"tea3pot|mug", 4, 1, {"tea", "pot", "mug"}, "tea or pot"},
      {TwentyFiveWords(), 3, 1, {}, "xaa or xab"},
  };
  for (Case& c : cases) {
    if (c.keywords.empty()) {
      // Only the first 20 of the 25 words are kept, so the list ends with "xat".
      for (char l = 'a'; l < 'a' + 20; ++l) c.keywords.push_back(std::string("xa") + l);
    }
    TestChat chat;
    ChatState& state = chat.state;
    chat.random.script = {c.draw};
    // The focus level comes from the scroll bar, so the test passes through the same path as a
    // user's message: level, text, then the button.
    state.Form1.ScrollBar1.SetPosition(c.level);
    state.Form1.memo1.SetText(c.message);
    Button4Click(state);
    // "owl cats" at level 1 shows the order of steps: "cats" has four letters and goes before
    // "owl", and only then loses its s. At level 3 the words keep the order of the message.
    EXPECT_EQ(Keywords(state), c.keywords) << c.message << " at level " << c.level;
    EXPECT_EQ(state.QueryText, c.query) << c.message << " at level " << c.level;
    EXPECT_TRUE(state.MessageSent) << c.message;
  }
}

TEST(Keywords, MessagesWithoutKeywordsLeaveThePreviousQuery) {
  for (const std::string message : {"the and but", "a an 42 ??", "     ", ""}) {
    TestChat chat;
    ChatState& state = chat.state;
    state.Form1.memo1.SetText("cats and dogs");
    // The first message provides a query, a history entry and two lines in Memo2, which the second
    // one must leave alone.
    Button4Click(state);
    state.Form1.memo1.SetText(message);
    Button4Click(state);
    EXPECT_TRUE(state.NewMessage) << message;
    EXPECT_FALSE(state.MessageSent) << message;
    // Words that are all stopped or too short build no new query, so the texts of the old one
    // remain. MessageSent being false is what tells the two situations apart.
    EXPECT_EQ(state.QueryText, "cat or dog") << message;
    EXPECT_EQ(state.CompiledQuery, "( b or c )") << message;
    EXPECT_EQ(state.HistoryCount, 1) << message;
    EXPECT_EQ(state.Form1.Memo2.LineCount(), 2) << message;
    // Only a message with text discards the previous keywords.
    const bool blank = message.find_first_not_of(' ') == std::string::npos;
    // "the and but" is cut into words and ends with no keywords, so the count falls to 0. An empty
    // or blank message is turned away earlier and the two old keywords stay.
    EXPECT_EQ(state.KeywordCount, blank ? 2 : 0) << message;
  }
}

TEST(Keywords, OperatorWordAsKeywordGivesARefusedQueryButTheMessageGoesOn) {
  TestChat chat;
  ChatState& state = chat.state;
  // At level 4 so few stop words are tested that "and" passes as a keyword. It then enters the
  // query text, where the engine reads it as an operator.
  state.Form1.ScrollBar1.SetPosition(4);
  state.Form1.memo1.SetText("cat and");
  Button4Click(state);
  EXPECT_EQ(state.QueryText, "cat or and");
  EXPECT_EQ(state.QueryStatus, 2);
  // 'a' means that no term is in range, although "cat" came before the faulty part.
  EXPECT_EQ(state.LastTerm, 'a');
  EXPECT_TRUE(state.MessageSent);
  EXPECT_EQ(state.HistoryCount, 1);
}

}  // namespace
}  // namespace parlivo
