// Which text a chat reads, and where the text in workspace and the answer on
// display came from, so that the user can be told the file and its line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/bounded_text.h"

namespace parlivo {

// The text of the files a chat reads: as described (bytes 32 to 126, .txt
// and .doc names), or today's (UTF-8 or Windows-1252, Markdown notes too).
// Picked when a chat starts, from the user's setting.
enum class TextRule : std::uint8_t { kDescribed, kToday };

// How the user is told a place of a file: by its lines (a text file), by
// the page and the line on it (a PDF), or by its paragraphs (any other
// document, whose every line is a paragraph or a block).
enum class LineNaming : std::uint8_t { kLines, kPageLines, kParagraphs };

// What tells the lines of a loaded text, kept beside it: described text keeps
// the section as read (the cleaning's breaks are found again from it only
// when an answer is shown); today's text keeps the offsets of the breaks its
// cleaning put in, and a PDF's text the line that each page after the first
// begins with.
struct TextOrigin {
  Text255 file;  // the file as the program names it
  TextRule rule = TextRule::kDescribed;
  std::string raw;
  std::vector<std::uint32_t> wrapBreaks;
  LineNaming naming = LineNaming::kLines;
  std::vector<std::uint32_t> pageStarts;  // 1-based lines of the text, in order
};

// Where the answer on display came from; it holds while Label3 shows `caption`.
struct AnswerOrigin {
  std::string caption;
  Text255 file;
  std::string hostPath;  // empty when the drive cannot say
  LineNaming naming = LineNaming::kLines;
  // The line the answer begins on and the one it ends on, 1-based: in the
  // file's own lines, a PDF's on their pages, or paragraphs.
  long line = 0, lastLine = 0;
  long page = 0, lastPage = 0;  // a PDF's, from 1; 0 for any other file
};

}  // namespace parlivo
