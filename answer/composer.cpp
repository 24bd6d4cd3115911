// Placeholder until this part of the program is built.
#include "answer/composer.h"

namespace parlivo {
void ComposeAnswer(ChatState&) {}
}  // namespace parlivo
