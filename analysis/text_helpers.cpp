/*
 * Lower-cases a text, or a copy of it, character by character from position 1, so no character
 * changes its place.
 */
#include "analysis/text_helpers.h"

namespace parlivo {

void LowerAsciiInPlace(Text255& text) {
  for (std::size_t i = 1; i <= text.size(); ++i) text.SetAt(i, LowerChar(text.At(i)));
}

Text255 LowerAscii(std::string_view text) {
  Text255 lowered(text);
  for (std::size_t i = 1; i <= lowered.size(); ++i) lowered.SetAt(i, LowerChar(lowered.At(i)));
  return lowered;
}

}  // namespace parlivo
