#include "shell/wrapped_text.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace parlivo {

CharWidths UniformWidths(std::uint16_t pixels) {
  CharWidths widths;
  widths.fill(pixels);
  return widths;
}

WrappedText::WrappedText(int widthPixels)
    : width_(widthPixels), widths_(UniformWidths(8)), givenWidths_(UniformWidths(8)) {}

void WrappedText::SetWidths(const CharWidths& widths) {
  givenWidths_ = widths;
  SetCharactersWhole(charactersWhole_);
}

void WrappedText::SetCharactersWhole(bool whole) {
  charactersWhole_ = whole;
  widths_ = givenWidths_;
  if (whole) std::fill(widths_.begin() + 0x80, widths_.begin() + 0xC0, std::uint16_t{0});
  lines_.clear();
  laidOut_ = text_.empty();
}

void WrappedText::SetText(std::string_view text) {
  text_.assign(text);
  lines_.clear();
  laidOut_ = text_.empty();
}

void WrappedText::AddLine(std::string_view line) {
  const bool endsInLineEnd = text_.size() >= 2 && text_.compare(text_.size() - 2, 2, "\r\n") == 0;
  if (!text_.empty() && !endsInLineEnd) {
    text_ += "\r\n";
    laidOut_ = false;  // the last line changes: lay out again from the start
  }
  const std::size_t begin = text_.size();
  text_.append(line);
  text_ += "\r\n";
  if (laidOut_) LayOutFrom(begin);
}

long WrappedText::LineCount() const {
  LayOut();
  return static_cast<long>(lines_.size());
}

std::string_view WrappedText::Line(long n) const {
  LayOut();
  if (n < 1 || n > static_cast<long>(lines_.size())) return {};
  const Span& span = lines_[static_cast<std::size_t>(n - 1)];
  return std::string_view(text_).substr(span.offset, span.length);
}

void WrappedText::LayOut() const {
  if (laidOut_) return;
  lines_.clear();
  LayOutFrom(0);
}

// Lays out the paragraphs from `begin` to the end of the text. A line end at
// the very end of the text opens no further line.
void WrappedText::LayOutFrom(std::size_t begin) const {
  std::size_t start = begin;
  while (start < text_.size()) {
    const std::size_t lineEnd = text_.find("\r\n", start);
    const std::size_t end = lineEnd == std::string::npos ? text_.size() : lineEnd;
    LayOutParagraph(start, end);
    if (lineEnd == std::string::npos) break;
    start = lineEnd + 2;
  }
  laidOut_ = true;
}

void WrappedText::LayOutParagraph(std::size_t begin, std::size_t end) const {
  const auto push = [this](std::size_t from, std::size_t to) {
    lines_.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to - from)});
  };
  if (begin == end) {
    push(begin, end);
    return;
  }
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text_.data());
  std::size_t lineStart = begin;
  while (lineStart < end) {
    long used = 0;
    std::size_t afterBlank = 0;  // where the line may break: just after a blank
    std::size_t i = lineStart;
    const std::uint16_t* widths = widths_.data();
    const long width = width_;
    // Eight characters at a time while all of them fit: no break can fall
    // among them, and the last blank among them is found in one step (byte k
    // of the word is character i + k on a little-endian host).
    while (std::endian::native == std::endian::little && i + 8 <= end) {
      const unsigned char* b = bytes + i;
      const long eight = (widths[b[0]] + widths[b[1]]) + (widths[b[2]] + widths[b[3]]) +
                         (widths[b[4]] + widths[b[5]]) + (widths[b[6]] + widths[b[7]]);
      if (used + eight > width) break;
      used += eight;
      std::uint64_t word;
      std::memcpy(&word, b, 8);
      const std::uint64_t x = word ^ 0x2020202020202020ull;  // a blank becomes a zero byte
      const std::uint64_t blanks =
          ~(((x & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | x) & 0x8080808080808080ull;
      if (blanks) afterBlank = i + static_cast<std::size_t>((63 - __builtin_clzll(blanks)) / 8) + 1;
      i += 8;
    }
    for (; i < end; ++i) {
      const unsigned char c = bytes[i];
      const long after = used + widths[c];
      const bool blank = c == ' ';
      if (after > width && !blank) break;  // blanks hang past the edge rather than wrap
      used = after;
      afterBlank = blank ? i + 1 : afterBlank;
    }
    if (i >= end) {
      push(lineStart, end);
      return;
    }
    std::size_t breakAt = afterBlank > lineStart ? afterBlank : i;
    if (breakAt == lineStart) {  // a character wider than the line
      breakAt = lineStart + 1;
      while (charactersWhole_ && breakAt < end && (bytes[breakAt] & 0xC0) == 0x80) ++breakAt;
    }
    push(lineStart, breakAt);
    lineStart = breakAt;
  }
}

}  // namespace parlivo
