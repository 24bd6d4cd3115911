// Placeholder until this part of the program is built.
#include "memory/keyword_index.h"

namespace parlivo {
void EncodeIndexEntry(const IndexEntry&, std::uint8_t*) {}
IndexEntry DecodeIndexEntry(const std::uint8_t*) { return {}; }
IndexEntry ReadEntry(const ChatState&, std::size_t) { return {}; }
void WriteEntry(ChatState&, std::size_t, const IndexEntry&) {}
std::uint16_t FindKeyword(const ChatState&, std::string_view) { return 0; }
void MemorizeAnswer(ChatState&, std::string_view, std::string_view) {}
void RecallAnswer(ChatState&) {}
void ClearUsedFlags(ChatState&) {}
void Button8Click(ChatState&) {}
void LoadIndex(ChatState&) {}
void SaveIndex(ChatState&) {}
}  // namespace parlivo
