#include "search/file_scanner.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "analysis/query_engine.h"
#include "analysis/text_helpers.h"
#include "answer/composer.h"
#include "search/pictures.h"
#include "search/text_loader.h"

namespace parlivo {
namespace {

// Every attribute bit but hidden (0x02) and directory (0x10): plain, read-only,
// system and archived files; the listing's mask is the low byte.
constexpr std::uint8_t kFileListMask = 0xFFED & 0xFF;
// The random start: a draw of 0 to 6, of which 5 and 6 leave the directory.
constexpr int kRandomStartChoices = 7;
constexpr int kFirstLeavingDraw = 5;
constexpr std::size_t kMostProgressDots = 7;
constexpr std::uint8_t kFruitlessFilesBeforeHint = 20;

enum class Next { kGoOn, kLeaveDirectory };

void TestTermInMatchLine(void* context, const Text255& term, bool& found) {
  LineHasTerm(*static_cast<ChatState*>(context), term, found);
}

void NoTermPresent(void*, const Text255&, bool& found) { found = false; }

// What the query needs of a line, taken afresh after every pump: a Transmit
// inside a pump may set up another query, and a recalled file may replace the text.
struct QueryView {
  // True when a line in which no term stands can never answer, so that such
  // lines may be passed over without evaluating the query for them.
  bool needsATerm = false;
  std::array<std::string_view, 26> terms{};
  int termCount = 0;
};

// Evaluates the query once with every term absent; call it only where the line
// loop would evaluate a line next, so that the evaluation's own effects (a
// malformed compiled text refuses the query) come at the same moment.
QueryView TakeQueryView(ChatState& state) {
  QueryView view;
  if (state.QueryStatus != kQueryRefused) {
    for (char letter = 'b'; letter <= 'z' && letter <= state.LastTerm; ++letter) {
      if (!state.Term(letter).empty()) view.terms[view.termCount++] = state.Term(letter).view();
    }
    if (EvaluateQuery(state, TermPredicate{nullptr, NoTermPresent})) return view;
  }
  // A refused query gives false without asking anything: no line answers.
  view.needsATerm = true;
  return view;
}

bool AnyTermStandsInLine(const QueryView& view, std::string_view line) {
  if (view.termCount == 0) return false;
  const Text255 lowered = LowerAscii(line);
  for (int i = 0; i < view.termCount; ++i) {
    if (StandsAsWholeWord(lowered.view(), view.terms[static_cast<std::size_t>(i)])) return true;
  }
  return false;
}

// Whether `term` occurs in `text` when A-Z of the text are read as a-z. A
// term with a capital in it never does. Candidates are found sixteen places
// at a time by the term's first and last letters, then compared in full.
bool OccursCaseBlind(std::string_view text, std::string_view term) {
  const std::size_t m = term.size();
  if (m == 0) return true;
  if (m > text.size()) return false;
  if (std::any_of(term.begin(), term.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return false;
  const auto matchesAt = [&](std::size_t at) {
    for (std::size_t j = 1; j + 1 < m; ++j)
      if (LowerChar(text[at + j]) != term[j]) return false;
    return true;
  };
  const std::size_t last = text.size() - m;  // the last place a match may begin
  std::size_t at = 0;
#if defined(__SSE2__)
  // A letter is matched in either case by setting the 0x20 bit the two cases
  // differ in; any other byte only as itself.
  const auto lanes = [](char c, __m128i& fold, __m128i& want) {
    const bool letter = c >= 'a' && c <= 'z';
    fold = _mm_set1_epi8(letter ? 0x20 : 0);
    want = _mm_set1_epi8(c);
  };
  __m128i foldFirst, wantFirst, foldLast, wantLast;
  lanes(term.front(), foldFirst, wantFirst);
  lanes(term.back(), foldLast, wantLast);
  for (; at + 16 <= last + 1; at += 16) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + m - 1));
    const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(first, foldFirst), wantFirst),
                                       _mm_cmpeq_epi8(_mm_or_si128(ends, foldLast), wantLast));
    for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1)
      if (matchesAt(at + static_cast<unsigned>(__builtin_ctz(mask)))) return true;
  }
#endif
  for (; at <= last; ++at)
    if (LowerChar(text[at]) == term.front() && LowerChar(text[at + m - 1]) == term.back() && matchesAt(at))
      return true;
  return false;
}

// Whether some term occurs anywhere in the text, ignoring the case of A-Z.
// Every line is a piece of the text, so a term absent here is absent from every line.
bool AnyTermInText(const QueryView& view, std::string_view text) {
  for (int i = 0; i < view.termCount; ++i) {
    if (OccursCaseBlind(text, view.terms[static_cast<std::size_t>(i)])) return true;
  }
  return false;
}

// MatchLine as the line loop leaves a text in which no line can answer: one
// past the last line it would test. The lines are counted by their CR LF ends,
// without laying the text out, which is what makes passing over such a text
// cheap; so a line wider than the workspace counts once, not once per piece.
// No one reads MatchLine before the next file sets it to 1 again.
std::int32_t LineAfterLastTested(std::string_view text) {
  long lines = 0;
  std::size_t lf = 1;  // where an LF may end a CR LF
#if defined(__SSE2__)
  // Sixteen places at a time, counted in byte lanes that are added up every
  // 32 blocks, before a lane could overflow.
  const __m128i cr = _mm_set1_epi8('\r'), nl = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
  constexpr std::size_t kBlocksPerSum = 32;
  while (lf + 16 <= text.size() && lines < kLinesTested) {
    __m128i counts = zero;
    for (std::size_t block = 0; block < kBlocksPerSum && lf + 16 <= text.size(); ++block, lf += 16) {
      const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + lf));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + lf - 1));
      counts = _mm_sub_epi8(counts, _mm_and_si128(_mm_cmpeq_epi8(ends, nl), _mm_cmpeq_epi8(before, cr)));
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    lines += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  }
#endif
  for (; lf < text.size() && lines < kLinesTested; ++lf)
    if (text[lf] == '\n' && text[lf - 1] == '\r') ++lines;
  lines = std::min<long>(lines, kLinesTested);
  // A text that does not end in a line end has one more line after its last.
  if (lines < kLinesTested && !text.empty() && !text.ends_with("\r\n")) ++lines;
  return static_cast<std::int32_t>(lines + 1);
}

void ShowHintAfterFruitlessFiles(ChatState& state) {
  if (state.FilesTried <= kFruitlessFilesBeforeHint) return;
  state.FilesTried = 0;
  if (!state.AreasOnly && !state.MonologueMode) state.Form1.Label3.SetCaption("Try another sentence");
}

// Tests lines MatchLine to 500 of workspace, one answer per matching line.
Next TestLines(ChatState& state, RoundRecord& round) {
  const TextLinesModel& workspace = state.Form1.workspace;
  if (workspace.Text().empty()) return Next::kGoOn;  // no line to test

  QueryView view = TakeQueryView(state);
  bool viewIsFresh = true;
  if (view.needsATerm && !AnyTermInText(view, workspace.Text())) {
    state.MatchLine = LineAfterLastTested(workspace.Text());
    return Next::kGoOn;
  }

  while (state.MatchLine <= workspace.LineCount() && state.MatchLine <= kLinesTested) {
    if (!viewIsFresh) {
      view = TakeQueryView(state);
      viewIsFresh = true;
    }
    // No pump has run since the view was taken, so the query is still the one it describes.
    if (view.needsATerm && !AnyTermStandsInLine(view, workspace.Line(state.MatchLine))) {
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
  if (!state.MemorizedLoaded) state.CurrentFile = directory + "\\" + name;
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
  if (const QueryView view = TakeQueryView(state); view.needsATerm && !AnyTermInText(view, raw)) {
    const std::int32_t afterLast = LineAfterLastTested(raw);
    state.TextBuffer.reset();
    state.MatchLine = 1;
    ShowHintAfterFruitlessFiles(state);
    state.MatchLine = afterLast;
    return Next::kGoOn;
  }
  CleanText(state);
  MoveTextToWorkspace(state);
  state.MatchLine = 1;
  ShowHintAfterFruitlessFiles(state);
  return TestLines(state, round);
}

Next ExamineEntry(ChatState& state, RoundRecord& round, const Text255& directory, bool firstEntry) {
  const Text255 name(std::string_view(round.FileSearch.current.name));
  const Text255 lowered = LowerAscii(name.view());
  if (lowered.Find(".bmp") > 0) ShowPicture(state, directory + "\\" + name);
  state.SectionNo = 1;
  if (lowered.Find(".doc") == 0 && lowered.Find(".txt") == 0) return Next::kGoOn;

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

bool StandsAsWholeWord(std::string_view loweredLine, std::string_view term) {
  if (term.empty()) return false;
  const std::size_t m = term.size();
  for (std::size_t at = loweredLine.find(term); at != std::string_view::npos;
       at = loweredLine.find(term, at + 1)) {
    const bool startsWord = at == 0 || !IsLowerLetter(loweredLine[at - 1]);
    const bool endsWord = at + m == loweredLine.size() || !IsLowerLetter(loweredLine[at + m]);
    if (startsWord && endsWord) return true;
  }
  return false;
}

void LineHasTerm(ChatState& state, const Text255& term, bool& found) {
  found = false;
  const TextLinesModel& workspace = state.Form1.workspace;
  if (state.MatchLine > workspace.LineCount()) return;
  const Text255 line = LowerAscii(workspace.Line(state.MatchLine));
  if (!StandsAsWholeWord(line.view(), term.view())) return;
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
  const Text255 pattern = d + "\\" + round.FileMask;
  if (drive.FindFirst(pattern.view(), kFileListMask, round.FileSearch) != kIoOk) {
    state.CurrentFile = round.SavedFile;
    return;
  }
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
