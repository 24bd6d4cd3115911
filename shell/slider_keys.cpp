/*
 * Turns a slider key into a new position, stepping or jumping first and limiting the result once
 * at the end.
 */
#include "shell/slider_keys.h"

#include <algorithm>

namespace parlivo {

int SliderPositionAfter(SliderKey key, int position, int minimum, int maximum) {
  int next = position;
  switch (key) {
    case SliderKey::Right:
    case SliderKey::Down:
    case SliderKey::PageDown:
      next = position + 1;
      break;
    case SliderKey::Left:
    case SliderKey::Up:
    case SliderKey::PageUp:
      next = position - 1;
      break;
    case SliderKey::Home:
      next = minimum;
      break;
    case SliderKey::End:
      next = maximum;
      break;
  }
  // Needs minimum <= maximum; in 1..4, Right at 4 gives 5, held to 4.
  return std::clamp(next, minimum, maximum);
}

}  // namespace parlivo
