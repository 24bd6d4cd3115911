// The answer composer over arbitrary workspace texts, matching lines, terms,
// keywords and captions: the gathering around the matching line, the cleaning,
// the keyword highlight and the cut, with the typing delay ended at its first
// pump (or cut short by a new message). Each input runs twice, with "Show
// found keywords" unchecked and checked.
//
// Input: option bits, idle ticks, transcript lines, drive letter, four bytes
// of matching line, then length-prefixed query, found keyword, source file and
// caption shown before, and the rest as the workspace text.
#include <cstring>
#include <string>

#include "analysis/query_engine.h"
#include "answer/composer.h"
#include "fuzz_checks.h"
#include "support/fakes.h"
#include "support/memory_drive.h"

namespace parlivo::fuzz {
namespace {

enum Option : std::uint8_t {
  kMemorize = 1,
  kMonologue = 2,
  kFirstAnswer = 4,
  kCaptionShownBefore = 8,
  kInterruptDelay = 16,
  kMatchLineNearText = 32,
  kStopChat = 64,
};

void ComposeOnce(const std::uint8_t* data, std::size_t size, bool showKeywords) {
  InputReader input(data, size);
  testing::TestChat chat;
  ChatState& state = chat.state;
  MainForm& form = state.Form1;
  testing::MemoryDrive drive;
  state.host.drives = &drive;

  const std::uint8_t options = input.Byte();
  state.IdleTicks = input.Byte();
  const int transcriptStart = input.Byte() % 202;
  for (int n = 0; n < transcriptStart; ++n) form.Memo2.AddLine("x");
  form.DriveComboBox1.SetDrive(static_cast<char>(input.Byte()));
  std::uint32_t rawMatch = 0;
  for (int i = 0; i < 4; ++i) rawMatch = rawMatch << 8 | input.Byte();
  const Text255 query = input.ShortText();
  state.FoundKeyword = input.ShortText();
  state.SourceFile = input.ShortText();
  const std::string_view captionBefore = input.ShortText();
  const std::string_view text = input.Rest();

  form.CheckBox2.SetChecked(showKeywords);
  form.CheckBox3.SetChecked(options & kMemorize);
  state.MonologueMode = options & kMonologue;
  state.NoAnswerYet = options & kFirstAnswer;
  state.StopChat = options & kStopChat;
  if (options & kCaptionShownBefore) form.Label3.SetCaption(captionBefore);
  SetUpQuery(state, query);
  form.workspace.SetText(text);
  drive.AddFile(state.SourceFile.view(), std::string(text));
  const long lines = form.workspace.LineCount();
  state.MatchLine = static_cast<std::int32_t>(rawMatch);
  if (options & kMatchLineNearText) state.MatchLine = static_cast<std::int32_t>(rawMatch % (lines + 3)) - 1;

  if (options & kInterruptDelay) {
    chat.pump.onPump = [&state] { state.NewMessage = true; };
  } else {
    chat.EndDelaysAtOnce();
  }
  const std::string captionAtStart = form.Label3.Caption();
  const long transcriptAtStart = form.Memo2.LineCount();

  ComposeAnswer(state);

  FUZZ_CHECK(!form.Timer1.Enabled());
  if (!state.MonologueMode) FUZZ_CHECK(!state.NewMessage);
  FUZZ_CHECK(state.IndexCount <= kIndexEntries);
  FUZZ_CHECK(state.TextBuffer == nullptr);
  FUZZ_CHECK(drive.openFiles == 0);
  for (char c : state.AnswerText.view()) FUZZ_CHECK(c >= 32 && c <= 126);
  const std::string& caption = form.Label3.Caption();
  if (caption != captionAtStart) {
    // Shown: the answer as cleaned, highlighted and cut, and written down.
    FUZZ_CHECK(!(options & kInterruptDelay) && !state.StopChat);
    FUZZ_CHECK(caption == state.AnswerText.view());
    FUZZ_CHECK(!caption.empty() && caption.size() <= 255);
    for (char c : caption) FUZZ_CHECK(c >= 32 && c <= 126);
    if (caption.find_first_not_of(' ') != std::string::npos) {
      FUZZ_CHECK(caption.front() != ' ' && caption.find("  ") == std::string::npos);
    }
    if (transcriptAtStart < 200) FUZZ_CHECK(form.Memo2.LineCount() > transcriptAtStart);
    FUZZ_CHECK(!state.NoAnswerYet);
  } else if (transcriptAtStart >= 200 || (options & kInterruptDelay) || state.StopChat) {
    FUZZ_CHECK(form.Memo2.LineCount() == transcriptAtStart);
  }
}

}  // namespace
}  // namespace parlivo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  parlivo::fuzz::ComposeOnce(data, size, false);
  parlivo::fuzz::ComposeOnce(data, size, true);
  return 0;
}
