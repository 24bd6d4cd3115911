// Placeholder until this part of the program is built.
#include "search/file_scanner.h"

namespace parlivo {
void ScanDirectoryFiles(ChatState&, RoundRecord&, const Text255&) {}
void LineHasTerm(ChatState&, const Text255&, bool& found) { found = false; }
void ShowProgressDot(ChatState&) {}
}  // namespace parlivo
