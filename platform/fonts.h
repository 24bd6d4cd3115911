// The old name of platform/qt_fonts.h, kept until its last user includes the new one.
#pragma once

#include "platform/qt_fonts.h"
