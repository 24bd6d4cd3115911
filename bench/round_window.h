// The program's main window over a round benchmark's chat, so that the round
// costs what it costs the user: made as shell/main.cpp makes it (Qt's own
// event dispatcher rather than GLib's, the program's style and focus ring),
// every control bound to its model, shown in the chat's layout on Qt's
// offscreen platform. What the round does to the controls (the progress dots
// change with every file) and what each pump then paints are measured with
// the round; only the X server is not there (bench/window_round.sh measures
// the program under one).
#pragma once

#include <memory>

#include "shell/chat_state.h"

namespace parlivo {
class TForm1;
class Thelpform;
}  // namespace parlivo

namespace parlivo::bench {

// Before the QApplication is made: the platform (offscreen, unless one is
// given) and the event dispatcher the program uses.
void PrepareProgramsApplication();

class RoundWindow {
 public:
  // `state` is ready for rounds (PrepareRoundChat); the window takes the
  // pictures and dialogs over, as in the program.
  explicit RoundWindow(ChatState& state);
  ~RoundWindow();

 private:
  class NoPrinter;
  class NoProgramFiles;
  std::unique_ptr<NoPrinter> printer_;
  std::unique_ptr<NoProgramFiles> programFiles_;
  std::unique_ptr<Thelpform> help_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace parlivo::bench
