#include "shell/transcript.h"

namespace parlivo {
namespace {

// Memo2 is shown in the window font; the printer uses the same.
const PrinterOutput::Font kTranscriptFont{"System", 13, false};

}  // namespace

void AddTranscriptPair(ChatState& state, std::string_view first, std::string_view second) {
  TextLinesModel& memo = state.Form1.Memo2;
  // One test for the pair, so a pair is always added whole and the count may
  // pass the limit by the laid-out lines of the last pair.
  if (memo.LineCount() >= kTranscriptLineLimit) return;
  memo.AddLine(first);
  memo.AddLine(second);
}

void Button5Click(ChatState& state) {
  const TextLinesModel& memo = state.Form1.Memo2;
  const long lines = memo.LineCount();
  if (lines == 0) {
    state.host.dialogs->ShowMessage("No chat to print yet");
    return;
  }
  PrinterOutput& printer = *state.host.printer;
  if (const int code = printer.Open(kTranscriptFont); code != 0) {
    state.host.dialogs->ShowIoError(code);
    return;
  }
  for (long n = 1; n <= lines; ++n) {
    if (const int code = printer.WriteLine(memo.Line(n)); code != 0) {
      // The job is still closed, so that no half job stays open; the write is
      // the error the user hears of.
      printer.Close();
      state.host.dialogs->ShowIoError(code);
      return;
    }
  }
  if (const int code = printer.Close(); code != 0) state.host.dialogs->ShowIoError(code);
}

}  // namespace parlivo
