// Transmit (Button4): the message in memo1 becomes keywords and a query for
// the running chat, and is echoed, written to the transcript and remembered.
#include "analysis/transmit.h"

#include "analysis/keywords.h"
#include "analysis/query_engine.h"
#include "analysis/text_helpers.h"
#include "analysis/today_keywords.h"
#include "memory/keyword_index.h"
#include "shell/transcript.h"

namespace parlivo {
namespace {

// Ten clears and repaints make the line flicker as it is sent; only the first
// actually changes the text. The message then comes back selected, so that the
// next typing replaces it. Assistive tools hear of it as one change of the
// line, not as the message typed again.
void EchoMessage(EditModel& memo1) {
  memo1.BeginEcho();
  const std::string saved = memo1.Text();
  for (int i = 0; i < 10; ++i) {
    memo1.SetText({});
    memo1.Repaint();
  }
  memo1.SetText(saved);
  memo1.SetColor(colors::kBlue);
  memo1.Repaint();
  memo1.SetSelection(0, saved.size());
  memo1.EndEcho();
}

// At most `bytes` bytes of the text; today's text keeps its characters whole.
std::string_view WholeCharactersOf(const ChatState& state, std::string_view text, std::size_t bytes) {
  if (state.Text != TextRule::kToday) return text;
  return text.substr(0, WholeUtf8Within(text, bytes));
}

// The keywords of the message, by the chat's text rule.
void CutAndOrderKeywords(ChatState& state, const Text255& message, int focusLevel) {
  if (state.Text == TextRule::kToday) {
    CutTodayKeywords(state, message, focusLevel);
    if (state.KeywordCount == 0) return;
    OrderTodayKeywords(state, focusLevel);
    DropTodayPlurals(state);
    return;
  }
  CutKeywords(state, message, focusLevel);
  if (state.KeywordCount == 0) return;
  OrderKeywords(state, focusLevel);
  DropPlurals(state);
}

void RecordMessage(ChatState& state) {
  const std::string& message = state.Form1.memo1.Text();
  // A hidden memo1 in a monologue holds the computer's answer, which the
  // transcript already has.
  if (!state.MonologueMode || state.Form1.memo1.Visible()) AddTranscriptPair(state, "Person:", message);
  if (state.HistoryCount < kHistorySlots) {
    ++state.HistoryCount;
    StoreHistorySlot(state, state.HistoryCount, WholeCharactersOf(state, message, kHistorySlotSize - 1));
  }
  if (state.HistoryCount >= 2) state.Form1.Button7.SetEnabled(true);
}

}  // namespace

bool AnalyseMessage(ChatState& state, std::string_view text) {
  Text255 message(WholeCharactersOf(state, text, Text255::kCapacity));
  TrimLower(message);
  if (message.empty()) return false;

  CutAndOrderKeywords(state, message, state.Form1.ScrollBar1.Position());
  if (state.KeywordCount == 0) return false;
  if (state.Text == TextRule::kToday) {
    ComposeTodayQueryText(state);
  } else {
    ComposeQueryText(state);
  }

  // A refused query is no reason to stop: the search then simply finds nothing.
  SetUpQuery(state, state.QueryText);
  return true;
}

void Button4Click(ChatState& state) {
  MainForm& form = state.Form1;
  state.NewMessage = true;
  state.MessageSent = false;
  if (form.memo1.Visible()) form.memo1.SetFocus();

  if (!AnalyseMessage(state, form.memo1.Text())) return;
  // Echoed and recorded before the recall, which touches neither: a recall
  // waits for a document pumping, and a message sent meanwhile comes after this one.
  EchoMessage(form.memo1);
  RecordMessage(state);
  // The recall looks up the terms that the set-up has just bound.
  if (form.CheckBox3.Checked()) RecallAnswer(state);
  state.MessageSent = true;
  ++state.MessagesTransmitted;
  state.FilesTried = 0;
}

}  // namespace parlivo
