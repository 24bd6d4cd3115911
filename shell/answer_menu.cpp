#include "shell/answer_menu.h"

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
  if (origin && state.host.desktop && !origin->hostPath.empty())
    state.host.desktop->OpenFile(origin->hostPath);
}

void ShowAnswerInFolder(ChatState& state) {
  const AnswerOrigin* origin = ShownAnswerOrigin(state);
  if (origin && state.host.desktop && !origin->hostPath.empty())
    state.host.desktop->ShowInFolder(origin->hostPath);
}

void CopyAnswer(ChatState& state) {
  const AnswerOrigin* origin = ShownAnswerOrigin(state);
  if (origin && state.host.desktop) state.host.desktop->CopyText(origin->caption);
}

}  // namespace parlivo
