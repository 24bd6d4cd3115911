// Placeholder until this part of the program is built.
#include "analysis/keywords.h"

namespace parlivo {
const std::array<std::string_view, 42> StopWords{};
int StopWordsTested(int) { return 42; }
bool IsKeyword(const Text255&, int) { return false; }
void Button4Click(ChatState&) {}
}  // namespace parlivo
