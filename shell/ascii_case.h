// The program's one case folding. Case changes touch only the letters A-Z and
// a-z; every other byte, those above 127 included, stays as it is, and letter
// tests are on a-z after lower-casing.
#pragma once

#include <string_view>

namespace parlivo {

inline bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }
inline bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
inline char LowerChar(char c) { return IsUpperLetter(c) ? static_cast<char>(c + ('a' - 'A')) : c; }
inline char UpperChar(char c) { return IsLowerLetter(c) ? static_cast<char>(c - ('a' - 'A')) : c; }

// Whether the two texts are the same once A-Z are read as a-z.
inline bool EqualCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  }
  return true;
}

}  // namespace parlivo
