#include "shell/answer_menu.h"

#include "analysis/unicode_text.h"
#include "answer/answer_origin.h"

namespace parlivo {

bool AnswerOnDisplay(const ChatState& state) { return ShownAnswerOrigin(state) != nullptr; }

std::string WhereIsThisFrom(const ChatState& state) {
  const AnswerOrigin* origin = ShownAnswerOrigin(state);
  if (!origin) return {};
  std::string where = origin->file.str() + ", line " + std::to_string(origin->line);
  if (!origin->hostPath.empty()) where += "\n" + origin->hostPath;
  return where;
}

void OpenAnswerFile(ChatState& state) {
  const AnswerOrigin* origin = ShownAnswerOrigin(state);
  if (origin && state.host.desktop && !origin->hostPath.empty()) state.host.desktop->OpenFile(origin->hostPath);
}

void ShowAnswerInFolder(ChatState& state) {
  const AnswerOrigin* origin = ShownAnswerOrigin(state);
  if (origin && state.host.desktop && !origin->hostPath.empty()) state.host.desktop->ShowInFolder(origin->hostPath);
}

void CopyAnswer(ChatState& state) {
  const AnswerOrigin* origin = ShownAnswerOrigin(state);
  if (origin && state.host.desktop) state.host.desktop->CopyText(origin->caption);
}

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
