#include "analysis/keywords.h"

#include <utility>

#include "analysis/text_helpers.h"

namespace parlivo {

// Tested from the first entry on; the focus level decides how many. Entry 24
// repeats entry 19 ("some"): the list keeps its 42 places so that each level's
// prefix stays where it is.
const std::array<std::string_view, 42> StopWords{
    // 1: the one stop word at focus level 4
    "the",
    // 2-10: the rest of level 3
    "and", "but", "not", "for", "you", "she", "him", "his", "her",
    // 11-21: the rest of level 2
    "did", "this", "all", "any", "are", "that", "can", "have", "some", "could", "would",
    // 22-42: the rest of level 1
    "going", "which", "some", "what", "like", "why", "how", "with", "well", "let", "your", "now", "who",
    "without", "there", "other", "else", "where", "about", "here", "was"};

int StopWordsTested(int focusLevel) {
  if (focusLevel <= 1) return 42;
  if (focusLevel == 2) return 21;
  if (focusLevel == 3) return 10;
  return 1;
}

bool IsKeyword(const Text255& word, int focusLevel) {
  if (word.size() < 3) return false;
  const Text255 lowered = LowerAscii(word);
  const int tested = StopWordsTested(focusLevel);
  for (int i = 0; i < tested; ++i) {
    if (lowered == StopWords[static_cast<std::size_t>(i)]) return false;
  }
  return true;
}

void CutKeywords(ChatState& state, const Text255& message, int focusLevel) {
  state.KeywordCount = 0;
  Text255 word;
  auto keep = [&] {
    if (IsKeyword(word, focusLevel)) state.KeywordList[++state.KeywordCount] = word;
  };
  for (std::size_t i = 1; i <= message.size(); ++i) {
    const char c = message.At(i);
    if (IsLowerLetter(c)) {
      word += c;
      continue;
    }
    if (word.empty()) continue;
    // A word that ends when the list is full is dropped, and the scan stops.
    if (state.KeywordCount == kMaxKeywords) return;
    keep();
    word = std::string_view{};
  }
  if (state.KeywordCount < kMaxKeywords && !word.empty()) keep();
}

void OrderKeywords(ChatState& state, int focusLevel) {
  if (focusLevel > 2) return;
  auto& list = state.KeywordList;
  const int count = state.KeywordCount;
  // An exchange sort that swaps only on strictly longer, so equal lengths stay in order.
  for (int i = 1; i <= count - 1; ++i) {
    for (int j = 1; j <= count - i; ++j) {
      if (list[j + 1].size() > list[j].size()) std::swap(list[j], list[j + 1]);
    }
  }
}

void DropPlurals(ChatState& state) {
  for (int k = 1; k <= state.KeywordCount; ++k) {
    Text255& keyword = state.KeywordList[k];
    const std::size_t n = keyword.size();
    if (n > 3 && keyword.At(n) == 's' && keyword.At(n - 1) != 's') keyword.Truncate(n - 1);
  }
}

void ComposeQueryText(ChatState& state) {
  const auto& list = state.KeywordList;
  if (state.KeywordCount == 1) {
    state.QueryText = list[1];
    return;
  }
  state.QueryText = list[1] + " or " + list[2];
  if (state.KeywordCount >= 3 && state.host.random->Draw(5) == 0) {
    state.QueryText = state.QueryText + " or " + list[3];
  }
}

}  // namespace parlivo
