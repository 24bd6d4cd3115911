// Accelerator letters as the window's layout means them: an Alt+letter is
// offered to the controls in their creation order, and the first one that is
// shown and enabled and whose caption marks that letter takes it, and no
// other. Two captions may share a letter; the later one is then reached with
// Tab or the mouse.
#pragma once

#include <span>
#include <string_view>

namespace parlivo {

struct AcceleratorCandidate {
  std::string_view caption;  // "&Chat": the letter after a single ampersand
  bool shown = false;
  bool enabled = false;
};

// The caption's accelerator letter in lower case, or '\0' when it has none
// ("&&" is a plain ampersand).
char AcceleratorLetter(std::string_view caption);

// The index of the control that takes Alt+letter, or -1 when none does.
int ChooseAccelerator(std::span<const AcceleratorCandidate> controls, char letter);

}  // namespace parlivo
