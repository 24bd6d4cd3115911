// The query engine over arbitrary query texts: two set-ups in a row (so that
// a refused query follows an accepted one and the other way round), each
// evaluated a few times with a term test whose answers come from the input.
//
// Input: flags, length and bytes of the first query, length and bytes of the
// second, then one answer bit per term asked.
#include <array>

#include "analysis/query_engine.h"
#include "fuzz_checks.h"
#include "support/fakes.h"

namespace parlivo::fuzz {
namespace {

constexpr int kMostTermsAsked = 4;  // 7 sub-expressions hold at most 4 terms

struct TermTest {
  const ChatState* state = nullptr;
  InputReader* answers = nullptr;
  std::uint8_t bits = 0;
  int bitsLeft = 0;
  int asked = 0;

  static void Test(void* context, const Text255& term, bool& found) {
    auto& self = *static_cast<TermTest*>(context);
    const ChatState& state = *self.state;
    // Only the terms of the query set up are asked for: entries 'b'..LastTerm.
    const Text255* first = &state.Term('b');
    FUZZ_CHECK(state.LastTerm >= 'b' && state.LastTerm <= 'z');
    FUZZ_CHECK(&term >= first && &term <= &state.Term(state.LastTerm));
    ++self.asked;
    if (self.bitsLeft == 0) {
      self.bits = self.answers->Byte();
      self.bitsLeft = 8;
    }
    found = (self.bits & 1) != 0;
    self.bits >>= 1;
    --self.bitsLeft;
  }
};

void CheckSetUp(const ChatState& state) {
  FUZZ_CHECK(state.QueryStatus == kQueryAccepted || state.QueryStatus == kQueryRefused);
  if (state.QueryStatus == kQueryRefused) {
    FUZZ_CHECK(state.LastTerm == 'a');
    FUZZ_CHECK(state.CompiledQuery.empty());
    return;
  }
  FUZZ_CHECK(state.LastTerm >= 'b' && state.LastTerm <= 'z');
  FUZZ_CHECK(!state.CompiledQuery.empty());
  // The distinct terms, each once, trimmed and lower-case.
  for (char letter = 'b'; letter <= state.LastTerm; ++letter) {
    const Text255& term = state.Term(letter);
    FUZZ_CHECK(!term.empty());
    FUZZ_CHECK(term.At(1) != ' ' && term.Last() != ' ');
    for (char c : term.view()) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
    for (char other = 'b'; other < letter; ++other) FUZZ_CHECK(!(state.Term(other) == term));
  }
}

void Evaluate(ChatState& state, InputReader& answers) {
  const std::uint8_t statusBefore = state.QueryStatus;
  const char lastTermBefore = state.LastTerm;
  const std::array<Text255, 26> termsBefore = state.TermTable;
  const Text255 compiledBefore = state.CompiledQuery;

  TermTest test{&state, &answers};
  const bool holds = EvaluateQuery(state, TermPredicate{&test, &TermTest::Test});

  FUZZ_CHECK(test.asked <= kMostTermsAsked);
  FUZZ_CHECK(state.LastTerm == lastTermBefore);
  FUZZ_CHECK(state.CompiledQuery == compiledBefore);
  for (std::size_t i = 0; i < termsBefore.size(); ++i) FUZZ_CHECK(state.TermTable[i] == termsBefore[i]);
  if (statusBefore == kQueryRefused) {
    FUZZ_CHECK(!holds && test.asked == 0);
  }
  if (statusBefore == kQueryAccepted) {
    // The compiled form of an accepted query always reads back well-formed.
    FUZZ_CHECK(state.QueryStatus == kQueryAccepted);
    FUZZ_CHECK(test.asked >= 1);
  }
}

}  // namespace
}  // namespace parlivo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlivo;
  fuzz::InputReader input(data, size);
  testing::TestChat chat;
  ChatState& state = chat.state;

  const std::uint8_t flags = input.Byte();
  const Text255 first = input.ShortText();
  const Text255 second = input.ShortText();

  if (flags & 1) {
    // Before any set-up: false, nothing asked, and refused from then on.
    bool asked = false;
    auto never = [](void* context, const Text255&, bool& found) {
      *static_cast<bool*>(context) = true;
      found = true;
    };
    FUZZ_CHECK(!EvaluateQuery(state, TermPredicate{&asked, never}));
    FUZZ_CHECK(!asked && state.QueryStatus == kQueryRefused);
  }
  for (const Text255* query : {&first, &second}) {
    SetUpQuery(state, *query);
    fuzz::CheckSetUp(state);
    for (int round = 0; round < 3; ++round) fuzz::Evaluate(state, input);
    if (!(flags & 2)) break;  // the second query only when asked for
  }
  return 0;
}
