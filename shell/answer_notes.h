// What the program keeps of the answer area and the transcript beside the
// described record: which message each answer answered, what screen readers
// were last told, and where each answer of the transcript came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/text_origin.h"

namespace parlivo {

// What the answer area (Label3) and the status (Label6) say after a round
// that showed no answer.
inline constexpr std::string_view kTryAnotherSentence = "Try another sentence";
inline constexpr std::string_view kTryAnotherSentenceStatus = "try another sentence";

// Messages are counted over the run from 1, as Transmit takes them.
using MessageNumber = std::uint32_t;

struct AnswerAreaNotes {
  std::string seen;                        // what the area showed at the last look, empty while hidden
  MessageNumber shownOriginMessage = 0;    // the message that the answer kept in ShownOrigin answered
  std::string toldAnswer;                  // the last answer told to screen readers...
  MessageNumber toldAnswerMessage = 0;     // ...in the rounds of this message
  std::optional<MessageNumber> toldRetry;  // the message after which "Try another sentence" was told
  // The window tells screen readers of `text` (empty in a test without one).
  std::function<void(std::string_view text)> onAnnounce;
};

// An answer of the transcript: the pair of added lines (0-based) and its origin.
struct TranscriptSource {
  std::size_t pair = 0;
  AnswerOrigin origin;
};

}  // namespace parlivo
