// The keyword index: which file answered which keyword, sorted by keyword, in
// IndexTable and in index.dat beside the program.
#pragma once

#include <array>

#include "shell/chat_state.h"

namespace parlivo {

// One 63-byte record, the same in IndexTable and in index.dat.
struct IndexEntry {
  BoundedText<10> Keyword;
  BoundedText<50> Path;
  std::uint8_t Used = 0;
};

inline constexpr std::size_t kKeywordOffset = 0;   // length byte, then 10 characters
inline constexpr std::size_t kPathOffset = 11;     // length byte, then 50 characters
inline constexpr std::size_t kUsedOffset = 62;
static_assert(kUsedOffset + 1 == kIndexEntrySize);

// Encodes field by field; bytes past a text's length are written as zeros.
void EncodeIndexEntry(const IndexEntry& entry, std::uint8_t* record);
// Decodes field by field; a length byte above its field is clamped to the field.
IndexEntry DecodeIndexEntry(const std::uint8_t* record);

IndexEntry ReadEntry(const ChatState& state, std::size_t k);  // 1-based
void WriteEntry(ChatState& state, std::size_t k, const IndexEntry& entry);

std::uint16_t FindKeyword(const ChatState& state, std::string_view key);
void MemorizeAnswer(ChatState& state, std::string_view keyword, std::string_view path);
void RecallAnswer(ChatState& state);
void ClearUsedFlags(ChatState& state);
void LoadIndex(ChatState& state);
void SaveIndex(ChatState& state);

}  // namespace parlivo
