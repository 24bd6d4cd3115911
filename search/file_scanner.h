// The file loop of one directory: candidates by name, their first section
// loaded into workspace, lines 1 to 500 tested with the query, one answer per
// matching line.
#pragma once

#include "search/walker.h"

namespace parlivo {

inline constexpr long kLinesTested = 500;

void ScanDirectoryFiles(ChatState& state, RoundRecord& round, const Text255& directory);
// Whole-word test of a term in line MatchLine of workspace.
void LineHasTerm(ChatState& state, const Text255& term, bool& found);
void ShowProgressDot(ChatState& state);

// Whether `term` stands in `loweredLine` as a whole word: at its first
// occurrence whose neighbours (or the ends of the line) are not letters a to z.
bool StandsAsWholeWord(std::string_view loweredLine, std::string_view term);

}  // namespace parlivo
