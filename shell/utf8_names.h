// Names on the drive are bytes. Where those bytes are well-formed UTF-8, as
// on every current system, a control shows them decoded; other bytes are
// shown one character per byte, as they always were.
#pragma once

#include <string_view>

namespace parlivo {

// Well-formed UTF-8: no stray continuation bytes, no cut or overlong
// sequences, no surrogates, nothing above U+10FFFF.
bool IsWellFormedUtf8(std::string_view bytes);

}  // namespace parlivo
