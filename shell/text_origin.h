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

// What tells the lines of a loaded text, kept beside it: described text keeps
// the section as read (the cleaning's breaks are found again from it only
// when an answer is shown); today's text keeps the offsets of the breaks its
// cleaning put in.
struct TextOrigin {
  Text255 file;  // the file as the program names it
  TextRule rule = TextRule::kDescribed;
  std::string raw;
  std::vector<std::uint32_t> wrapBreaks;
};

// Where the answer on display came from; it holds while Label3 shows `caption`.
struct AnswerOrigin {
  std::string caption;
  Text255 file;
  std::string hostPath;  // empty when the drive cannot say
  long line = 0;         // 1-based, in the file's own lines
};

}  // namespace parlivo
