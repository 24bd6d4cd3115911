// The lines of PDF pages built from their words, hyphenated words joined,
// and the pages put together into the reply's text.
// Input: a limit byte, then words: x, y, width and height bytes (in points,
// times four), a byte whose bit 0 says a blank follows and whose bit 1 ends
// the page, and the word's text up to a byte 0xFF.
#include "extract/pdf_lines.h"
#include "extract/text_builder.h"
#include "fuzz_document_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlivo;
  fuzz::InputReader input(data, size);
  const std::size_t limit = 1 + static_cast<std::size_t>(input.Byte()) * 120;
  extract::TextBuilder builder(limit);
  std::vector<extract::PdfWord> words;
  const auto endPage = [&] {
    builder.BeginPage();
    for (const std::string& line : extract::PdfPageLines(words)) {
      FUZZ_CHECK(!line.empty());
      builder.Append(line);
      builder.EndLine();
    }
    builder.EndPage();
    words.clear();
  };
  while (!input.AtEnd()) {
    extract::PdfWord word;
    word.x = input.Byte() * 4.0;
    word.y = input.Byte() * 4.0;
    word.width = input.Byte() * 4.0;
    word.height = input.Byte() * 4.0;
    const std::uint8_t flags = input.Byte();
    word.spaceAfter = (flags & 1) != 0;
    word.text = std::string(input.TextUntil('\xFF'));
    words.push_back(std::move(word));
    if ((flags & 2) != 0) endPage();
  }
  endPage();
  const std::string text = builder.Take();
  fuzz::CheckDocumentText(text, limit, true);
  return 0;
}
