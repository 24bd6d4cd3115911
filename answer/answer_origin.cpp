#include "answer/answer_origin.h"

#include <algorithm>

#include "search/source_lines.h"

namespace parlivo {
namespace {

// The offset in the workspace's text at which its line `n` begins.
std::size_t LineOffset(const TextLinesModel& workspace, long n) {
  const std::string_view text = workspace.Text();
  const std::string_view line = workspace.Line(n);
  // A line of the workspace is a piece of its text: its place is its offset.
  return line.data() >= text.data() && line.data() <= text.data() + text.size()
             ? static_cast<std::size_t>(line.data() - text.data())
             : 0;
}

// The file line of a place of the workspace's text.
long FileLineAt(const ChatState& state, std::size_t offset) {
  const std::string_view text = state.Form1.workspace.Text();
  const TextOrigin& origin = state.WorkspaceOrigin;
  if (origin.rule == TextRule::kToday) return SourceLineOfTodayText(text, origin.wrapBreaks, offset);
  return SourceLineOfCleaned(origin.raw, text, offset);
}

// A byte that the answer keeps as a character of its own, whatever its cut
// and its tidying do with blanks: described text keeps the printable bytes
// but the blank, today's text every character but blanks and controls (the
// first byte of each counts).
bool CountsInAnswer(unsigned char c, TextRule rule) {
  if (rule == TextRule::kDescribed) return c > 32 && c < 127;
  return c > 32 && c != 127 && (c < 0x80 || c >= 0xC0);
}

// Where the answer's first and last characters stand in the workspace's
// text. The steps after the gathering only drop blanks and controls, change
// the case, cut the tail and may add a full stop, so the answer's n-th
// counted character is the pieces' n-th.
std::pair<std::size_t, std::size_t> AnswerSpan(const ChatState& state,
                                               const std::vector<AnswerPiece>& pieces) {
  const TextRule rule = state.Text;
  std::size_t wanted = 0;
  for (const char c : state.AnswerText.view()) wanted += CountsInAnswer(static_cast<unsigned char>(c), rule);
  const TextLinesModel& workspace = state.Form1.workspace;
  std::size_t seen = 0, first = 0, last = 0;
  for (const AnswerPiece& piece : pieces) {
    const std::string_view line = workspace.Line(piece.line);
    const std::size_t start = LineOffset(workspace, piece.line);
    for (std::size_t i = piece.from; i < std::min(piece.to, line.size()); ++i) {
      if (!CountsInAnswer(static_cast<unsigned char>(line[i]), rule)) continue;
      if (++seen == 1) first = start + i;
      last = start + i;
      if (seen >= wanted) return {first, last};
    }
  }
  if (seen == 0) first = last = LineOffset(workspace, state.MatchLine);
  return {first, last};
}

// A PDF's line as its page and the line on that page.
void PageAndLine(const std::vector<std::uint32_t>& pageStarts, long& line, long& page) {
  const auto after = std::upper_bound(pageStarts.begin(), pageStarts.end(), static_cast<std::uint32_t>(line));
  page = static_cast<long>(after - pageStarts.begin()) + 1;
  if (after != pageStarts.begin()) line = line - static_cast<long>(*(after - 1)) + 1;
}

}  // namespace

long MatchLineInFile(const ChatState& state) {
  return FileLineAt(state, LineOffset(state.Form1.workspace, state.MatchLine));
}

void KeepAnswerOrigin(ChatState& state,
                      const std::vector<AnswerPiece>& pieces) {  // of AnswerText, about to be shown
  AnswerOrigin& shown = state.ShownOrigin;
  const TextOrigin& origin = state.WorkspaceOrigin;
  shown.caption = state.AnswerText.str();
  shown.file = origin.file;
  shown.naming = origin.naming;
  const auto [first, last] = AnswerSpan(state, pieces);
  shown.line = FileLineAt(state, first);
  shown.lastLine = std::max(FileLineAt(state, last), shown.line);
  shown.page = shown.lastPage = 0;
  if (shown.naming == LineNaming::kPageLines) {
    PageAndLine(origin.pageStarts, shown.line, shown.page);
    PageAndLine(origin.pageStarts, shown.lastLine, shown.lastPage);
  }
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
