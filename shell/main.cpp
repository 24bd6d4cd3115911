// The program's start: the platform and the query engine start up, the
// application gets its title, the main window and the help window are made,
// and the window system's message loop runs until the main window closes.
#include <QApplication>

#include "analysis/query_engine.h"
#include "platform/clock_random.h"
#include "platform/posix_drive_files.h"
#include "platform/qt_event_pump.h"
#include "platform/qt_program_files.h"
#include "shell/help_window.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  parlivo::PosixDriveFiles drives;
  parlivo::QtEventPump pump;
  parlivo::ClockRandom random;
  parlivo::QtProgramFiles programFiles;

  auto state = std::make_unique<parlivo::ChatState>();
  parlivo::StartQueryEngine(*state);
  state->host.drives = &drives;
  state->host.pump = &pump;
  state->host.random = &random;
  state->host.programFiles = &programFiles;

  QApplication::setApplicationName(QStringLiteral("Parlivo 1.05"));
  parlivo::Thelpform help;
  parlivo::TForm1 form(*state, help);
  form.show();
  return QApplication::exec();
}
