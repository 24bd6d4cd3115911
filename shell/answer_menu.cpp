/*
 * Serves the answer's menu and the screen reader announcements from the chat state. The menu's
 * actions each ask AnswerSpokenOf afresh for the origin, then put its place into words or hand its
 * path or caption to the desktop. FollowAnswerArea compares the area's text with AnswerNotes and
 * records there which message the shown answer belongs to. AnswerSpokenOf relies on that record
 * once the retry text has replaced the answer, so FollowAnswerArea has to run while the answer is
 * still on display.
 */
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

// What the user is told when the desktop could not do `what` with the answer's file.
Desktop::Failed TellWhenFailed(const AnswerOrigin& origin, const std::string& what, const TellUser& tell) {
  // The text is built now and captured by value, so a late call does not depend on the origin
  // still being there.
  return [tell, text = origin.file.str() + " " + what + "\n" + origin.hostPath] {
    if (tell) tell(text);
  };
}

void Announce(ChatState& state, std::string_view text) {
  if (state.AnswerNotes.onAnnounce) state.AnswerNotes.onAnnounce(text);
}

}  // namespace

const AnswerOrigin* AnswerSpokenOf(const ChatState& state) {
  if (const AnswerOrigin* shown = ShownAnswerOrigin(state)) return shown;
  const LabelModel& area = state.Form1.Label3;
  const AnswerOrigin& last = state.ShownOrigin;
  if (!area.Visible() || area.Caption() != kTryAnotherSentence || last.caption.empty()) return nullptr;
  // Another message since: its rounds have shown no answer yet.
  if (state.AnswerNotes.shownOriginMessage != state.MessagesTransmitted) return nullptr;
  return &last;
}

bool AnswerOnDisplay(const ChatState& state) { return AnswerSpokenOf(state) != nullptr; }

std::string OriginText(const AnswerOrigin& origin) {
  // One name that is not UTF-8 settles the dash for both, because WhereIsThisFrom joins them into
  // one text.
  const bool utf8 = IsWellFormedUtf8(origin.file.view()) && IsWellFormedUtf8(origin.hostPath);
  return origin.file.str() + ", " + PlaceInFile(origin, utf8);
}

std::string WhereIsThisFrom(const ChatState& state) {
  const AnswerOrigin* origin = AnswerSpokenOf(state);
  if (!origin) return {};
  std::string where = OriginText(*origin);
  if (!origin->hostPath.empty()) where += "\n" + origin->hostPath;
  return where;
}

void OpenAnswerFile(ChatState& state, const TellUser& tell) {
  const AnswerOrigin* origin = AnswerSpokenOf(state);
  if (!origin || !state.host.desktop || origin->hostPath.empty()) return;
  state.host.desktop->OpenFile(
      origin->hostPath,
      TellWhenFailed(*origin, "could not be opened:\nthis desktop has no program set up to open it.", tell));
}

void ShowAnswerInFolder(ChatState& state, const TellUser& tell) {
  const AnswerOrigin* origin = AnswerSpokenOf(state);
  if (!origin || !state.host.desktop || origin->hostPath.empty()) return;
  state.host.desktop->ShowInFolder(
      origin->hostPath,
      TellWhenFailed(
          *origin,
          "could not be shown in its folder:\nthis desktop has no file manager or program to open folders.",
          tell));
}

void CopyAnswer(ChatState& state) {
  const AnswerOrigin* origin = AnswerSpokenOf(state);
  if (origin && state.host.desktop) state.host.desktop->CopyText(origin->caption);
}

void FollowAnswerArea(ChatState& state) {
  MainForm& form = state.Form1;
  AnswerAreaNotes& notes = state.AnswerNotes;
  const MessageNumber message = state.MessagesTransmitted;
  // Before the chat's first answer the answer area is hidden and the status
  // says it; the user is told either way.
  const LabelModel& area = form.Label3.Visible() ? form.Label3 : form.Label6;
  const std::string& text = area.Visible() ? area.Caption() : std::string();
  const bool retry =
      text == kTryAnotherSentence || (&area == &form.Label6 && text == kTryAnotherSentenceStatus);
  // A status other than the retry text counts as an empty area. Clearing `seen` makes the next
  // text count as changed, even if its words are the same.
  if (text.empty() || (&area == &form.Label6 && !retry)) {
    notes.seen.clear();
    return;
  }
  const bool changed = text != notes.seen;
  notes.seen = text;

  if (const AnswerOrigin* shown = ShownAnswerOrigin(state)) {
    // An unchanged text leaves the answer with the message it was recorded under, even when the
    // count has moved on.
    if (changed) notes.shownOriginMessage = message;
    // Tested apart from `changed`: an answer that returns after the retry text within message 5
    // stays untold, while the same answer in message 6 is told again.
    if (shown->caption == notes.toldAnswer && notes.toldAnswerMessage == message) return;
    notes.toldAnswer = shown->caption;
    notes.toldAnswerMessage = message;
    Announce(state, text);
    return;
  }
  if (retry) {
    // `toldRetry` holds no value until the first telling, so it matches no message number before
    // then.
    if (notes.toldRetry == message) return;
    notes.toldRetry = message;
    Announce(state, text);
    return;
  }
  // Other texts have no record by message, so only a difference from the last look gets them told.
  if (changed) Announce(state, text);
}

}  // namespace parlivo
