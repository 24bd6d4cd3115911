// The query engine: compiling query texts into one-letter terms, its refusals
// and limits, and the left-to-right, short-circuiting evaluation.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "analysis/query_engine.h"
#include "analysis/text_helpers.h"
#include "support/fakes.h"

namespace parlivo {
namespace {

using testing::TestChat;

std::vector<std::string> BoundTerms(const ChatState& state) {
  std::vector<std::string> terms;
  // Terms run from 'b' to LastTerm. When LastTerm is 'a' the loop does not start and the list is
  // empty, which is what refused queries are compared with.
  for (char letter = 'b'; letter <= state.LastTerm; ++letter) terms.push_back(state.Term(letter).str());
  return terms;
}

// "w1 or w2 or ..." over the given words.
std::string JoinWith(const std::vector<std::string>& words, std::string_view op) {
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : std::string(op)) + word;
  return joined;
}

TEST(TextHelpers, LowerAsciiAndTrimLowerTouchOnlyAtoZAndBlanks) {
  // '@' and '[' stand directly before 'A' and after 'Z' in ASCII, so they catch a range that is
  // one too wide. The bytes above 127 must pass through unchanged.
  EXPECT_EQ(LowerAscii("CaTs \xC9t\xE9 [Z]@"), "cats \xC9t\xE9 [z]@");

  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"    ", ""},
      {"  Where ARE  the Cats?  ", "where are  the cats?"},
      {"\tTab ", "\ttab"},
      {"x", "x"},
      {" \xC4 ", "\xC4"},
  };
  for (const Case& c : cases) {
    Text255 text(c.in);
    // Works in place and removes only spaces at the two ends; a tab counts as text and inner
    // spaces stay.
    TrimLower(text);
    EXPECT_EQ(text, c.out) << "'" << c.in << "'";
  }
  BoundedText<100> shorter("  HELLO  ");
  TrimLower(shorter);
  EXPECT_EQ(shorter, "hello");
}

TEST(QueryEngine, StartsUnsetUpWithLimitSeven) {
  // A bare ChatState is used so that the values checked come from StartQueryEngine alone.
  ChatState state;
  StartQueryEngine(state);
  EXPECT_EQ(state.QueryStatus, kQueryNeverSetUp);
  EXPECT_EQ(state.NodeLimit, 7);
}

struct CompileCase {
  std::string query;
  // Empty can stand for refused because even the smallest accepted query, a single term, compiles
  // to the three characters " b ".
  std::string compiled;  // empty: refused
  std::vector<std::string> terms;
};

TEST(QueryEngine, CompilesQueryTexts) {
  // The text is split at its first "or" outside parentheses, and at "and" only if there is none.
  // So "a and b or c" gives (( b and c )or d ), and a chain of "or" nests to the right. Every term
  // and every operator counts one step: four terms and three "or" make 7 and pass, five terms make
  // 9 and are refused.
  const CompileCase cases[] = {
      {"cats or dogs", "( b or c )", {"cats", "dogs"}},
      {"cat", " b ", {"cat"}},
      {"Cats  OR Dogs", "( b or c )", {"cats", "dogs"}},
      {"cat or cat", "( b or b )", {"cat"}},
      {"k1 or k2 or k3", "( b or( c or d ))", {"k1", "k2", "k3"}},
      {"k1 or k2 or k3 or k4", "( b or( c or( d or e )))", {"k1", "k2", "k3", "k4"}},
      {"cat or more or cat", "( b or( c or b ))", {"cat", "more"}},
      {"a and not b", "( b and(not  c ))", {"a", "b"}},
      {"a or b and c", "( b or( c and d ))", {"a", "b", "c"}},
      {"a and b or c", "(( b and c )or d )", {"a", "b", "c"}},
      {"not (a or b)", "(not ( b or c ))", {"a", "b"}},
      {"not(a or b)", "(not ( b or c ))", {"a", "b"}},
      {"not not a", "(not (not  b ))", {"a"}},
      {"nothing or cannot", "( b or c )", {"nothing", "cannot"}},
      {"order or andes", "( b or c )", {"order", "andes"}},
      {"oregon or notes or sandy", "( b or( c or d ))", {"oregon", "notes", "sandy"}},
      {"(a or b) and (c)", "(( b or c )and d )", {"a", "b", "c"}},
      {"((a or b))", "( b or c )", {"a", "b"}},
      {"  ( Cat )  ", " b ", {"cat"}},
      {"new york or boston", "( b or c )", {"new york", "boston"}},
      // Refusals, one of each kind.
      {"", "", {}},
      {"    ", "", {}},
      {"()", "", {}},
      {"( )", "", {}},
      {"(())", "", {}},
      {"(a or b", "", {}},
      {"a or b)", "", {}},
      {")a or b(", "", {}},
      {"or", "", {}},
      {"not", "", {}},
      {"and b", "", {}},
      {"or b", "", {}},
      {"b or", "", {}},
      {"a not", "", {}},
      {"a not b", "", {}},
      {"cat or and", "", {}},
      {"not or cat", "", {}},
      {"(a)(b)", "", {}},
      {"a(b)", "", {}},
      {"k1 or k2 or k3 or k4 or k5", "", {}},
      {"not a or not b or c", "((not  b )or((not  c )or d ))", {"a", "b", "c"}},  // 7 steps
      {"not a or not b or not c", "", {}},  // 8 steps: each "not" counts one
  };
  for (const CompileCase& c : cases) {
    TestChat chat;
    ChatState& state = chat.state;
    SetUpQuery(state, Text255(c.query));
    const bool accepted = !c.compiled.empty();
    EXPECT_EQ(state.QueryStatus, accepted ? kQueryAccepted : kQueryRefused) << c.query;
    EXPECT_EQ(state.CompiledQuery, c.compiled) << c.query;
    // A repeated word reuses its letter: "cat or cat" binds one term and ends at 'b'. After a
    // refusal the expected list is empty and LastTerm must be back at 'a'.
    EXPECT_EQ(state.LastTerm, static_cast<char>('a' + c.terms.size())) << c.query;
    EXPECT_EQ(BoundTerms(state), c.terms) << c.query;
  }
}

TEST(QueryEngine, WorkedExampleCountsThreeStepsAndFillsTheOperatorRows) {
  TestChat chat;
  ChatState& state = chat.state;
  SetUpQuery(state, "cats or dogs");
  // Two terms and one operator.
  EXPECT_EQ(state.NodeCount, 3);
  EXPECT_EQ(state.CompiledQuery.size(), 10u);
  // The three arrays are parallel: the same row holds an operator's word, its code and its length.
  // Reordering one means reordering all of them.
  EXPECT_EQ(state.OperatorWords[0], "or");
  EXPECT_EQ(state.OperatorWords[1], "and");
  EXPECT_EQ(state.OperatorWords[2], "not");
  EXPECT_EQ(state.OperatorCodes, (std::array<std::uint8_t, 3>{2, 3, 1}));
  EXPECT_EQ(state.OperatorLengths, (std::array<std::uint8_t, 3>{2, 3, 3}));
}

TEST(QueryEngine, RefusedSetUpAfterAcceptedOneLeavesOldTextsOutOfRange) {
  TestChat chat;
  ChatState& state = chat.state;
  SetUpQuery(state, "cats or dogs");
  // "cat" takes the letter 'b' before the missing operand of "and" is noticed, and 'c' is not
  // reached. The slots are not cleared, so a reader has to stop at LastTerm.
  SetUpQuery(state, "cat or and");
  EXPECT_EQ(state.QueryStatus, kQueryRefused);
  EXPECT_EQ(state.LastTerm, 'a');
  EXPECT_TRUE(state.CompiledQuery.empty());
  EXPECT_EQ(state.Term('b'), "cat") << "bound before the refusal, kept but out of range";
  EXPECT_EQ(state.Term('c'), "dogs");

  // A refusal does not stick: the status, the compiled text and the range of terms are all set
  // again.
  SetUpQuery(state, "mice");  // a new set-up starts afresh
  EXPECT_EQ(state.QueryStatus, kQueryAccepted);
  EXPECT_EQ(state.CompiledQuery, " b ");
}

// The 25-term and 255-character limits lie beyond seven steps; with the step
// limit lifted they are what stops a query.
TEST(QueryEngine, TermAndLengthLimitsRefuseWhenTheStepLimitIsLifted) {
  auto distinct = [](int count) {
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) words.push_back(std::string("x") + static_cast<char>('a' + i));
    return words;
  };
  // One word repeated needs only one letter, so these queries can reach the length limit without
  // touching the term limit.
  auto repeated = [](int count) { return std::vector<std::string>(static_cast<std::size_t>(count), "b"); };
  auto nots = [](int count) {
    std::string chain;
    for (int i = 0; i < count; ++i) chain += "not ";
    return chain + "b";
  };
  struct Case {
    std::string query;
    bool accepted;
    // A lone term takes 3 characters, each further "or" adds 7 and each "and" 8. So 37 repeated
    // terms give 3 + 36 * 7 = 255 and just fit, while 38 would need 262. For "and", 32 terms give
    // 3 + 31 * 8 = 251 and 33 would need 259.
    std::size_t compiledLength;
  } cases[] = {
      {JoinWith(distinct(25), " or "), true, 171},
      {JoinWith(distinct(26), " or "), false, 0},
      {JoinWith(repeated(37), " or "), true, 255},
      {JoinWith(repeated(38), " or "), false, 0},
      {JoinWith(repeated(32), " and "), true, 251},
      {JoinWith(repeated(33), " and "), false, 0},
      {nots(42), true, 255},  // each "not" adds six characters to the three of the term
      {nots(43), false, 0},
  };
  for (const Case& c : cases) {
    TestChat chat;
    ChatState& state = chat.state;
    // The queries here need at most 75 steps, so with this limit the step count cannot be the
    // reason for a refusal.
    state.NodeLimit = 255;
    SetUpQuery(state, Text255(c.query));
    EXPECT_EQ(state.QueryStatus, c.accepted ? kQueryAccepted : kQueryRefused) << c.query;
    EXPECT_EQ(state.CompiledQuery.size(), c.compiledLength) << c.query;
    if (!c.accepted) {
      EXPECT_EQ(state.LastTerm, 'a') << c.query;
    }
  }
  TestChat chat;
  chat.state.NodeLimit = 255;
  SetUpQuery(chat.state, Text255(JoinWith(distinct(25), " or ")));
  // 25 terms use up the letters 'b' to 'z'. A twenty-sixth would have no letter left.
  EXPECT_EQ(chat.state.LastTerm, 'z');
}

TEST(QueryEngine, PrepareAndSplitOneSubExpression) {
  TestChat chat;
  ChatState& state = chat.state;
  // The helpers below compare against the operator rows, which SetUpQuery fills. Calling them on a
  // new state would find no operators.
  SetUpQuery(state, "x");  // fills the operator rows

  struct PrepareCase {
    std::string in, out;
    bool refused;
  } prepares[] = {
      {"((a or b))", "a or b", false},
      {"( a )", "a", false},
      {"(a) or (b)", "(a) or (b)", false},
      {"  A  ", "a", false},
      {"(())", "", true},
      {"( )", "", true},
      {"(a", "", true},
      {"", "", true},
  };
  for (const PrepareCase& c : prepares) {
    // The helpers only ever report a refusal and do not set the status back, so each case has to
    // start from accepted.
    state.QueryStatus = kQueryAccepted;
    Text255 text(c.in);
    PrepareSubQuery(state, text);
    // Outer parentheses go only if they belong together. In "(a) or (b)" the first one closes
    // before the end, so nothing is removed. A refused text comes out empty.
    EXPECT_EQ(text, c.out) << c.in;
    EXPECT_EQ(state.QueryStatus == kQueryRefused, c.refused) << c.in;
  }

  struct SplitCase {
    std::string text;
    SplitKind kind;
    std::string left, right;
  } splits[] = {
      {"cats or dogs", kSplitOr, "cats ", " dogs"},     {"a or b or c", kSplitOr, "a ", " b or c"},
      {"order or andes", kSplitOr, "order ", " andes"}, {"b or( c or d )", kSplitOr, "b ", "( c or d )"},
      {"b and(not  c )", kSplitAnd, "b ", "(not  c )"}, {"not(a or b)", kSplitNot, "(a or b)", ""},
      {"new york", kSplitTerm, "new york", ""},         {"a not b", kSplitMalformed, "", ""},
  };
  for (const SplitCase& c : splits) {
    state.QueryStatus = kQueryAccepted;
    // Filled beforehand to show that both outputs are always written: a single term must clear the
    // right side, and a malformed text both.
    Text255 left("stale"), right("stale");
    // In "b or( c or d )" the second "or" lies inside parentheses and is not a place to split. The
    // parts keep their blanks, which PrepareSubQuery trims when it takes them on.
    EXPECT_EQ(SplitQuery(state, Text255(c.text), left, right), c.kind) << c.text;
    EXPECT_EQ(left, c.left) << c.text;
    EXPECT_EQ(right, c.right) << c.text;
  }
  // Holds because the malformed case is the last in the list; a case added after it would reset
  // the status.
  EXPECT_EQ(state.QueryStatus, kQueryRefused) << "the malformed split refuses";
}

// A predicate that records every term it is asked for and finds those it is given.
struct Recorder {
  std::set<std::string> present;
  std::vector<std::string> asked;
  // Static because the predicate is a plain function pointer with a context pointer; the object
  // comes back through context. The answer is returned through found.
  static void Test(void* context, const Text255& term, bool& found) {
    auto* self = static_cast<Recorder*>(context);
    self->asked.push_back(term.str());
    found = self->present.count(term.str()) > 0;
  }
  // Holds the address of this recorder, so the recorder must stay alive and in place while the
  // predicate is in use.
  TermPredicate predicate() { return {this, &Recorder::Test}; }
};

TEST(QueryEngine, EvaluatesLeftToRightAndStopsAsSoonAsTheResultIsKnown) {
  struct Case {
    std::string query;
    std::set<std::string> present;
    bool result;
    // The exact sequence of questions. Repeated words appear twice, because answers are not
    // remembered between terms.
    std::vector<std::string> asked;
  } cases[] = {
      {"cats or dogs", {}, false, {"cats", "dogs"}},
      {"cats or dogs", {"cats"}, true, {"cats"}},
      {"cats or dogs", {"dogs"}, true, {"cats", "dogs"}},
      {"k1 or k2 or k3", {}, false, {"k1", "k2", "k3"}},
      {"k1 or k2 or k3", {"k2"}, true, {"k1", "k2"}},
      {"k1 or k2 or k3", {"k3"}, true, {"k1", "k2", "k3"}},
      {"cat or cat", {}, false, {"cat", "cat"}},
      {"a and b", {}, false, {"a"}},
      {"a and b", {"a"}, false, {"a", "b"}},
      {"a and b", {"a", "b"}, true, {"a", "b"}},
      {"a and not b", {"a"}, true, {"a", "b"}},
      {"a and not b", {"a", "b"}, false, {"a", "b"}},
      {"not a", {}, true, {"a"}},
      {"(a or b) and c", {"b", "c"}, true, {"a", "b", "c"}},
      {"(a or b) and c", {}, false, {"a", "b"}},
      {"a not b", {"a"}, false, {}},  // refused: nothing is asked
  };
  for (const Case& c : cases) {
    TestChat chat;
    ChatState& state = chat.state;
    SetUpQuery(state, Text255(c.query));
    const std::uint8_t status = state.QueryStatus;
    Recorder recorder{c.present, {}};
    // With only k2 present, "k1 or k2 or k3" asks k1, gets no and enters the right-hand part;
    // there k2 gives yes and k3 is never asked. In "(a or b) and c" with nothing present, the left
    // side is already false, so c is not asked.
    EXPECT_EQ(EvaluateQuery(state, recorder.predicate()), c.result) << c.query;
    EXPECT_EQ(recorder.asked, c.asked) << c.query;
    // Evaluating again gives the same: nothing of the query was changed.
    recorder.asked.clear();
    // One set-up serves many evaluations, so the compiled text, the terms and the status must come
    // through each one unchanged.
    EXPECT_EQ(EvaluateQuery(state, recorder.predicate()), c.result) << c.query;
    EXPECT_EQ(recorder.asked, c.asked) << c.query;
    EXPECT_EQ(state.QueryStatus, status) << c.query;
  }
}

TEST(QueryEngine, EvaluationBeforeAnySetUpAsksNothingAndRefusesFromThenOn) {
  TestChat chat;
  ChatState& state = chat.state;
  Recorder recorder{{"cats"}, {}};
  // Without a set-up the answer is false and no term is asked. The status moves from never set up
  // to refused, so it does change here, unlike after a set-up.
  EXPECT_FALSE(EvaluateQuery(state, recorder.predicate()));
  EXPECT_TRUE(recorder.asked.empty());
  EXPECT_EQ(state.QueryStatus, kQueryRefused);
}

TEST(QueryEngine, NewQueryTakesOverEvenWhenRefused) {
  TestChat chat;
  ChatState& state = chat.state;
  Recorder recorder{{"cats"}, {}};
  SetUpQuery(state, "cats or dogs");
  EXPECT_TRUE(EvaluateQuery(state, recorder.predicate()));
  // "cats" is bound to 'b' again before this query is refused, and it is present. The evaluation
  // must still be false and ask nothing: neither the old query nor the half-built one may answer.
  SetUpQuery(state, "cats or and");
  recorder.asked.clear();
  EXPECT_FALSE(EvaluateQuery(state, recorder.predicate()));
  EXPECT_TRUE(recorder.asked.empty());
}

}  // namespace
}  // namespace parlivo
