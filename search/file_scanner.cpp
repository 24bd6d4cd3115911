#include "search/file_scanner.h"

#include "analysis/query_engine.h"
#include "analysis/text_helpers.h"
#include "analysis/unicode_text.h"
#include "answer/composer.h"
#include "search/document_text.h"
#include "search/markdown_text.h"
#include "search/pictures.h"
#include "search/read_ahead.h"
#include "search/term_search.h"
#include "search/text_loader.h"
#include "search/today_match.h"

namespace parlivo {
namespace {

// Every attribute bit but hidden and directory: plain, read-only, system and
// archived files.
constexpr auto kFileListMask = static_cast<std::uint8_t>(~(kAttrHidden | kAttrDirectory));
static_assert(kFileListMask == 0xED);
// The random start: a draw of 0 to 6, of which 5 and 6 leave the directory.
constexpr int kRandomStartChoices = 7;
constexpr int kFirstLeavingDraw = 5;
constexpr std::size_t kMostProgressDots = 7;
constexpr std::uint8_t kFruitlessFilesBeforeHint = 20;

enum class Next { kGoOn, kLeaveDirectory };

// Whether ".doc" or ".txt" stands anywhere in the name, in any case: one look
// at each dot, since the file loop asks it of every name of every folder.
bool HoldsDocOrTxt(std::string_view name) {
  for (std::size_t at = name.find('.'); at != std::string_view::npos && at + 4 <= name.size();
       at = name.find('.', at + 1)) {
    const char a = LowerChar(name[at + 1]), b = LowerChar(name[at + 2]), c = LowerChar(name[at + 3]);
    if ((a == 'd' && b == 'o' && c == 'c') || (a == 't' && b == 'x' && c == 't')) return true;
  }
  return false;
}

void TestTermInMatchLine(void* context, const Text255& term, bool& found) {
  LineHasTerm(*static_cast<ChatState*>(context), term, found);
}

void NoTermPresent(void*, const Text255&, bool& found) { found = false; }

// The query's value with every term absent depends on nothing but its
// compiled text and the operators it is read with, and the file loop asks
// for it at every file: the last one worked out is kept, unless that
// evaluation refused the query (after which no evaluation asks anything).
struct NoTermValue {
  bool known = false;
  Text255 compiled;
  std::array<BoundedText<3>, 3> words{};
  std::array<std::uint8_t, 3> codes{};
  bool value = false;
};

bool EvaluateWithNoTerm(ChatState& state) {
  thread_local NoTermValue last;
  if (last.known && last.compiled == state.CompiledQuery && last.words == state.OperatorWords &&
      last.codes == state.OperatorCodes)
    return last.value;
  const bool value = EvaluateQuery(state, TermPredicate{nullptr, NoTermPresent});
  if (state.QueryStatus != kQueryRefused)
    last = NoTermValue{true, state.CompiledQuery, state.OperatorWords, state.OperatorCodes, value};
  return value;
}

// Evaluates the query once with every term absent; call it only where the line
// loop would evaluate a line next, so that the evaluation's own effects (a
// malformed compiled text refuses the query) come at the same moment.
QueryView TakeQueryView(ChatState& state) {
  QueryView view;
  if (state.QueryStatus != kQueryRefused) {
    for (char letter = 'b'; letter <= 'z' && letter <= state.LastTerm; ++letter) {
      if (!state.Term(letter).empty()) view.terms[view.termCount++] = state.Term(letter).view();
    }
    if (EvaluateWithNoTerm(state)) return view;
  }
  // A refused query gives false without asking anything: no line answers.
  view.needsATerm = true;
  return view;
}

void ShowHintAfterFruitlessFiles(ChatState& state) {
  if (state.FilesTried <= kFruitlessFilesBeforeHint) return;
  state.FilesTried = 0;
  if (!state.AreasOnly && !state.MonologueMode) state.Form1.Label3.SetCaption("Try another sentence");
}

// The shortcuts of the line loop, by the chat's text rule.
bool AnyTermInWorkspace(const ChatState& state, const QueryView& view, std::string_view text) {
  return state.Text == TextRule::kToday ? AnyTermInTodayText(view, text) : AnyTermInText(view, text);
}
bool AnyTermStandsInWorkspaceLine(const ChatState& state, const QueryView& view, std::string_view line) {
  return state.Text == TextRule::kToday ? AnyTermStandsInTodayLine(view, line)
                                        : AnyTermStandsInLine(view, line);
}

// Whether the section just read may answer the query, judged on its bytes
// before any cleaning.
bool SectionMayAnswer(const ChatState& state, const QueryView& view, std::string_view raw) {
  if (!view.needsATerm) return true;
  if (state.Text == TextRule::kToday)
    return TodaySectionMayAnswer(view, raw, IsMarkdownName(state.CurrentFile.view()));
  return AnyTermInText(view, raw);
}

// Tests lines MatchLine to 500 of workspace, one answer per matching line.
Next TestLines(ChatState& state, RoundRecord& round) {
  const TextLinesModel& workspace = state.Form1.workspace;
  if (workspace.Text().empty()) return Next::kGoOn;  // no line to test

  QueryView view = TakeQueryView(state);
  bool viewIsFresh = true;
  if (view.needsATerm && !AnyTermInWorkspace(state, view, workspace.Text())) {
    state.MatchLine = LineAfterLastTested(workspace.Text());
    return Next::kGoOn;
  }

  while (state.MatchLine <= workspace.LineCount() && state.MatchLine <= kLinesTested) {
    if (!viewIsFresh) {
      view = TakeQueryView(state);
      viewIsFresh = true;
    }
    // No pump has run since the view was taken, so the query is still the one it describes.
    if (view.needsATerm && !AnyTermStandsInWorkspaceLine(state, view, workspace.Line(state.MatchLine))) {
      ++state.MatchLine;
      continue;
    }
    if (EvaluateQuery(state, TermPredicate{&state, TestTermInMatchLine})) {
      ++state.AnswerCount;
      ComposeAnswer(state);
      state.CurrentFile = round.SavedFile;
    }
    ++state.MatchLine;
    state.host.pump->Pump();
    viewIsFresh = false;
    if (state.StopChat) return Next::kLeaveDirectory;
  }
  return Next::kGoOn;
}

Next ScanFile(ChatState& state, RoundRecord& round, const Text255& directory, const Text255& name) {
  if (!state.MemorizedLoaded) {
    // directory + "\\" + name, cut at 255 as that would be, put together in place.
    state.CurrentFile = directory;
    state.CurrentFile += '\\';
    state.CurrentFile += name.view();
  }
  state.SourceFile = state.CurrentFile;
  state.MemorizedLoaded = false;
  round.Loaded = ReadSection(state, state.SectionNo);
  if (!round.Loaded) return Next::kGoOn;
  // Cleaning turns bytes into blanks and breaks lines; it never makes a
  // letter. So a text in which no term of the query occurs, in any case, has
  // no line that can answer once cleaned either, and is passed over without
  // being cleaned or put into the workspace: the workspace is read only right
  // after a text was put into it, by this loop or by a recalled file.
  const std::string_view raw(reinterpret_cast<const char*>(state.TextBuffer.get()), state.TextLength);
  const QueryView view = TakeQueryView(state);
  AheadFinding ahead;
  const bool readAhead = FindingReadAhead(state, view, raw, ahead);
  if (readAhead ? ahead.passOver : !SectionMayAnswer(state, view, raw)) {
    const std::int32_t afterLast = readAhead ? ahead.lineAfterLastTested : LineAfterLastTested(raw);
    state.host.drives->GiveBackFirstBytes(std::move(state.TextBuffer));
    state.TextBuffer.reset();
    state.MatchLine = 1;
    ShowHintAfterFruitlessFiles(state);
    state.MatchLine = afterLast;
    return Next::kGoOn;
  }
  CleanLoadedText(state);
  MoveTextToWorkspace(state);
  state.MatchLine = 1;
  ShowHintAfterFruitlessFiles(state);
  return TestLines(state, round);
}

Next ExamineEntry(ChatState& state, RoundRecord& round, const Text255& directory, bool firstEntry) {
  const Text255 name(std::string_view(round.FileSearch.current.name));
  if (HoldsCaseBlind(name.view(), ".bmp")) ShowPicture(state, directory + "\\" + name);
  state.SectionNo = 1;
  if (!IsCandidateName(state.Text, name.view())) return Next::kGoOn;

  if (firstEntry) ShowProgressDot(state);
  // Until one candidate of an exploring round passes the draw, each may end its
  // directory's loop, so every round begins reading somewhere else.
  if (state.Exploring && !state.RandomStartDone) {
    if (state.host.random->Draw(kRandomStartChoices) >= kFirstLeavingDraw) return Next::kLeaveDirectory;
    state.RandomStartDone = true;
  }
  if (!firstEntry) ShowProgressDot(state);
  return ScanFile(state, round, directory, name);
}

}  // namespace

bool IsCandidateName(TextRule rule, std::string_view name) {
  if (HoldsDocOrTxt(name)) return true;
  return rule == TextRule::kToday && (IsMarkdownName(name) || ReadAsDocument(rule, name));
}

void LineHasTerm(ChatState& state, const Text255& term, bool& found) {
  found = false;
  const TextLinesModel& workspace = state.Form1.workspace;
  if (state.MatchLine > workspace.LineCount()) return;
  if (state.Text == TextRule::kToday) {
    // Today's lines are read whole and folded: a line of 125 characters may
    // take more than 255 bytes.
    if (!StandsAsWholeTodayWord(Folded(workspace.Line(state.MatchLine)), term.view())) return;
  } else {
    const Text255 line = LowerAscii(workspace.Line(state.MatchLine));
    if (!StandsAsWholeWord(line.view(), term.view())) return;
  }
  found = true;
  state.FoundKeyword = term;
}

void ShowProgressDot(ChatState& state) {
  LabelModel& dots = state.Form1.Label7;
  std::string caption = dots.Caption() + ".";
  if (caption.size() > kMostProgressDots) caption.clear();
  dots.SetCaption(caption);
  dots.Repaint();
}

void ScanDirectoryFiles(ChatState& state, RoundRecord& round, const Text255& directory) {
  Text255 d = directory;
  state.host.pump->Pump();
  if (state.StopChat) return;
  if (EndsInBackslash(d.view())) d.Truncate(d.size() - 1);

  DriveFiles& drive = *state.host.drives;
  Text255 pattern = d;  // d + "\\" + the mask, put together in place
  pattern += '\\';
  pattern += round.FileMask.view();
  if (drive.FindFirst(pattern.view(), kFileListMask, round.FileSearch, state.host.pump) != kIoOk) {
    state.CurrentFile = round.SavedFile;
    return;
  }
  AnnounceCandidates(state, round, d);
  if (ExamineEntry(state, round, d, true) == Next::kLeaveDirectory) return;
  for (;;) {
    if (drive.FindNext(round.FileSearch) != kIoOk) {
      state.CurrentFile = round.SavedFile;
      return;
    }
    state.host.pump->Pump();
    if (state.StopChat) return;
    if (ExamineEntry(state, round, d, false) == Next::kLeaveDirectory) return;
  }
}

}  // namespace parlivo
