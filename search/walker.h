// One search round: a depth-first walk over the chosen drive that scans each
// directory's files before it descends, and keeps the list of productive
// directories in ListBox1.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

// The root is level 1; a directory at this level is neither scanned nor listed,
// so the walk goes at most four levels below the root.
inline constexpr std::uint8_t kDepthNotEntered = 6;

struct RoundRecord {
  Text255 FileMask;
  std::uint8_t Depth = 0;
  Text255 SavedFile;
  SearchRec FileSearch;
  bool Loaded = false;
  // The test the last announcement gave the drive, given again while it still fits the chat.
  std::shared_ptr<const AheadTest> AheadTestGiven;
};

void SearchRound(ChatState& state);
void WalkDirectory(ChatState& state, RoundRecord& round, const Text255& path);
bool IsSystemPath(std::string_view path);
inline bool EndsInBackslash(std::string_view path) { return !path.empty() && path.back() == '\\'; }
// Whether the path is a selected area or lies below one, ignoring the case of
// A-Z; every path is when the chat is not kept to areas.
bool InSelectedArea(const ChatState& state, const Text255& path);

}  // namespace parlivo
