/*
 * Gathers whichever of the listed PNG sizes exist into one icon; a missing size is skipped.
 */
#include "platform/qt_program_icon.h"

#include <QFile>

namespace parlivo {

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString file = QStringLiteral(":/parlivo/parlivo-%1.png").arg(size);
    if (QFile::exists(file)) icon.addFile(file, QSize(size, size));
  }
  return icon;
}

}  // namespace parlivo
