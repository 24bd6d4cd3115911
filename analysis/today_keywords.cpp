#include "analysis/today_keywords.h"

#include <string>
#include <utility>

#include "analysis/keywords.h"
#include "analysis/today_stop_words.h"
#include "analysis/today_words.h"
#include "analysis/unicode_text.h"
#include "shell/controls.h"

namespace parlivo {
namespace {

// One ideograph is a word of its own (猫, cat), so a word of ideographs is
// long enough from one character on; any other word from three.
bool IsLongEnough(std::string_view folded) {
  for (std::size_t i = 0; i < folded.size();) {
    const Utf8Char c = CharAt(folded, i);
    if (IsIdeograph(c.code)) return true;
    i += c.length;
  }
  return CharacterCount(folded) >= 3;
}

bool IsTodayKeyword(std::string_view folded, int focusLevel) {
  if (!IsLongEnough(folded)) return false;
  const int tested = StopWordsTested(focusLevel);
  for (int i = 0; i < tested; ++i) {
    if (folded == StopWords[static_cast<std::size_t>(i)]) return false;
  }
  return !IsTodayStopWord(folded, focusLevel);
}

}  // namespace

void CutTodayKeywords(ChatState& state, const Text255& message, int focusLevel) {
  state.KeywordCount = 0;
  const std::string_view text = message.view();
  for (const auto& [begin, end] : TodayWords(text)) {
    // A word that ends when the list is full is dropped, and the scan stops.
    if (state.KeywordCount == kMaxKeywords) return;
    const std::string folded = Folded(text.substr(begin, end - begin));
    if (IsTodayKeyword(folded, focusLevel)) {
      state.KeywordList[++state.KeywordCount] =
          std::string_view(folded).substr(0, WholeUtf8Within(folded, Text255::kCapacity));
    }
  }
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
