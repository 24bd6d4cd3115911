#include "shell/answer_menu.h"

#include "answer/answer_origin.h"
#include "shell/utf8_names.h"

namespace parlivo {
namespace {

// "line 2", "lines 2–3"; "paragraph 4"; "page 3, line 12", "page 3, lines 12–13",
// "page 3, line 40 – page 4, line 2". The dash is a hyphen where the names
// beside it are not UTF-8, since the text is then read one byte a character.
std::string PlaceInFile(const AnswerOrigin& origin, bool utf8) {
  const std::string dash = utf8 ? "\xE2\x80\x93" : "-";
  const std::string first = std::to_string(origin.line), last = std::to_string(origin.lastLine);
  const bool span = origin.lastLine != origin.line;
  switch (origin.naming) {
    case LineNaming::kParagraphs:
      return span ? "paragraphs " + first + dash + last : "paragraph " + first;
    case LineNaming::kPageLines:
      if (origin.lastPage != origin.page) {
        return "page " + std::to_string(origin.page) + ", line " + first + " " + dash + " page " +
               std::to_string(origin.lastPage) + ", line " + last;
      }
      return "page " + std::to_string(origin.page) +
             (span ? ", lines " + first + dash + last : ", line " + first);
    case LineNaming::kLines:
      break;
  }
  return span ? "lines " + first + dash + last : "line " + first;
}

}  // namespace

bool AnswerOnDisplay(const ChatState& state) { return ShownAnswerOrigin(state) != nullptr; }

std::string WhereIsThisFrom(const ChatState& state) {
  const AnswerOrigin* origin = ShownAnswerOrigin(state);
  if (!origin) return {};
  const bool utf8 = IsWellFormedUtf8(origin->file.view()) && IsWellFormedUtf8(origin->hostPath);
  std::string where = origin->file.str() + ", " + PlaceInFile(*origin, utf8);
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
