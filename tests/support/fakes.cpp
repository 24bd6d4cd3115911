/*
 * Wires the fakes into a chat state through plain pointers, so the parts must outlive the state's
 * use of them and a TestChat must stay where it was built.
 */
#include "support/fakes.h"

#include "analysis/query_engine.h"
#include "shell/session.h"

namespace parlivo::testing {

TestChat::TestChat() {
  StartQueryEngine(state);
  AllocateBlocks(state);
  state.host.drives = &drive;
  state.host.programFiles = &programFiles;
  state.host.pump = &pump;
  state.host.random = &random;
  state.host.dialogs = &dialogs;
  state.host.printer = &printer;
  state.host.pictures = &pictures;
}

void WindowHostParts::Wire(ChatState& state, DriveFiles& drive, EventPump& pump, RandomSource& random) {
  StartQueryEngine(state);
  state.host.drives = &drive;
  state.host.pump = &pump;
  state.host.random = &random;
  state.host.programFiles = &programFiles;
  state.host.printer = &printer;
}

void TestChat::EndDelaysAtOnce() {
  // Replaces any earlier onPump. The timer is run only while enabled, so pumps outside a delay do
  // nothing.
  pump.onPump = [this] {
    if (state.Form1.Timer1.Enabled()) Timer1Timer(state);
  };
}

}  // namespace parlivo::testing
