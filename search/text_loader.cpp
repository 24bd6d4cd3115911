// Placeholder until this part of the program is built.
#include "search/text_loader.h"

namespace parlivo {
bool LoadSection(ChatState&, std::uint8_t) { return false; }
void CleanText(ChatState&) {}
void MoveTextToWorkspace(ChatState&) {}
}  // namespace parlivo
