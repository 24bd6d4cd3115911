#include "analysis/today_keywords.h"

#include <string>
#include <utility>

#include "analysis/keywords.h"
#include "analysis/unicode_text.h"
#include "shell/controls.h"

namespace parlivo {
namespace {

bool IsTodayKeyword(std::string_view folded, int focusLevel) {
  if (CharacterCount(folded) < 3) return false;
  const int tested = StopWordsTested(focusLevel);
  for (int i = 0; i < tested; ++i) {
    if (folded == StopWords[static_cast<std::size_t>(i)]) return false;
  }
  return true;
}

}  // namespace

void CutTodayKeywords(ChatState& state, const Text255& message, int focusLevel) {
  state.KeywordCount = 0;
  const std::string_view text = message.view();
  std::string word;
  auto keep = [&] {
    const std::string folded = Folded(word);
    if (IsTodayKeyword(folded, focusLevel)) {
      state.KeywordList[++state.KeywordCount] =
          std::string_view(folded).substr(0, WholeUtf8Within(folded, 255));
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = CharAt(text, i);
    if (c.valid && IsWordCharacter(c.code)) {
      word.append(text.substr(i, c.length));
      i += c.length;
      continue;
    }
    i += c.length;
    if (word.empty()) continue;
    // A word that ends when the list is full is dropped, and the scan stops.
    if (state.KeywordCount == kMaxKeywords) return;
    keep();
    word.clear();
  }
  if (state.KeywordCount < kMaxKeywords && !word.empty()) keep();
}

void OrderTodayKeywords(ChatState& state, int focusLevel) {
  if (focusLevel > 2) return;
  auto& list = state.KeywordList;
  const int count = state.KeywordCount;
  for (int i = 1; i <= count - 1; ++i) {
    for (int j = 1; j <= count - i; ++j) {
      if (CharacterCount(list[j + 1].view()) > CharacterCount(list[j].view()))
        std::swap(list[j], list[j + 1]);
    }
  }
}

void DropTodayPlurals(ChatState& state) {
  for (int k = 1; k <= state.KeywordCount; ++k) {
    Text255& keyword = state.KeywordList[k];
    const std::size_t n = keyword.size();
    // An "s" is one byte in UTF-8, and a byte "s" is always a whole character.
    if (CharacterCount(keyword.view()) > 3 && keyword.At(n) == 's' && keyword.At(n - 1) != 's') {
      keyword.Truncate(n - 1);
    }
  }
}

void ComposeTodayQueryText(ChatState& state) {
  const auto& list = state.KeywordList;
  std::string query(list[1].view());
  auto add = [&](const Text255& keyword) {
    if (query.size() + 4 + keyword.size() <= Text255::kCapacity) query.append(" or ").append(keyword.view());
  };
  if (state.KeywordCount >= 2) add(list[2]);
  // The draw is made whenever there is a third keyword, as described, fitting or not.
  if (state.KeywordCount >= 3 && state.host.random->Draw(5) == 0) add(list[3]);
  state.QueryText = query;
}

}  // namespace parlivo
