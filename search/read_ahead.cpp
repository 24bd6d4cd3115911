#include "search/read_ahead.h"

#include <memory>
#include <string>
#include <vector>

#include "analysis/query_engine.h"
#include "search/text_loader.h"

namespace parlivo {
namespace {

// The walk scans folders down to this level, the root being level 1.
constexpr std::uint8_t kDeepestScannedLevel = 5;

bool IsCandidateName(std::string_view name) {
  return HoldsCaseBlind(name, ".doc") || HoldsCaseBlind(name, ".txt");
}

// Does any of the terms occur in the bytes; made on the main thread, then only read.
class TermsAheadTest : public AheadTest {
 public:
  // `level`: the announced folder's, the root being 1.
  TermsAheadTest(const ChatState& state, std::uint8_t level) : level_(level) {
    if (state.QueryStatus != kQueryRefused) {
      for (char letter = 'b'; letter <= 'z' && letter <= state.LastTerm; ++letter)
        if (!state.Term(letter).empty()) terms_.emplace_back(state.Term(letter).view());
    }
    for (const std::string& term : terms_) view_.terms[static_cast<std::size_t>(view_.termCount++)] = term;
    view_.needsATerm = true;
  }

  AheadFinding Run(std::string_view bytes) const override {
    AheadFinding finding;
    finding.passOver = !AnyTermInText(view_, bytes);
    if (finding.passOver) finding.lineAfterLastTested = LineAfterLastTested(bytes);
    return finding;
  }

  bool WarmsBelow(std::string_view name, int level) const override {
    return level_ + level <= kDeepestScannedLevel && IsCandidateName(name);
  }

  // Whether it was made from the terms that `view` has now.
  bool Fits(const QueryView& view) const {
    if (view.termCount != view_.termCount) return false;
    for (int i = 0; i < view.termCount; ++i)
      if (view.terms[static_cast<std::size_t>(i)] != view_.terms[static_cast<std::size_t>(i)]) return false;
    return true;
  }

 private:
  std::vector<std::string> terms_;
  QueryView view_;
  int level_;
};

}  // namespace

void AnnounceCandidates(ChatState& state, const RoundRecord& round, const Text255& directory) {
  std::vector<std::string_view> names;
  for (const DirEntry& entry : round.FileSearch.entries)
    if (IsCandidateName(entry.name)) names.push_back(entry.name);
  if (names.empty()) return;
  state.host.drives->ReadAhead(directory.view(), names, static_cast<std::size_t>(kReadLimit),
                               std::make_shared<const TermsAheadTest>(state, round.Depth));
}

bool NoTermInLoadedText(ChatState& state, const QueryView& view, std::string_view raw, std::int32_t& afterLast) {
  AheadFinding finding;
  const auto* test = dynamic_cast<const TermsAheadTest*>(
      state.host.drives->FindingOfLastOpen(state.CurrentFile.view(), raw.size(), finding));
  if (test && test->Fits(view)) {
    afterLast = finding.lineAfterLastTested;
    return finding.passOver;
  }
  if (AnyTermInText(view, raw)) return false;
  afterLast = LineAfterLastTested(raw);
  return true;
}

void EndReadAhead(ChatState& state) { state.host.drives->EndReadAhead(); }

}  // namespace parlivo
