// The program's fonts on this desktop. The window font "System" 13 px and
// "MS Sans Serif" are Liberation Sans, "Times New Roman" is Liberation Serif
// (DejaVu Sans and Serif where Liberation is missing), at the
// pixel heights the window layout names; any other face is the system's
// sans-serif. Kerning is off and advances are whole pixels, so that a line is
// as wide as the sum of its characters' widths and the width table lays text
// out as the controls do.
#pragma once

#include <QFont>
#include <string_view>

#include "shell/wrapped_text.h"

namespace parlivo {

QFont ProgramFont(std::string_view face, int pixelSize, bool bold);

// The advance of every byte, taken as Latin-1, in the font: the width table
// of WrappedText.
CharWidths WidthsOf(const QFont& font);

}  // namespace parlivo
