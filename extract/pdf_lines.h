// A PDF page's lines, built from its words as poppler gives them in reading
// order (column by column, each column's lines from the top): a word that
// lies below or to the left of the one before it, or apart from it to the
// right with no blank between them, begins a line. A word hyphenated at a
// line's end is joined again: its second half moves up to the end of its
// first, so that each line stays the page's line.
#pragma once

#include <string>
#include <vector>

namespace parlivo::extract {

struct PdfWord {
  std::string text;  // UTF-8
  double x = 0;      // the word's box, in points from the page's top left
  double y = 0;
  double width = 0;
  double height = 0;
  bool spaceAfter = false;  // a blank follows it on its line
};

std::vector<std::string> PdfPageLines(const std::vector<PdfWord>& words);

// The lines with each hyphenated word joined again (a letter, a hyphen at
// the line's end, and a lower-case letter beginning the next line); a line
// left empty by its moved half is dropped.
void JoinHyphenatedWords(std::vector<std::string>& lines);

}  // namespace parlivo::extract
