// Transmit over arbitrary messages: the keywords, the query set up from them,
// the recall of memorized files, the echo, the transcript and the history.
//
// Input: the focus level, option bits, how full the history and the transcript
// start, a seed for the draws, then the messages, one per line.
#include "analysis/keywords.h"
#include "analysis/transmit.h"
#include "analysis/query_engine.h"
#include "fuzz_checks.h"
#include "memory/keyword_index.h"
#include "support/fakes.h"
#include "support/memory_drive.h"

namespace parlivo::fuzz {
namespace {

void CheckAfterTransmit(const ChatState& state, long transcriptBefore) {
  FUZZ_CHECK(state.NewMessage);
  FUZZ_CHECK(state.KeywordCount <= kMaxKeywords);
  for (int k = 1; k <= state.KeywordCount; ++k) {
    const Text255& keyword = state.KeywordList[static_cast<std::size_t>(k)];
    FUZZ_CHECK(keyword.size() >= 3);
    for (char c : keyword.view()) FUZZ_CHECK(c >= 'a' && c <= 'z');
  }
  if (state.MessageSent) {
    FUZZ_CHECK(state.KeywordCount >= 1);
    FUZZ_CHECK(!state.QueryText.empty());
    FUZZ_CHECK(state.QueryStatus == kQueryAccepted || state.QueryStatus == kQueryRefused);
    const EditModel& memo1 = state.Form1.memo1;
    FUZZ_CHECK(memo1.SelectionStart() == 0 && memo1.SelectionLength() == memo1.Text().size());
  }
  FUZZ_CHECK(state.HistoryCount <= kHistorySlots);
  if (state.HistoryCount > 0) FUZZ_CHECK(HistorySlot(state, state.HistoryCount).size() <= 100);
  // Two lines at most per message, and none once the transcript holds 200.
  const long lines = state.Form1.Memo2.LineCount();
  FUZZ_CHECK(lines >= transcriptBefore);
  if (transcriptBefore >= 200) FUZZ_CHECK(lines == transcriptBefore);
  FUZZ_CHECK(state.IndexCount <= kIndexEntries);
  FUZZ_CHECK(state.TextBuffer == nullptr);  // a recalled text went into workspace
}

}  // namespace
}  // namespace parlivo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlivo;
  fuzz::InputReader input(data, size);
  testing::TestChat chat;
  ChatState& state = chat.state;
  MainForm& form = state.Form1;

  // Memorized answers: one file that loads, one that is gone.
  testing::MemoryDrive drive;
  drive.AddFile("C:\\PETS\\CAT.TXT", "The cat sat.\r\nIt purred and slept all day.\r\n");
  state.host.drives = &drive;
  MemorizeAnswer(state, "cat", "C:\\PETS\\CAT.TXT");
  MemorizeAnswer(state, "dog", "C:\\PETS\\DOG.TXT");

  form.ScrollBar1.SetPosition(input.Byte() % 4 + 1);
  const std::uint8_t options = input.Byte();
  form.CheckBox3.SetChecked(options & 1);
  state.MonologueMode = options & 2;
  form.memo1.SetVisible(!(options & 4));
  if (options & 8) ClearUsedFlags(state);
  const std::uint8_t historyStart = input.Byte() % (kHistorySlots + 1);
  for (std::size_t k = 1; k <= historyStart; ++k) StoreHistorySlot(state, k, "earlier message");
  state.HistoryCount = historyStart;
  const int transcriptStart = input.Byte() % 202;
  for (int n = 0; n < transcriptStart; ++n) form.Memo2.AddLine("x");
  chat.random.script.push_back(input.Byte());

  for (int messages = 0; !input.AtEnd() && messages < 64; ++messages) {
    form.memo1.SetText(input.TextUntil('\n'));
    const long transcriptBefore = form.Memo2.LineCount();
    Button4Click(state);
    fuzz::CheckAfterTransmit(state, transcriptBefore);
  }
  FUZZ_CHECK(drive.openFiles == 0);
  return 0;
}
