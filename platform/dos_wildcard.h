// The wildcard names of the directory search, for long host names: "*" stands
// for any run of characters, "?" for one character, letters compare without
// regard to the case of A-Z, and a pattern that ends in "." and wildcards may
// also end where the name ends, so "*.*" and "notes*.*" match names without a
// dot. On 8.3 names this gives the DOS results for the patterns the program
// uses ("*.*", a name followed by "*.*").
#pragma once

#include <string_view>

namespace parlivo {

bool MatchesDosWildcard(std::string_view pattern, std::string_view name);

}  // namespace parlivo
