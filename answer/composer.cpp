#include "answer/composer.h"

#include "analysis/keywords.h"
#include "analysis/text_helpers.h"
#include "analysis/transmit.h"
#include "answer/answer_origin.h"
#include "answer/today_answer.h"
#include "memory/keyword_index.h"
#include "shell/transcript.h"

namespace parlivo {
namespace {

constexpr int kQuickDelayMs = 5000;  // after more than 10 idle seconds
constexpr std::uint16_t kIdleTicksForQuickDelay = 10;
constexpr int kSlowDelayMs = 6000;  // plus up to 1499 ms more
constexpr int kSlowDelaySpreadMs = 1500;
constexpr int kFlashes = 5;
constexpr std::size_t kLongAnswer = 120;
constexpr std::size_t kCutSearchPositions = 21;

bool IsLetter(char c) { return IsLowerLetter(c) || IsUpperLetter(c); }

// Whether a term of the query stands before the first "." of the line.
bool TermBeforeFirstStop(const ChatState& state, const Text255& line, std::size_t firstStop) {
  const Text255 lowered = LowerAscii(line.view());
  for (char letter = 'b'; letter <= 'z' && letter <= state.LastTerm; ++letter) {
    const std::size_t p = lowered.Find(state.Term(letter).view());
    if (p > 0 && firstStop > p) return true;
  }
  return false;
}

// Position of the last "." of the line, or its length when it has none.
std::size_t LastStopOrLength(const Text255& line) {
  const std::size_t stop = line.FindLast('.');
  return stop > 0 ? stop : line.size();
}

// The matching line and the two after it, cut at sentence ends, with the tail
// of the line before in front; `pieces` tells which bytes of which lines.
Text255 GatherRawAnswer(const ChatState& state, std::vector<AnswerPiece>& pieces) {
  const TextLinesModel& workspace = state.Form1.workspace;
  const long lines = workspace.LineCount();
  const long match = state.MatchLine;
  Text255 raw;
  Text255 m;
  pieces.clear();
  if (match >= 1 && match <= lines) {
    m = workspace.Line(match);
    const std::size_t d = m.Find('.');
    if (TermBeforeFirstStop(state, m, d)) {
      raw = m + " ";
      pieces.push_back({match, 0, m.size()});
    } else if (d < m.size()) {
      raw = m.Sub(d + 1);
      raw += " ";
      pieces.push_back({match, d, m.size()});
    }
    for (long n = match + 1; n <= match + 2 && n <= lines; ++n) {
      const Text255 f = workspace.Line(n);
      raw = raw + " " + f.Sub(1, LastStopOrLength(f));
      pieces.push_back({n, 0, LastStopOrLength(f)});
    }
  }
  if (match > 1 && m.Find('.') > 0) {
    const Text255 p = workspace.Line(match - 1);
    const std::size_t c = LastStopOrLength(p);
    if (c != p.size()) {
      Text255 tail = p.Sub(c + 1);
      tail += " ";
      tail += raw.view();
      raw = tail;
      pieces.insert(pieces.begin(), {match - 1, c, p.size()});
    }
  }
  return raw;
}

Text255 PrintableOnly(const Text255& raw) {
  Text255 kept;
  for (const char c : raw.view()) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 32 && code <= 126) kept += c;
  }
  return kept;
}

// The typing delay. True when it ran out; false when a new message or End Chat
// cut it short. The wait sleeps until an event arrives: it costs no processor.
bool WaitTypingDelay(ChatState& state) {
  TimerModel& timer = state.Form1.Timer1;
  timer.SetInterval(state.IdleTicks > kIdleTicksForQuickDelay
                        ? kQuickDelayMs
                        : kSlowDelayMs + state.host.random->Draw(kSlowDelaySpreadMs));
  state.IdleTicks = 0;
  timer.SetEnabled(true);
  state.NewMessage = false;
  do {
    state.host.pump->WaitForEvents();
  } while (timer.Enabled() && !state.NewMessage && !state.StopChat);
  timer.SetEnabled(false);
  const bool interrupted = state.NewMessage || state.StopChat;
  state.NewMessage = false;
  return !interrupted;
}

void TidyBlanks(Text255& text) {
  const std::string_view view = text.view();
  if (const auto first = view.find_first_not_of(' '); first != std::string_view::npos) text.Erase(1, first);
  if (text.empty()) return;
  text.SetAt(1, UpperChar(text.At(1)));
  if (const auto last = text.view().find_last_not_of(' '); last != std::string_view::npos) {
    text.Truncate(last + 1);
  }
  // Runs of blanks shrink to one, judged on the text as it was before this pass.
  const Text255 before = text;
  Text255 single;
  single += before.At(1);
  for (std::size_t i = 2; i <= before.size(); ++i) {
    if (!(before.At(i) == ' ' && before.At(i - 1) == ' ')) single += before.At(i);
  }
  text = single;
  if (text.size() < Text255::kCapacity && IsLetter(text.Last())) text += '.';
}

// The blanks, the capital and the final stop, by the chat's text rule. The
// described text is one byte a character, so a Text255 holds it whole.
void TidyAnswer(ChatState& state) {
  if (state.Text == TextRule::kToday) {
    std::string answer = state.AnswerText.str();
    TidyTodayAnswer(answer);
    state.AnswerText = answer;
    return;
  }
  Text255 answer(state.AnswerText.view());
  TidyBlanks(answer);
  state.AnswerText = answer;
}

void Flash(LabelModel& label) {
  for (int i = 0; i < kFlashes; ++i) {
    label.SetFontColor(colors::kBlack);
    label.Repaint();
  }
  label.SetFontColor(colors::kWhite);
}

void HighlightKeyword(Text255& answer, const Text255& keyword) {
  const std::size_t p = LowerAscii(answer.view()).Find(keyword.view());
  if (p == 0) return;
  for (std::size_t i = p; i < p + keyword.size(); ++i) answer.SetAt(i, UpperChar(answer.At(i)));
}

// An answer longer than 120 characters ends at a "." among its last 22
// positions (the very last apart), when there is one.
void CutLongAnswer(Text255& answer) {
  const std::size_t length = answer.size();
  if (length <= kLongAnswer) return;
  for (std::size_t k = length - 1; k >= length - kCutSearchPositions; --k) {
    if (answer.At(k) == '.') {
      answer.Truncate(k);
      return;
    }
  }
}

void ShowAnswer(ChatState& state, const std::vector<AnswerPiece>& pieces) {
  MainForm& form = state.Form1;
  Flash(form.Label3);
  if (state.Text == TextRule::kToday) {
    std::string answer = state.AnswerText.str();
    if (form.CheckBox2.Checked()) HighlightTodayKeyword(answer, state.FoundKeyword.view());
    CutLongTodayAnswer(answer);
    state.AnswerText = answer;
  } else {
    Text255 answer(state.AnswerText.view());
    if (form.CheckBox2.Checked()) HighlightKeyword(answer, state.FoundKeyword);
    CutLongAnswer(answer);
    state.AnswerText = answer;
  }
  // Kept before the caption changes, so that whoever follows the answer area
  // finds the new answer's origin with it.
  KeepAnswerOrigin(state, pieces);
  form.Label3.SetCaption(state.AnswerText.view());

  std::string drive = "Drive ";
  drive += UpperChar(form.DriveComboBox1.Drive());
  drive += ':';
  AddTranscriptPair(state, drive, state.AnswerText.view());

  form.Label3.Repaint();
  form.Label9.SetCaption(state.FoundKeyword.view());
  form.Label9.Repaint();

  if (state.NoAnswerYet) {
    form.Label3.SetVisible(true);
    form.GroupBox3.SetColor(colors::kBlue);
    form.Label6.SetVisible(false);
  }
  state.NoAnswerYet = false;
}

// In a monologue the answer shown is the next message.
void FeedBack(ChatState& state) {
  MainForm& form = state.Form1;
  form.memo1.SetVisible(false);
  form.Label5.SetVisible(false);
  form.Button4.SetVisible(false);
  form.memo1.SetText(form.Label3.Caption());
  Button4Click(state);
}

}  // namespace

void ComposeAnswer(ChatState& state) {
  // Memorized for every answer, also one that is later dropped.
  if (state.Form1.CheckBox3.Checked())
    MemorizeAnswer(state, state.FoundKeyword.view(), state.SourceFile.view());

  std::vector<AnswerPiece> pieces;
  if (state.Text == TextRule::kToday) {
    state.AnswerText = PrintableCharacters(GatherTodayAnswer(state, pieces));
  } else {
    state.AnswerText = PrintableOnly(GatherRawAnswer(state, pieces));
  }
  if (state.AnswerText.empty()) return;
  if (!WaitTypingDelay(state)) return;  // dropped unseen

  TidyAnswer(state);
  if (state.AnswerText == std::string_view(state.Form1.Label3.Caption())) return;  // said already

  ShowAnswer(state, pieces);
  if (state.MonologueMode) FeedBack(state);
}

}  // namespace parlivo
