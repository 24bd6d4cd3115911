// What holds of any text the document reader replies with, whatever the
// document: at most the limit, well-formed UTF-8, lines ended by LF without
// trailing blanks, no control character but TAB, no empty line, and form
// feeds only in a PDF's text, one at the start of each page after the first.
#pragma once

#include <unicode/utf8.h>

#include <string_view>

#include "extract/extraction.h"
#include "fuzz_checks.h"

namespace parlivo::fuzz {

inline void CheckDocumentText(std::string_view text, std::size_t limit, bool pdf) {
  FUZZ_CHECK(text.size() <= limit);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t lineStart = 0;
  for (std::int32_t at = 0; at < length;) {
    const std::int32_t start = at;
    UChar32 code = 0;
    U8_NEXT(bytes, at, length, code);
    FUZZ_CHECK(code >= 0);
    if (code == '\n') {
      // No empty line but a PDF's page without text, and no blank before the end.
      const std::int32_t begin = lineStart < start && text[lineStart] == '\f' ? lineStart + 1 : lineStart;
      FUZZ_CHECK(begin < start || (pdf && (lineStart == 0 || text[lineStart] == '\f')));
      FUZZ_CHECK(begin == start || (text[start - 1] != ' ' && text[start - 1] != '\t'));
      lineStart = at;
      continue;
    }
    if (code == '\f') {
      FUZZ_CHECK(pdf && start == lineStart && start > 0);
      continue;
    }
    FUZZ_CHECK(code == '\t' || (code >= 0x20 && code != 0x7F && !(code >= 0x80 && code <= 0x9F)));
  }
}

inline void CheckExtraction(const extract::Extraction& extraction, std::size_t limit, bool pdf) {
  if (extraction.outcome != document::Outcome::kText) {
    FUZZ_CHECK(extraction.text.empty());
    return;
  }
  FUZZ_CHECK(!extraction.text.empty());
  CheckDocumentText(extraction.text, limit, pdf);
}

}  // namespace parlivo::fuzz
