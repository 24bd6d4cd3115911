#include "shell/transcript.h"

namespace parlivo {
namespace {

constexpr std::string_view kPersonLine = "Person:";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

void AddTranscriptPair(ChatState& state, std::string_view first, std::string_view second) {
  MainForm& form = state.Form1;
  TextLinesModel& memo = form.Memo2;
  // One test for the pair, so a pair is always added whole and the count may
  // pass the limit by the laid-out lines of the last pair.
  if (memo.LineCount() >= kTranscriptLineLimit) return;
  const std::size_t pair = TranscriptPairs(state).size();
  const AnswerOrigin& shown = state.ShownOrigin;
  if (first != kPersonLine && !shown.caption.empty() && shown.caption == second)
    state.TranscriptSources.push_back({pair, shown});
  // A chat that read today's text keeps its transcript in UTF-8 when it goes
  // back to the described text: one byte a character, carried over.
  if (form.TranscriptCodec.utf8 && !form.Codec.utf8) {
    memo.AddLine(Latin1AsUtf8(first));
    memo.AddLine(Latin1AsUtf8(second));
    return;
  }
  memo.AddLine(first);
  memo.AddLine(second);
}

void ClearTranscript(ChatState& state) {
  state.Form1.Memo2.Clear();
  state.TranscriptSources.clear();
}

std::vector<TranscriptPair> TranscriptPairs(const ChatState& state) {
  // Every added line ends in CR LF, and none holds a line end of its own.
  std::vector<std::string_view> lines;
  const std::string_view text = state.Form1.Memo2.Text();
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(kLineEnd, at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + kLineEnd.size();
  }
  std::vector<TranscriptPair> pairs;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) pairs.push_back({lines[i], lines[i + 1]});
  for (const TranscriptSource& source : state.TranscriptSources) {
    if (source.pair < pairs.size() && pairs[source.pair].second == source.origin.caption)
      pairs[source.pair].origin = &source.origin;
  }
  return pairs;
}

}  // namespace parlivo
