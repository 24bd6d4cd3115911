/*
 * Finds the control for an Alt+letter by rereading the captions at each call, keeping nothing
 * between calls.
 */
#include "shell/accelerators.h"

#include "shell/ascii_case.h"

namespace parlivo {

char AcceleratorLetter(std::string_view caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') return LowerChar(caption[i + 1]);
    ++i;  // "&&" shows one ampersand and marks nothing
  }
  return '\0';
}

int ChooseAccelerator(std::span<const AcceleratorCandidate> controls, char letter) {
  // AcceleratorLetter gives '\0' for an unmarked caption, so without this test a null letter would
  // choose such a control.
  if (letter == '\0') return -1;
  letter = LowerChar(letter);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const AcceleratorCandidate& control = controls[i];
    if (control.shown && control.enabled && AcceleratorLetter(control.caption) == letter) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace parlivo
