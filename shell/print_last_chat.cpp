#include "shell/print_last_chat.h"

namespace parlivo {
namespace {

// Memo2 is shown in the window font; the printer uses the same.
const PrinterOutput::Font kTranscriptFont{"System", 13, false};

}  // namespace

void Button5Click(ChatState& state) {
  const TextLinesModel& memo = state.Form1.Memo2;
  const long lines = memo.LineCount();
  if (lines == 0) {
    state.host.dialogs->ShowMessage("No chat to print yet");
    return;
  }
  PrinterOutput& printer = *state.host.printer;
  PrinterOutput::Font font = kTranscriptFont;
  font.utf8 = state.Form1.TranscriptCodec.utf8;  // the transcript is in the text of the last chat
  if (const int code = printer.Open(font); code != 0) {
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
