#include "shell/transcript.h"

namespace parlivo {
void AddTranscriptPair(ChatState& state, std::string_view first, std::string_view second) {
  TextLinesModel& memo = state.Form1.Memo2;
  // One test for the pair, so a pair is always added whole and the count may
  // pass the limit by the laid-out lines of the last pair.
  if (memo.LineCount() >= kTranscriptLineLimit) return;
  memo.AddLine(first);
  memo.AddLine(second);
}

}  // namespace parlivo
