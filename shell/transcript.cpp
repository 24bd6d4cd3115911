// Placeholder until this part of the program is built.
#include "shell/transcript.h"

namespace parlivo {
void AddTranscriptPair(ChatState&, std::string_view, std::string_view) {}
void Button5Click(ChatState&) {}
}  // namespace parlivo
