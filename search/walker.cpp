// Placeholder until this part of the program is built.
#include "search/walker.h"

namespace parlivo {
void SearchRound(ChatState&) {}
void WalkDirectory(ChatState&, RoundRecord&, const Text255&) {}
bool IsSystemPath(std::string_view) { return false; }
bool InSelectedArea(ChatState&, Text255&) { return true; }
}  // namespace parlivo
