#include "shell/text_rule.h"

#include <unicode/utf8.h>

#include "analysis/transmit.h"
#include "analysis/unicode_text.h"

namespace parlivo {
namespace {

// UTF-8 as one byte a character; what has no such byte becomes "?", as the
// message line gives it for a typed character beyond them.
std::string Utf8ToLatin1(std::string_view text) {
  std::string latin1;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 code = 0;
    U8_NEXT(bytes, i, length, code);
    latin1 += code >= 0 && code <= 0xFF ? static_cast<char>(code) : '?';
  }
  return latin1;
}

std::string Carried(std::string_view text, bool toUtf8) {
  return toUtf8 ? Latin1AsUtf8(text) : Utf8ToLatin1(text);
}

// The controls' codec and how their texts are laid out and cut.
void UseCodec(MainForm& form, bool utf8) {
  form.workspace.SetCharactersWhole(utf8);
  form.memo1.SetUtf8(utf8);
  if (form.Codec.utf8 == utf8) return;
  form.Codec.utf8 = utf8;
  if (form.Codec.onChange) form.Codec.onChange();
}

void UseTranscriptCodec(MainForm& form, bool utf8) {
  form.Memo2.SetCharactersWhole(utf8);
  if (form.TranscriptCodec.utf8 == utf8) return;
  form.TranscriptCodec.utf8 = utf8;
  if (form.TranscriptCodec.onChange) form.TranscriptCodec.onChange();
}

TextRule WantedRule(const ChatState& state) {
  return state.TodayTextWanted ? TextRule::kToday : TextRule::kDescribed;
}

void TakeRule(ChatState& state, TextRule rule) {
  state.Text = rule;
  // What the search's shortcut needs of ICU's data is worked out now, not in the middle of a round.
  if (rule == TextRule::kToday) (void)Utf8ReadAsAsciiWord();
}

// Whether the message line holds the message last sent, as its echo left it.
bool HoldsMessageAsSent(const EditModel& line) {
  return line.SelectionStart() == 0 && line.SelectionLength() > 0 &&
         line.SelectionLength() == line.Text().size();
}

// The message line, the answer area with the origin and notes that go by its
// text, the found keyword and the history, into the other codec.
void CarryTexts(ChatState& state, bool toUtf8) {
  MainForm& form = state.Form1;
  EditModel& line = form.memo1;
  const bool asSent = HoldsMessageAsSent(line);
  line.SetText(Carried(line.Text(), toUtf8));
  if (asSent) line.SetSelection(0, line.Text().size());

  const bool originShown =
      !state.ShownOrigin.caption.empty() && state.ShownOrigin.caption == form.Label3.Caption();
  state.ShownOrigin.caption = Carried(state.ShownOrigin.caption, toUtf8);
  AnswerAreaNotes& notes = state.AnswerNotes;
  notes.seen = Carried(notes.seen, toUtf8);
  notes.toldAnswer = Carried(notes.toldAnswer, toUtf8);
  form.Label3.SetCaption(originShown ? state.ShownOrigin.caption : Carried(form.Label3.Caption(), toUtf8));
  form.Label9.SetCaption(Carried(form.Label9.Caption(), toUtf8));

  for (std::size_t k = 1; k <= state.HistoryCount && k <= kHistorySlots; ++k) {
    // One byte a character never grows; UTF-8 may, and is cut between characters.
    const std::string message = Carried(HistorySlot(state, k).view(), toUtf8);
    const std::size_t fits = toUtf8 ? WholeUtf8Within(message, kHistorySlotSize - 1) : message.size();
    StoreHistorySlot(state, k, std::string_view(message).substr(0, fits));
  }
}

}  // namespace

void PickTextRule(ChatState& state) {
  const TextRule rule = WantedRule(state);
  TakeRule(state, rule);
  UseCodec(state.Form1, rule == TextRule::kToday);
  UseTranscriptCodec(state.Form1, rule == TextRule::kToday);
}

bool TextSettingChanged(const ChatState& state) { return WantedRule(state) != state.Text; }

void FollowTextSetting(ChatState& state) {
  if (!TextSettingChanged(state)) return;
  const TextRule rule = WantedRule(state);
  const bool utf8 = rule == TextRule::kToday;
  MainForm& form = state.Form1;
  const bool asSent = HoldsMessageAsSent(form.memo1);
  TakeRule(state, rule);
  // The codec first, so that each text carried over shows at once as it showed.
  form.workspace.SetCharactersWhole(utf8);
  form.memo1.SetUtf8(utf8);
  form.Codec.utf8 = utf8;
  CarryTexts(state, utf8);
  if (form.Codec.onChange) form.Codec.onChange();

  // The transcript is carried into UTF-8 once; later lines follow it there.
  if (utf8 && !form.TranscriptCodec.utf8) {
    form.Memo2.SetCharactersWhole(true);
    form.TranscriptCodec.utf8 = true;
    form.Memo2.SetText(Latin1AsUtf8(form.Memo2.Text()));
    if (form.TranscriptCodec.onChange) form.TranscriptCodec.onChange();
  }

  if (asSent) AnalyseMessage(state, form.memo1.Text());
}

}  // namespace parlivo
