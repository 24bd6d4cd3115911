#include "platform/dos_wildcard.h"

#include <algorithm>

#include "shell/ascii_case.h"

namespace parlivo {
namespace {

// The rest of a pattern matches the empty end of a name when it is wildcards
// only, possibly after one dot: "", "*", ".*", ".", "?".
bool MatchesEmptyEnd(std::string_view rest) {
  if (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  return std::all_of(rest.begin(), rest.end(), [](char c) { return c == '*' || c == '?'; });
}

}  // namespace

bool MatchesDosWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Greedy matching that, on a mismatch, lets the last "*" take one more character.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (true) {
    if (n == name.size() && MatchesEmptyEnd(pattern.substr(p))) return true;
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
      continue;
    }
    if (n < name.size() && p < pattern.size() &&
        (pattern[p] == '?' || LowerChar(pattern[p]) == LowerChar(name[n]))) {
      ++p;
      ++n;
      continue;
    }
    if (star != std::string_view::npos && resume < name.size()) {
      p = star + 1;
      n = ++resume;
      continue;
    }
    return false;
  }
}

}  // namespace parlivo
