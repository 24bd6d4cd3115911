// Today's text of a section: decoded (UTF-8 or Windows-1252, composed), a
// Markdown note read as plain text, then cleaned as the described text is,
// by characters: every line end (CR LF, LF or CR) becomes CR LF, controls
// become blanks, and lines break before a blank past 105 characters or
// before any character past 125. No character is ever cut in two.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/chat_state.h"

namespace parlivo {

// The cleaned text of a decoded (or plain) UTF-8 text, and the offsets of
// the breaks the cleaning put in.
void CleanTodayLines(std::string_view text, std::string& cleaned, std::vector<std::uint32_t>& breaks);

// The plain UTF-8 text of a section as read: `cut` when the read stopped
// inside the file; `markdown` for a Markdown note.
std::string TodayPlainText(std::string_view raw, bool cut, bool markdown);

// Replaces the section in TextBuffer (as read) by its cleaned today's text,
// and keeps the breaks in LoadedOrigin. The file's name (CurrentFile) tells
// a Markdown note.
void CleanTodayText(ChatState& state);

}  // namespace parlivo
