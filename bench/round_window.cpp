/*
 * Opens the program's main window for the measured rounds, with a printer and a program folder
 * that do nothing. PrepareProgramsApplication has to run before the QApplication is made, since Qt
 * picks its platform then, and a RoundWindow needs that application to exist. The chat state is
 * left pointing at parts the window owns, so it must not use them once the window is gone.
 */
#include "bench/round_window.h"

#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/qt_contrast_style.h"
#include "platform/qt_focus_ring.h"
#include "shell/help_window.h"
#include "shell/main_window.h"
#include "shell/session.h"

namespace parlivo::bench {

// The rounds print nothing.
class RoundWindow::NoPrinter : public PrinterOutput {
 public:
  int Open(const Font&) override { return kIoNotFound; }
  int WriteLine(std::string_view) override { return kIoNotFound; }
  int Close() override { return kIoOk; }
};

// A program folder without index.dat, where nothing is written.
class RoundWindow::NoProgramFiles : public ProgramFiles {
 public:
  std::string CurrentDirectory() override { return {}; }
  char Separator() override { return '/'; }
  int ReadFileBytes(const std::string&, std::size_t, std::vector<std::uint8_t>&) override {
    return kIoNotFound;
  }
  int ReplaceFile(const std::string&, const std::uint8_t*, std::size_t) override { return kIoOk; }
  int DeleteFile(const std::string&) override { return kIoOk; }
  bool MayReplace(const std::string&) override { return false; }
};

void PrepareProgramsApplication() {
  // The 0 keeps a platform already set in the environment; the 1 on the next call replaces any
  // value.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_NO_GLIB", "1", 1);
}

RoundWindow::RoundWindow(ChatState& state)
    : printer_(std::make_unique<NoPrinter>()), programFiles_(std::make_unique<NoProgramFiles>()) {
  UseContrastStyle();
  FollowFocusWithRing();
  state.host.printer = printer_.get();
  state.host.programFiles = programFiles_.get();
  // Made before the main window, which is built with it.
  help_ = std::make_unique<Thelpform>();
  form_ = std::make_unique<TForm1>(state, *help_);
  form_->show();
  ShowChatLayout(state);
  state.Form1.DriveComboBox1.SetDrive('c');
  // Shown and painted before the first round.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 100) QCoreApplication::processEvents();
}

// Defined here, where the two nested classes are complete, as the unique_ptr members need to
// delete them.
RoundWindow::~RoundWindow() = default;

}  // namespace parlivo::bench
