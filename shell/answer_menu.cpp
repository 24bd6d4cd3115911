#include "shell/answer_menu.h"

#include "answer/answer_origin.h"

namespace parlivo {
namespace {

// What the user is told when the desktop could not do `what` with the answer's file.
Desktop::Failed TellWhenFailed(const AnswerOrigin& origin, const std::string& what, const TellUser& tell) {
  return [tell, text = origin.file.str() + " " + what + "\n" + origin.hostPath] {
    if (tell) tell(text);
  };
}

}  // namespace

bool AnswerOnDisplay(const ChatState& state) { return ShownAnswerOrigin(state) != nullptr; }

std::string WhereIsThisFrom(const ChatState& state) {
  const AnswerOrigin* origin = ShownAnswerOrigin(state);
  if (!origin) return {};
  std::string where = origin->file.str() + ", line " + std::to_string(origin->line);
  if (!origin->hostPath.empty()) where += "\n" + origin->hostPath;
  return where;
}

void OpenAnswerFile(ChatState& state, const TellUser& tell) {
  const AnswerOrigin* origin = ShownAnswerOrigin(state);
  if (!origin || !state.host.desktop || origin->hostPath.empty()) return;
  state.host.desktop->OpenFile(
      origin->hostPath,
      TellWhenFailed(*origin, "could not be opened:\nthis desktop has no program set up to open it.", tell));
}

void ShowAnswerInFolder(ChatState& state, const TellUser& tell) {
  const AnswerOrigin* origin = ShownAnswerOrigin(state);
  if (!origin || !state.host.desktop || origin->hostPath.empty()) return;
  state.host.desktop->ShowInFolder(
      origin->hostPath,
      TellWhenFailed(
          *origin,
          "could not be shown in its folder:\nthis desktop has no file manager or program to open folders.",
          tell));
}

void CopyAnswer(ChatState& state) {
  const AnswerOrigin* origin = ShownAnswerOrigin(state);
  if (origin && state.host.desktop) state.host.desktop->CopyText(origin->caption);
}

}  // namespace parlivo
