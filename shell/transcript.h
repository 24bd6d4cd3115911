// The transcript of the chat in Memo2, and beside it where each answer came
// from, which the chat so far shows (Memo2 itself keeps the described lines).
#pragma once

#include <string_view>
#include <vector>

#include "shell/chat_state.h"

namespace parlivo {

inline constexpr long kTranscriptLineLimit = 200;

// Adds the two lines when Memo2 holds fewer than 200 laid-out lines. A pair
// that follows the answer just shown (its first line names the drive) keeps
// that answer's origin beside it.
void AddTranscriptPair(ChatState& state, std::string_view first, std::string_view second);
// Empties the transcript, as a chat begins.
void ClearTranscript(ChatState& state);

// One pair of added lines as it was added, and for an answer where it came from.
struct TranscriptPair {
  std::string_view first, second;
  const AnswerOrigin* origin = nullptr;
};
// The pairs of the transcript in order, read from Memo2's text.
std::vector<TranscriptPair> TranscriptPairs(const ChatState& state);

}  // namespace parlivo
