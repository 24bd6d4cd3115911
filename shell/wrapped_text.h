// A text laid out in lines by word wrap at a width in pixels, from a table of
// character widths. The layout is made once per change of the text, when a
// line or the line count is first asked for, so that reading lines costs
// nothing more. Only CR LF ends a line, as in a multi-line edit control; a
// line wider than the width breaks after its last blank that fits, or inside a
// word that alone is wider. Blanks at a break stay at the end of the line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parlivo {

using CharWidths = std::array<std::uint16_t, 256>;

// Every character the same width: the layout of tests that need no font.
CharWidths UniformWidths(std::uint16_t pixels);

class WrappedText {
 public:
  explicit WrappedText(int widthPixels);

  void SetWidths(const CharWidths& widths);
  // A UTF-8 text (today's) is laid out by whole characters: the bytes after a
  // character's first take no width of their own, and no line breaks inside
  // a character.
  void SetCharactersWhole(bool whole);
  void SetText(std::string_view text);
  // Adds a line at the end, with a line end before it when the text does not
  // end in one, and a line end after it.
  void AddLine(std::string_view line);

  long LineCount() const;
  std::string_view Line(long n) const;  // 1-based; empty past the end
  std::string_view Text() const { return text_; }
  int Width() const { return width_; }

 private:
  struct Span {
    std::uint32_t offset;
    std::uint32_t length;
  };
  void LayOut() const;
  void LayOutParagraph(std::size_t begin, std::size_t end) const;
  void LayOutFrom(std::size_t begin) const;

  int width_;
  CharWidths widths_;        // as laid out: continuation bytes zero when characters are whole
  CharWidths givenWidths_;
  bool charactersWhole_ = false;
  std::string text_;
  mutable std::vector<Span> lines_;
  mutable bool laidOut_ = true;
};

}  // namespace parlivo
