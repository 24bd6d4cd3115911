#include "analysis/text_helpers.h"

namespace parlivo {

Text255 LowerAscii(std::string_view text) {
  Text255 lowered(text);
  for (std::size_t i = 1; i <= lowered.size(); ++i) lowered.SetAt(i, LowerChar(lowered.At(i)));
  return lowered;
}

}  // namespace parlivo
