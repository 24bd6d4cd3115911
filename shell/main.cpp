// The program's start: the platform and the query engine start up, the
// application gets its title, the main window and the help window are made,
// and the window system's message loop runs until the main window closes.
#include <QApplication>

#include "analysis/query_engine.h"
#include "platform/clock_random.h"
#include "platform/posix_drive_files.h"
#include "platform/posix_host_paths.h"
#include "platform/qt_accessibility.h"
#include "platform/qt_contrast_style.h"
#include "platform/qt_event_pump.h"
#include "platform/qt_focus_ring.h"
#include "platform/qt_printer_output.h"
#include "platform/posix_program_files.h"
#include "platform/qt_program_icon.h"
#include "platform/qt_settings.h"
#include "shell/help_window.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
  // The chat runs nested event loops inside the handlers of key presses and
  // clicks. Under the GLib event dispatcher timers stop firing in a loop
  // nested inside the window system's event dispatch, so the typing delay
  // would never end; Qt's own dispatcher has no such limit.
  qputenv("QT_NO_GLIB", "1");
  QApplication app(argc, argv);
  // The toolkit's own marks (the slider's arrows, the focus) stand out on the window's colours.
  parlivo::UseContrastStyle();
  parlivo::FollowFocusWithRing();
  parlivo::PosixDriveFiles drives;
  parlivo::QtEventPump pump;
  parlivo::ClockRandom random;
  parlivo::QtPrinterOutput printer;
  parlivo::PosixProgramFiles programFiles;
  parlivo::PosixHostPaths hostPaths(drives);

  auto state = std::make_unique<parlivo::ChatState>();
  parlivo::StartQueryEngine(*state);
  state->host.drives = &drives;
  state->host.pump = &pump;
  state->host.random = &random;
  state->host.printer = &printer;
  state->host.programFiles = &programFiles;
  state->host.hostPaths = &hostPaths;
  state->TodayTextWanted = parlivo::ReadTodayTextSetting();

  // The title "Parlivo 1.05" is the main window's own; a display name of the
  // application would be appended to the help window's caption.
  QApplication::setApplicationName(QStringLiteral("parlivo"));
  QGuiApplication::setDesktopFileName(QStringLiteral(PARLIVO_APP_ID));
  QApplication::setWindowIcon(parlivo::ProgramIcon());
  parlivo::InstallAccessibleInterfaces();
  parlivo::Thelpform help;
  parlivo::DescribeForAssistiveTools(&help);
  parlivo::TForm1 form(*state, help);
  form.show();
  return QApplication::exec();
}
