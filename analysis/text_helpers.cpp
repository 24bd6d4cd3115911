// Placeholder until this part of the program is built.
#include "analysis/text_helpers.h"

namespace parlivo {
Text255 LowerAscii(std::string_view text) { Text255 r(text); for (std::size_t i = 1; i <= r.size(); ++i) r.SetAt(i, LowerChar(r.At(i))); return r; }
}  // namespace parlivo
