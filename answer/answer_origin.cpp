#include "answer/answer_origin.h"

#include "search/source_lines.h"

namespace parlivo {

long MatchLineInFile(const ChatState& state) {
  const TextLinesModel& workspace = state.Form1.workspace;
  const std::string_view text = workspace.Text();
  const std::string_view line = workspace.Line(state.MatchLine);
  // A line of the workspace is a piece of its text: its place is its offset.
  const std::size_t offset = line.data() >= text.data() && line.data() <= text.data() + text.size()
                                 ? static_cast<std::size_t>(line.data() - text.data())
                                 : 0;
  const TextOrigin& origin = state.WorkspaceOrigin;
  if (origin.rule == TextRule::kToday) return SourceLineOfTodayText(text, origin.wrapBreaks, offset);
  return SourceLineOfCleaned(origin.raw, text, offset);
}

void KeepAnswerOrigin(ChatState& state) {  // of AnswerText, about to be shown
  AnswerOrigin& shown = state.ShownOrigin;
  shown.caption = state.AnswerText.str();
  shown.file = state.WorkspaceOrigin.file;
  shown.line = MatchLineInFile(state);
  shown.hostPath = state.host.hostPaths ? state.host.hostPaths->HostPathOf(shown.file.view()) : std::string();
}

const AnswerOrigin* ShownAnswerOrigin(const ChatState& state) {
  const LabelModel& answer = state.Form1.Label3;
  const AnswerOrigin& shown = state.ShownOrigin;
  // "Try another sentence", a cleared caption or the end of the chat are no answer.
  if (!answer.Visible() || shown.caption.empty() || answer.Caption() != shown.caption) return nullptr;
  return &shown;
}

}  // namespace parlivo
