// The boolean query engine: a query text such as "cats or dogs" is compiled
// into one-letter terms ("( b or c )") with the term texts in TermTable, and
// evaluated left to right, short-circuiting, with the caller's term test.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

enum SplitKind : std::uint8_t {
  kSplitNot = 1,
  kSplitOr = 2,
  kSplitAnd = 3,
  kSplitTerm = 4,
  kSplitMalformed = 5,
};

inline constexpr std::uint8_t kQueryAccepted = 0;
inline constexpr std::uint8_t kQueryCompiling = 1;
inline constexpr std::uint8_t kQueryRefused = 2;
inline constexpr std::uint8_t kQueryNeverSetUp = 100;

// The caller's test of one term: it must always set `found`. A plain function
// and a context pointer, so that evaluating allocates nothing.
struct TermPredicate {
  void* context = nullptr;
  void (*test)(void* context, const Text255& term, bool& found) = nullptr;
};

// The engine's start-up: QueryStatus 100 and NodeLimit 7.
void StartQueryEngine(ChatState& state);

// Checks and normalises one sub-expression in place (trim, lower case,
// redundant outer parentheses); a refusal sets QueryStatus 2.
void PrepareSubQuery(ChatState& state, Text255& text);
// The top-level operator of a prepared text and its operands. `left` and
// `right` must be texts other than `text`.
SplitKind SplitQuery(ChatState& state, const Text255& text, Text255& left, Text255& right);
// Replaces the term in WorkTerm by its letter, binding a new one when needed.
void BindTerm(ChatState& state);
// Compiles one sub-expression in place, recursively; every step counts towards NodeLimit.
void CompileQuery(ChatState& state, Text255& text);
void SetUpQuery(ChatState& state, const Text255& query);
// Reads CompiledQuery afresh and asks the predicate term by term, left to
// right, stopping as soon as the result is known. Allocates nothing.
bool EvaluateQuery(ChatState& state, TermPredicate predicate);

}  // namespace parlivo
