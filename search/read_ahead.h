// The file loop's part in the drive's read-ahead. As it lists a folder it
// tells the drive which candidates it will open, in listing order, with a
// test made from the query and the chat's text as they stand: may a section
// hold a term (ignoring the case of A-Z, or as today's text reads it). The
// drive runs the test as it reads the files ahead (a document's on its text,
// which it reads ahead too); the loop takes its finding for a section only
// while the query is still the one the test was made from, and tests the
// section itself otherwise.
#pragma once

#include <string_view>

#include "search/term_search.h"
#include "search/walker.h"

namespace parlivo {

// After the listing of `directory` (no closing backslash) was started in round.FileSearch.
void AnnounceCandidates(ChatState& state, RoundRecord& round, const Text255& directory);
// What the drive's test found in `raw`, the section just loaded, when it ran
// on exactly those bytes for the chat's text and the terms that `view` has
// now, and the view needs a term; false otherwise.
bool FindingReadAhead(ChatState& state, const QueryView& view, std::string_view raw, AheadFinding& finding);
// The round is over: nothing read ahead stays queued or open.
void EndReadAhead(ChatState& state);

}  // namespace parlivo
