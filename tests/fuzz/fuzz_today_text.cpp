// Today's text over arbitrary file bytes: the section decoded (UTF-8 or
// Windows-1252), read as Markdown when the name says so, cleaned by
// characters and put into workspace; every line then tested for a term as a
// whole word, counted back to the file's lines and cut into an answer.
// Input: a flags byte (bit 0: a Markdown note), a short term, then the file.
#include <algorithm>
#include <string>

#include "analysis/today_words.h"
#include "analysis/unicode_text.h"
#include "answer/today_answer.h"
#include "fuzz_checks.h"
#include "search/markdown_text.h"
#include "search/source_lines.h"
#include "search/text_loader.h"
#include "search/today_match.h"
#include "shell/utf8_names.h"
#include "support/fakes.h"
#include "support/memory_drive.h"

namespace parlivo::fuzz {
namespace {

// What holds of today's cleaned text: well-formed UTF-8, only CR LF line
// ends, no control character, no line of more than 126 characters, and its
// breaks at CR LFs of its own.
void CheckCleaned(const ChatState& state) {
  FUZZ_CHECK(state.TextBuffer != nullptr);
  FUZZ_CHECK(state.TextLength <= kOutputLimit + 6);
  const std::string_view text(reinterpret_cast<const char*>(state.TextBuffer.get()), state.TextLength);
  FUZZ_CHECK(state.TextBuffer[state.TextLength] == 0);
  FUZZ_CHECK(IsWellFormedUtf8(text));
  std::size_t column = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = CharAt(text, i);
    if (c.code == '\r') {
      FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
      i += 2;
      column = 0;
      continue;
    }
    FUZZ_CHECK(c.code != '\n' && !IsControlCharacter(c.code));
    FUZZ_CHECK(++column <= 126);
    i += c.length;
  }
  const auto& breaks = state.LoadedOrigin.wrapBreaks;
  FUZZ_CHECK(std::is_sorted(breaks.begin(), breaks.end()));
  for (const std::uint32_t at : breaks) FUZZ_CHECK(text.substr(at, 2) == "\r\n");
}

// CR LF, LF and CR each end a line, as for cmark.
long LineEnds(std::string_view text) {
  long ends = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++ends;
  return ends;
}

bool WithinAnswer(std::string_view answer) {
  return IsWellFormedUtf8(answer) && CharacterCount(answer) <= kAnswerCharacters;
}

void CheckAnswerSteps(std::string_view line, std::string_view term) {
  std::string answer = PrintableCharacters(line);
  FUZZ_CHECK(WithinAnswer(answer));
  TidyTodayAnswer(answer);
  HighlightTodayKeyword(answer, term);
  CutLongTodayAnswer(answer);
  FUZZ_CHECK(WithinAnswer(answer));
  (void)TodayTermBeforeFirstStop(line, term);
  for (const auto& [begin, end] : TodayWords(line)) FUZZ_CHECK(begin < end && end <= line.size());
}

}  // namespace
}  // namespace parlivo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlivo;
  fuzz::InputReader input(data, size);
  const bool markdown = (input.Byte() & 1) != 0;
  const std::string term = Folded(input.ShortText());
  const std::string file(input.Rest());

  // The decoding alone, cut by the read or not: always well-formed and composed.
  for (const bool cut : {false, true}) {
    const std::string decoded = DecodeSection(file, cut);
    FUZZ_CHECK(IsWellFormedUtf8(decoded));
    FUZZ_CHECK(Composed(decoded) == decoded);
    const std::string plain = MarkdownPlainText(decoded);
    FUZZ_CHECK(IsWellFormedUtf8(plain));
    // Each piece on the note's own line: never more lines than the note has.
    FUZZ_CHECK(fuzz::LineEnds(plain) <= fuzz::LineEnds(decoded) + 1);
  }

  testing::TestChat chat;
  testing::MemoryDrive drive;
  drive.readChunk = 4096;
  const char* path = markdown ? "C:\\FUZZ\\INPUT.MD" : "C:\\FUZZ\\INPUT.TXT";
  drive.AddFile(path, file);
  ChatState& state = chat.state;
  state.host.drives = &drive;
  state.CurrentFile = path;
  state.SourceFile = path;
  state.Text = TextRule::kToday;
  state.Form1.workspace.SetCharactersWhole(true);

  FUZZ_CHECK(LoadSection(state, 1));
  fuzz::CheckCleaned(state);
  MoveTextToWorkspace(state);
  FUZZ_CHECK(drive.openFiles == 0);

  const auto& workspace = state.Form1.workspace;
  const std::string_view text = workspace.Text();
  QueryView view;
  view.terms[0] = term;
  view.termCount = term.empty() ? 0 : 1;
  view.needsATerm = true;
  const bool anywhere = AnyTermInTodayText(view, text);
  long previousLine = 1;
  for (long n = 1; n <= workspace.LineCount(); ++n) {
    const std::string_view line = workspace.Line(n);
    FUZZ_CHECK(IsWellFormedUtf8(line));   // the layout cut no character
    if (n > 60 && n % 16 != 0) continue;  // the rest of the steps on a sample of the lines
    const long fileLine = SourceLineOfTodayText(text, state.WorkspaceOrigin.wrapBreaks,
                                                static_cast<std::size_t>(line.data() - text.data()));
    FUZZ_CHECK(fileLine >= previousLine);
    previousLine = fileLine;
    if (AnyTermStandsInTodayLine(view, line)) FUZZ_CHECK(anywhere);
    fuzz::CheckAnswerSteps(line, term);
    state.MatchLine = static_cast<std::int32_t>(n);
    state.Term('b') = term;
    state.LastTerm = term.empty() ? 'a' : 'b';
    std::vector<AnswerPiece> pieces;
    FUZZ_CHECK(fuzz::WithinAnswer(GatherTodayAnswer(state, pieces)));
  }
  return 0;
}
