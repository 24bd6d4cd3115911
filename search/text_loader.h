// Reads one section of CurrentFile (at most 30000 bytes from byte
// (k - 1) * 29000) into TextBuffer and cleans it into printable lines with
// CR LF ends. Files of the drive are only ever opened for reading; a
// document (with today's text) is read as its text, which the drive's
// reading program gives. A wait for the drive (for that text, or for a file
// still being read ahead) pumps.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

inline constexpr std::int64_t kSectionSize = 29000;
inline constexpr std::int64_t kReadLimit = 30000;
inline constexpr std::size_t kWorkBufferSize = 33000;
inline constexpr std::size_t kOutputLimit = 32700;
inline constexpr std::size_t kEarlyStopMark = 3000;
inline constexpr std::size_t kCrLfProbeLength = 256;

// True when a text is in TextBuffer (TextLength bytes and a zero byte).
bool LoadSection(ChatState& state, std::uint8_t k);
// The same without the cleaning: TextBuffer holds the section as the file has it.
bool ReadSection(ChatState& state, std::uint8_t k);
void CleanText(ChatState& state);
// Cleans the section just read by the chat's rule (CleanText, or today's
// text), keeping in LoadedOrigin what tells the file's lines.
void CleanLoadedText(ChatState& state);

// Moves the loaded text into workspace and releases TextBuffer; its origin
// (LoadedOrigin, of the file SourceFile) becomes WorkspaceOrigin.
void MoveTextToWorkspace(ChatState& state);

}  // namespace parlivo
