#include "shell/text_rule.h"

#include "analysis/unicode_text.h"

namespace parlivo {

void PickTextRule(ChatState& state) {
  state.Text = state.TodayTextWanted ? TextRule::kToday : TextRule::kDescribed;
  const bool utf8 = state.Text == TextRule::kToday;
  MainForm& form = state.Form1;
  if (form.Codec.utf8 != utf8) {
    form.Codec.utf8 = utf8;
    if (form.Codec.onChange) form.Codec.onChange();
  }
  form.workspace.SetCharactersWhole(utf8);
  form.Memo2.SetCharactersWhole(utf8);
  form.memo1.SetUtf8(utf8);
  // What the search's shortcut needs of ICU's data is worked out now, not in the middle of a round.
  if (utf8) (void)Utf8ReadAsAsciiWord();
}

}  // namespace parlivo
