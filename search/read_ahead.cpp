#include "search/read_ahead.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "analysis/query_engine.h"
#include "search/document_text.h"
#include "search/file_scanner.h"
#include "search/markdown_text.h"
#include "search/text_loader.h"
#include "search/today_match.h"

namespace parlivo {
namespace {

// The deepest level the walk scans, the root being level 1.
constexpr int kDeepestScannedLevel = kDepthNotEntered - 1;

// May a section hold a term of the query, for the chat's text; made on the
// main thread, then only read.
class TermsAheadTest final : public AheadTest {
 public:
  explicit TermsAheadTest(const ChatState& state)
      : rule_(state.Text), walkEntersAll_(state.Exploring && !state.AreasOnly) {
    if (state.QueryStatus != kQueryRefused) {
      for (char letter = 'b'; letter <= 'z' && letter <= state.LastTerm; ++letter)
        if (!state.Term(letter).empty()) terms_.emplace_back(state.Term(letter).view());
    }
    for (const std::string& term : terms_) view_.terms[static_cast<std::size_t>(view_.termCount++)] = term;
    view_.needsATerm = true;
  }

  AheadFinding Run(std::string_view name, std::string_view bytes) const override {
    AheadFinding finding;
    finding.passOver = rule_ == TextRule::kToday ? !TodaySectionMayAnswer(view_, bytes, IsMarkdownName(name))
                                                 : !AnyTermInText(view_, bytes);
    if (finding.passOver) finding.lineAfterLastTested = LineAfterLastTested(bytes);
    return finding;
  }

  // Only where the walk goes into every folder but the system's, down to the
  // deepest it scans: a round kept to areas or to the folders that answered
  // before has nothing fetched for it that it would not read.
  bool MayReach(std::string_view name, int depth, bool folder) const override {
    if (!walkEntersAll_ || depth > kDeepestScannedLevel) return false;
    if (folder) return !IsSystemPath(std::string("\\").append(name));
    return IsCandidateName(rule_, name);
  }

  // A document's text is what the file loop reads and tests: the drive reads that ahead.
  bool ReadsAsDocument(std::string_view name) const override { return ReadAsDocument(rule_, name); }
  bool ReadsDocuments() const override { return parlivo::ReadsDocuments(rule_); }

  // Whether it is the test a new one made for the chat now would be.
  bool MadeFor(const ChatState& state) const {
    if (state.Text != rule_ || walkEntersAll_ != (state.Exploring && !state.AreasOnly)) return false;
    std::size_t at = 0;
    if (state.QueryStatus != kQueryRefused) {
      for (char letter = 'b'; letter <= 'z' && letter <= state.LastTerm; ++letter) {
        if (state.Term(letter).empty()) continue;
        if (at == terms_.size() || terms_[at] != state.Term(letter).view()) return false;
        ++at;
      }
    }
    return at == terms_.size();
  }

  // Whether it was made for the chat's text and the terms that `view` has now.
  bool Fits(const ChatState& state, const QueryView& view) const {
    if (state.Text != rule_ || view.termCount != view_.termCount) return false;
    for (int i = 0; i < view.termCount; ++i)
      if (view.terms[static_cast<std::size_t>(i)] != view_.terms[static_cast<std::size_t>(i)]) return false;
    return true;
  }

 private:
  TextRule rule_;
  std::vector<std::string> terms_;
  QueryView view_;
  bool walkEntersAll_;
};

}  // namespace

void AnnounceCandidates(ChatState& state, RoundRecord& round, const Text255& directory) {
  std::vector<std::string_view> names;
  // A drive that listed the folder ahead knows its candidates: a folder of
  // 200,000 files took milliseconds to go through, without a pump.
  if (!state.host.drives->KnowsWhatFollows(directory.view())) {
    const SearchRec& files = round.FileSearch;
    names.reserve(files.Count());  // a folder of 200,000 files is announced at once
    for (std::size_t i = 0; i < files.Count(); ++i)
      if (const std::string_view name = files.NameAt(i); IsCandidateName(state.Text, name))
        names.push_back(name);
  }
  // The same test while the chat's text, terms and walk are those it was made
  // for: the drive then takes it without a look at its queue.
  const auto* given = static_cast<const TermsAheadTest*>(round.AheadTestGiven.get());
  if (!given || !given->MadeFor(state)) round.AheadTestGiven = std::make_shared<const TermsAheadTest>(state);
  state.host.drives->ReadAhead(directory.view(), names, static_cast<std::size_t>(kReadLimit),
                               round.AheadTestGiven);
}

bool FindingReadAhead(ChatState& state, const QueryView& view, std::string_view raw, AheadFinding& finding) {
  if (!view.needsATerm) return false;
  const AheadTest* given =
      state.host.drives->FindingOfLastOpen(state.CurrentFile.view(), raw.size(), finding);
  // The class is final, so its type alone tells it, without a search of the class tree for every file.
  if (!given || typeid(*given) != typeid(TermsAheadTest)) return false;
  return static_cast<const TermsAheadTest*>(given)->Fits(state, view);
}

void EndReadAhead(ChatState& state) { state.host.drives->EndReadAhead(); }

}  // namespace parlivo
