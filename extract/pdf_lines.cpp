#include "extract/pdf_lines.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace parlivo::extract {

namespace {

// Whether `next` begins a new line after `word`: it stands lower (by more
// than half a line) or higher, goes back to the left, or stands apart to the
// right with no blank between them on poppler's line (the next column's
// line at the same height).
bool BeginsLine(const PdfWord& word, const PdfWord& next) {
  const double height = std::max(1.0, std::max(word.height, next.height));
  const double middle = word.y + word.height / 2;
  const double nextMiddle = next.y + next.height / 2;
  if (!(std::fabs(nextMiddle - middle) <= height / 2)) return true;  // NaN too
  if (next.x + next.width / 2 < word.x + word.width / 2) return true;
  return !word.spaceAfter && next.x - (word.x + word.width) > height / 2;
}

UChar32 FirstCharacter(std::string_view text) {
  if (text.empty()) return -1;
  std::int32_t at = 0;
  UChar32 code = -1;
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), at, static_cast<std::int32_t>(text.size()),
          code);
  return code;
}

// The hyphen at the end of `line` (hyphen-minus, soft hyphen or U+2010) after
// a letter: its byte length, or 0.
std::size_t TrailingHyphen(std::string_view line) {
  std::size_t hyphen = 0;
  if (line.ends_with("-")) {
    hyphen = 1;
  } else if (line.ends_with("\u00AD")) {
    hyphen = 2;
  } else if (line.ends_with("\u2010")) {
    hyphen = 3;
  } else {
    return 0;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
  auto at = static_cast<std::int32_t>(line.size() - hyphen);
  if (at == 0) return 0;
  UChar32 before = -1;
  U8_PREV(bytes, 0, at, before);
  return before >= 0 && u_isalpha(before) ? hyphen : 0;
}

}  // namespace

std::vector<std::string> PdfPageLines(const std::vector<PdfWord>& words) {
  std::vector<std::string> lines;
  const PdfWord* last = nullptr;
  for (const PdfWord& word : words) {
    if (word.text.empty()) continue;
    if (last == nullptr || BeginsLine(*last, word)) {
      lines.emplace_back();
    } else if (last->spaceAfter) {
      lines.back() += ' ';
    }
    lines.back() += word.text;
    last = &word;
  }
  JoinHyphenatedWords(lines);
  return lines;
}

void JoinHyphenatedWords(std::vector<std::string>& lines) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::string& line = lines[i];
    std::string& next = lines[i + 1];
    const std::size_t hyphen = TrailingHyphen(line);
    const UChar32 first = FirstCharacter(next);
    if (hyphen == 0 || first < 0 || !u_islower(first)) continue;
    std::size_t end = next.find(' ');
    if (end == std::string::npos) end = next.size();
    line.resize(line.size() - hyphen);
    line.append(next, 0, end);
    while (end < next.size() && next[end] == ' ') ++end;
    next.erase(0, end);
    if (next.empty()) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i + 1));
  }
}

}  // namespace parlivo::extract
