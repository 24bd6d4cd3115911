/*
 * Collects a document's text into one UTF-8 string bounded in bytes. The append methods decode
 * input into line_; EndLine passes that line to CommitLine, which trims it, applies the limit and
 * adds it to text_. While paragraphs nest, unfinished outer lines wait in outer_ and finished
 * inner ones in held_. Take comes last, since it ends the open line or page and moves the text
 * out.
 */
#include "extract/text_builder.h"

#include <unicode/utf8.h>

namespace parlivo::extract {

namespace {

bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

bool IsXmlSpace(char32_t code) { return code == ' ' || code == '\t' || code == '\n' || code == '\r'; }

// The length of `text`'s longest front that ends between whole characters
// and has at most `limit` bytes.
std::size_t WholeCharactersWithin(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  // text[cut] is the first byte left out; if it continues a character, the cut moves back to that
  // character's start. For "aé" (3 bytes) and limit 2, text[2] is a continuation byte, so the cut
  // becomes 1 and "a" remains.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

void TextBuilder::AppendBytes(std::string_view bytes) {
  // A piece that crosses the limit is still taken whole; CommitLine does the exact cut.
  if (Full()) return;
  line_ += bytes;
}

void TextBuilder::AppendCharacter(char32_t code) {
  if (code == '\t') {
    AppendBytes("\t");
    return;
  }
  if (IsControl(code)) code = ' ';
  char bytes[4];
  std::int32_t length = 0;
  UBool failed = false;
  U8_APPEND(reinterpret_cast<std::uint8_t*>(bytes), length, 4, static_cast<UChar32>(code), failed);
  if (!failed) AppendBytes(std::string_view(bytes, static_cast<std::size_t>(length)));
}

void TextBuilder::Append(std::string_view utf8) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto length = static_cast<std::int32_t>(utf8.size());
  for (std::int32_t at = 0; at < length && !Full();) {
    UChar32 code = 0;
    U8_NEXT(bytes, at, length, code);
    AppendCharacter(code < 0 ? 0xFFFD : static_cast<char32_t>(code));
    lastWasBlank_ = code == ' ' || code == '\t';
  }
}

void TextBuilder::AppendCollapsing(std::string_view utf8) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto length = static_cast<std::int32_t>(utf8.size());
  for (std::int32_t at = 0; at < length && !Full();) {
    UChar32 code = 0;
    U8_NEXT(bytes, at, length, code);
    if (code >= 0 && IsXmlSpace(static_cast<char32_t>(code))) {
      if (!lastWasBlank_) AppendCharacter(' ');
      // It starts true on a new line, so " a \n b" becomes "a b".
      lastWasBlank_ = true;
      continue;
    }
    AppendCharacter(code < 0 ? 0xFFFD : static_cast<char32_t>(code));
    lastWasBlank_ = false;
  }
}

void TextBuilder::CommitLine(std::string& line) {
  std::size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  line.resize(end);
  if (line.empty() || cut_) return;
  hasText_ = true;
  pageHasLine_ = true;
  // Strictly less leaves room for the LF. With limit 10 and 4 bytes in text_, a 5-byte line fits
  // with its LF; a 6-byte line fills the limit without one and sets cut_.
  if (text_.size() + line.size() < limit_) {
    text_ += line;
    text_ += '\n';
  } else {
    text_ += line.substr(0, WholeCharactersWithin(line, limit_ - text_.size()));
    cut_ = true;
  }
}

void TextBuilder::EndLine() {
  lastWasBlank_ = true;
  CommitLine(line_);
  line_.clear();
  if (depth_ > 0) return;
  for (std::string& held : held_) CommitLine(held);
  held_.clear();
  heldBytes_ = 0;
}

void TextBuilder::BeginParagraph() {
  if (depth_ > 0) {
    outer_.push_back(std::move(line_));
  } else {
    EndLine();
  }
  line_.clear();
  lastWasBlank_ = true;
  ++depth_;
}

void TextBuilder::EndParagraph() {
  if (depth_ <= 1) {
    depth_ = 0;
    EndLine();
    return;
  }
  // outer_ holds one line for each open paragraph but the innermost, so back() exists here. If a
  // note "N" opens between "A" and "B" of a paragraph, "A" is restored, "B" joins it, and the
  // outermost end commits "AB", then "N".
  --depth_;
  heldBytes_ += line_.size();
  held_.push_back(std::move(line_));
  line_ = std::move(outer_.back());
  outer_.pop_back();
  lastWasBlank_ = line_.empty() || line_.back() == ' ';
}

void TextBuilder::BeginPage() {
  EndLine();
  if (pages_ > 0 && !Full()) text_ += '\f';
  ++pages_;
  inPage_ = true;
  pageHasLine_ = false;
}

void TextBuilder::EndPage() {
  EndLine();
  if (inPage_ && !pageHasLine_ && !Full()) text_ += '\n';
  inPage_ = false;
}

std::string TextBuilder::Take() {
  if (inPage_) {
    EndPage();
  } else {
    EndLine();
  }
  text_.resize(WholeCharactersWithin(text_, limit_));
  return std::move(text_);
}

}  // namespace parlivo::extract
