// The two text routines the whole program uses, over the case folding of
// shell/ascii_case.h.
#pragma once

#include <string_view>

#include "shell/ascii_case.h"
#include "shell/bounded_text.h"

namespace parlivo {

// A copy of the text with A-Z mapped to a-z.
Text255 LowerAscii(std::string_view text);
// The same, on the text itself: the walk lowers every path it goes into.
void LowerAsciiInPlace(Text255& text);

// Strips leading and trailing blanks (only code 32) and lower-cases A-Z, in place.
template <std::size_t N>
void TrimLower(BoundedText<N>& text) {
  std::string_view view = text.view();
  const auto first = view.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    text = std::string_view{};
    return;
  }
  const auto last = view.find_last_not_of(' ');
  BoundedText<N> trimmed(view.substr(first, last - first + 1));
  for (std::size_t i = 1; i <= trimmed.size(); ++i) trimmed.SetAt(i, LowerChar(trimmed.At(i)));
  text = trimmed;
}

}  // namespace parlivo
