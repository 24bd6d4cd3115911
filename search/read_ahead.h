// The file loop's part in the drive's read-ahead. As it lists a folder it
// tells the drive which candidates it will open, in listing order, with a
// test made from the query as it stands: does any of its terms occur in the
// bytes, ignoring the case of A-Z. The drive runs the test as it reads the
// files ahead; the loop takes its finding for a text only while the query is
// still the one the test was made from, and tests the text itself otherwise.
#pragma once

#include <cstdint>
#include <string_view>

#include "search/term_search.h"
#include "search/walker.h"

namespace parlivo {

// After the listing of `directory` (no closing backslash) was started in round.FileSearch.
void AnnounceCandidates(ChatState& state, const RoundRecord& round, const Text255& directory);
// Whether no term of `view` occurs in `raw`, the text just loaded, ignoring
// the case of A-Z; `afterLast` is then one past the last line the line loop
// would have tested in it. A view that needs no term leaves nothing to say.
bool NoTermInLoadedText(ChatState& state, const QueryView& view, std::string_view raw, std::int32_t& afterLast);
// The round is over: nothing read ahead stays queued or open.
void EndReadAhead(ChatState& state);

}  // namespace parlivo
