// The program's icon, drawn in several sizes: the window icon, and what a
// desktop shows for the running program beside its menu entry's icon.
#pragma once

#include <QIcon>

namespace parlivo {

// The icon built into the program; empty where the program was built without it.
QIcon ProgramIcon();

}  // namespace parlivo
