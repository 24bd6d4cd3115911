// The file loop of one directory: candidates by name, their first section
// loaded into workspace, lines 1 to 500 tested with the query, one answer per
// matching line.
#pragma once

#include "search/term_search.h"
#include "search/walker.h"

namespace parlivo {

void ScanDirectoryFiles(ChatState& state, RoundRecord& round, const Text255& directory);
// A .doc or .txt name, which the file loop loads; with today's text a Markdown note's too.
bool IsCandidateName(TextRule rule, std::string_view name);
// Whole-word test of a term in line MatchLine of workspace.
void LineHasTerm(ChatState& state, const Text255& term, bool& found);
void ShowProgressDot(ChatState& state);

}  // namespace parlivo
