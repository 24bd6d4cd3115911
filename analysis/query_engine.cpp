/*
 * Compiles a query text into a shorter text of letters and operators, and answers it later by
 * parsing that text again. SetUpQuery resets the state kept in ChatState and starts CompileQuery,
 * which cleans the text, splits it at its loosest operator, compiles the operands and joins them
 * in parentheses; BindTerm swaps a term for its letter. EvaluateQuery runs the same cleaning and
 * splitting over CompiledQuery, so it needs the operator tables that SetUpQuery fills. Once
 * QueryStatus is 2, evaluation gives false until the next SetUpQuery.
 */
#include "analysis/query_engine.h"

#include "analysis/text_helpers.h"

namespace parlivo {
namespace {

// Parentheses count beside the blank because a compiled operand can touch the operator, as "and"
// does in "(( b or c )and d )".
bool IsDelimiter(char c) { return c == ' ' || c == '(' || c == ')'; }

bool Refused(const ChatState& state) { return state.QueryStatus == kQueryRefused; }

// The text is one parenthesised whole, as in "(a or b)" but not "(a) or (b)":
// it opens with "(" and the open count stays above 0 until the last character.
bool HasRedundantOuterParentheses(const Text255& text) {
  if (text.empty() || text.At(1) != '(') return false;
  int open = 0;
  // The last character is left out of the walk, so "(a" would pass too; PrepareSubQuery checks the
  // balance first, which makes that character the closing parenthesis.
  for (std::size_t k = 1; k < text.size(); ++k) {
    if (text.At(k) == '(') ++open;
    if (text.At(k) == ')') --open;
    if (open <= 0) return false;
  }
  return true;
}

// Parentheses balance and no ")" comes before its "(".
bool ParenthesesBalance(const Text255& text) {
  int open = 0;
  for (std::size_t k = 1; k <= text.size(); ++k) {
    if (text.At(k) == '(') ++open;
    if (text.At(k) == ')' && --open < 0) return false;
  }
  return open == 0;
}

SplitKind Malformed(ChatState& state, Text255& left, Text255& right) {
  state.QueryStatus = kQueryRefused;
  left = std::string_view{};
  right = std::string_view{};
  return kSplitMalformed;
}

bool IsTermLetter(char c) { return c >= 'a' && c <= 'z'; }

// The compiled form of one step from its compiled operands; false when it
// would not fit 255 characters.
bool BuildCompiledForm(SplitKind kind, const Text255& left, const Text255& right, Text255& text) {
  std::string_view opening = "(";
  std::string_view middle;
  switch (kind) {
    case kSplitOr:
      middle = "or";
      break;
    case kSplitAnd:
      middle = "and";
      break;
    case kSplitNot:
      opening = "(not ";
      break;
    default:
      return false;
  }
  // The 1 is the closing parenthesis: " b " and " c " joined by "or" take 1 + 3 + 2 + 3 + 1 = 10
  // characters, "( b or c )".
  if (opening.size() + left.size() + middle.size() + right.size() + 1 > Text255::kCapacity) return false;
  Text255 built(opening);
  built += left.view();
  built += middle;
  built += right.view();
  built += ')';
  text = built;
  return true;
}

// One step of the evaluation over a compiled (sub-)text, read afresh each time.
bool EvaluateCompiled(ChatState& state, const Text255& source, const TermPredicate& predicate) {
  if (Refused(state)) return false;
  // PrepareSubQuery edits in place, so a copy keeps CompiledQuery intact for the next evaluation.
  Text255 text = source;
  PrepareSubQuery(state, text);
  if (Refused(state)) return false;
  Text255 left, right;
  switch (SplitQuery(state, text, left, right)) {
    case kSplitTerm: {
      const char letter = left.At(1);
      // Only a hand-made compiled text can hold something else; it is malformed.
      if (!IsTermLetter(letter)) {
        state.QueryStatus = kQueryRefused;
        return false;
      }
      bool found = false;
      if (predicate.test != nullptr) predicate.test(predicate.context, state.Term(letter), found);
      return found;
    }
    case kSplitOr:
      return EvaluateCompiled(state, left, predicate) || EvaluateCompiled(state, right, predicate);
    case kSplitAnd:
      return EvaluateCompiled(state, left, predicate) && EvaluateCompiled(state, right, predicate);
    case kSplitNot: {
      const bool operand = EvaluateCompiled(state, left, predicate);
      // A malformed operand makes the whole query false, not its negation true.
      return !Refused(state) && !operand;
    }
    default:
      return false;
  }
}

}  // namespace

void StartQueryEngine(ChatState& state) {
  state.QueryStatus = kQueryNeverSetUp;
  // SetUpQuery does not set the limit, so this has to run before the first query is set up.
  state.NodeLimit = 7;
}

void PrepareSubQuery(ChatState& state, Text255& text) {
  if (text.empty()) {
    state.QueryStatus = kQueryRefused;
    return;
  }
  if ((text.Find('(') != 0 || text.Find(')') != 0) && !ParenthesesBalance(text)) {
    text = std::string_view{};
    state.QueryStatus = kQueryRefused;
    return;
  }
  // Each pass trims and takes off one outer pair: "( (cats) )" becomes "(cats)", then "cats". An
  // inside of blanks alone, as in "( )", ends empty and is refused.
  for (;;) {
    TrimLower(text);
    if (text == "()") {
      text = std::string_view{};
      state.QueryStatus = kQueryRefused;
      break;
    }
    if (text.size() == 1) break;
    if (text.empty()) {
      state.QueryStatus = kQueryRefused;
      break;
    }
    if (!HasRedundantOuterParentheses(text)) break;
    text = text.Sub(2, text.size() - 2);
  }
  TrimLower(text);
}

SplitKind SplitQuery(ChatState& state, const Text255& text, Text255& left, Text255& right) {
  const std::size_t n = text.size();
  // The row order gives the precedence: "or" is sought through the whole text before "and", so "a
  // and b or c" splits at "or". Within a row the leftmost match wins, so "a or b or c" gives "a "
  // and " b or c".
  for (std::size_t row = 0; row < state.OperatorWords.size(); ++row) {
    const std::string_view word = state.OperatorWords[row].view();
    const std::size_t m = word.size();
    const auto code = static_cast<SplitKind>(state.OperatorCodes[row]);
    const bool binary = code == kSplitOr || code == kSplitAnd;
    if (m == 0 || n < m) continue;
    int depth = 0;
    for (std::size_t k = 1; k + m - 1 <= n; ++k) {
      const char c = text.At(k);
      if (c == ')') --depth;
      if (c == '(') ++depth;
      if (c == '(' || c == ')' || depth != 0 || text.Sub(k, m) != word) continue;
      if (n == m) return Malformed(state, left, right);
      // From here n > m, so a word at the start has a character after it and
      // a word at the end a character before it.
      if (binary && k == 1 && IsDelimiter(text.At(k + m))) return Malformed(state, left, right);
      if (k == n - m + 1 && IsDelimiter(text.At(k - 1))) return Malformed(state, left, right);
      if (binary && k > 1 && k <= n - m && IsDelimiter(text.At(k - 1)) && IsDelimiter(text.At(k + m))) {
        // For "cats or dogs" k is 6 and m is 2, which gives "cats " and " dogs"; the blanks go
        // when the operand is prepared.
        left = text.Sub(1, k - 1);
        right = text.Sub(k + m);
        return code;
      }
      if (!binary && k == 1 && IsDelimiter(text.At(m + 1))) {
        left = text.Sub(m + 1);
        right = std::string_view{};
        return code;
      }
      // Otherwise the letters belong to a longer word: "order", "notes", "cannot".
    }
  }
  // With no operator found the text must be a plain term, so leftover parentheses, as in "cats
  // (dogs)", or a "not" between words, as in "cats not dogs", refuse it.
  if (text.Find('(') != 0 || text.Find(')') != 0 || text.Find(" not ") != 0) {
    return Malformed(state, left, right);
  }
  left = text;
  right = std::string_view{};
  return kSplitTerm;
}

// LastTerm is the highest letter in use, so the bound terms run from 'b' to it. Equal terms share
// a letter: "cats or cats" compiles to "( b or b )".
void BindTerm(ChatState& state) {
  // The zero character of a never-used engine means no terms, as 'a' does.
  if (state.LastTerm <= 'a') {
    state.LastTerm = 'b';
    state.Term('b') = state.WorkTerm;
    state.WorkTerm = "b";
    return;
  }
  for (char letter = 'b'; letter <= state.LastTerm; ++letter) {
    if (state.Term(letter) == state.WorkTerm) {
      state.WorkTerm = std::string_view(&letter, 1);
      return;
    }
  }
  if (state.LastTerm >= 'z') {
    state.QueryStatus = kQueryRefused;
    state.WorkTerm = std::string_view{};
    state.CompiledQuery = std::string_view{};
    state.LastTerm = 'a';
    return;
  }
  const char next = static_cast<char>(state.LastTerm + 1);
  state.Term(next) = state.WorkTerm;
  state.WorkTerm = std::string_view(&next, 1);
  state.LastTerm = next;
}

void CompileQuery(ChatState& state, Text255& text) {
  // Operators and terms both count, so a chain of n terms costs 2n - 1 steps: with the limit at 7,
  // "a or b or c or d" just fits, and a fifth term would need 9.
  if (state.NodeCount < 255) ++state.NodeCount;
  if (state.NodeCount > state.NodeLimit) state.QueryStatus = kQueryRefused;
  if (!Refused(state)) {
    // Acceptance is provisional: a deeper step may still refuse, and no later step lifts that,
    // because this line is reached only while nothing is refused.
    state.QueryStatus = kQueryAccepted;
    PrepareSubQuery(state, text);
  }
  if (!Refused(state)) {
    Text255 left, right;
    const SplitKind kind = SplitQuery(state, text, left, right);
    switch (kind) {
      case kSplitOr:
      case kSplitAnd:
        CompileQuery(state, left);
        if (!Refused(state)) CompileQuery(state, right);
        break;
      case kSplitNot:
        CompileQuery(state, left);
        break;
      case kSplitTerm:
        state.WorkTerm = left;
        BindTerm(state);
        // The blanks keep the letter apart from the operator word; without them b, or and c would
        // run together as "borc" and read as one term.
        if (!Refused(state)) text = " " + state.WorkTerm + " ";
        break;
      default:
        break;
    }
    if (!Refused(state) && kind != kSplitTerm && !BuildCompiledForm(kind, left, right, text)) {
      state.QueryStatus = kQueryRefused;
    }
  }
  if (Refused(state)) {
    text = std::string_view{};
    state.LastTerm = 'a';
    state.CompiledQuery = std::string_view{};
  }
}

void SetUpQuery(ChatState& state, const Text255& query) {
  state.OperatorWords = {"or", "and", "not"};
  state.OperatorCodes = {kSplitOr, kSplitAnd, kSplitNot};
  state.OperatorLengths = {2, 3, 3};
  state.QueryStatus = kQueryCompiling;
  state.LastTerm = 'a';
  state.NodeCount = 0;
  Text255 compiled = query;
  CompileQuery(state, compiled);
  if (state.QueryStatus == kQueryAccepted) {
    state.CompiledQuery = compiled;
  } else {
    state.LastTerm = 'a';
    state.CompiledQuery = std::string_view{};
  }
}

// Evaluating can itself set QueryStatus to 2 when the compiled text turns out empty or malformed,
// and that outlasts the call.
bool EvaluateQuery(ChatState& state, TermPredicate predicate) {
  if (Refused(state)) return false;
  return EvaluateCompiled(state, state.CompiledQuery, predicate);
}

}  // namespace parlivo
