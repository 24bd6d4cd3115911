// The keywords of a message: the words of a to z that are long enough and not
// among the first stop words of the focus level, and the query made of them.
#pragma once

#include <array>
#include <string_view>

#include "shell/chat_state.h"

namespace parlivo {

inline constexpr std::uint8_t kMaxKeywords = 20;

extern const std::array<std::string_view, 42> StopWords;

// How many stop words are tested at focus level 1..4: 42, 21, 10, 1.
int StopWordsTested(int focusLevel);

bool IsKeyword(const Text255& word, int focusLevel);

// Cuts the lower-cased message into runs of a to z and keeps, in message
// order, the first 20 that are keywords (KeywordList, KeywordCount).
void CutKeywords(ChatState& state, const Text255& message, int focusLevel);
// At focus levels 1 and 2 the longest keywords come first; equal lengths keep
// the message's order.
void OrderKeywords(ChatState& state, int focusLevel);
// "dogs" becomes "dog"; "glass", "gas" and "bus" keep their s.
void DropPlurals(ChatState& state);
// QueryText from the first two keywords, one time in five from the first three.
void ComposeQueryText(ChatState& state);

}  // namespace parlivo
