// The line of a file in which a place of its loaded text stands, counted in
// the file's own lines (each CR LF, LF or CR ends one), not in the lines that
// the cleaning and the workspace broke.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace parlivo {

// Described text: `raw` is the section as read, `cleaned` the text CleanText
// made of it; the cleaning is followed along both to the byte of `raw` that
// became byte `offset` of `cleaned`.
long SourceLineOfCleaned(std::string_view raw, std::string_view cleaned, std::size_t offset);

// Today's text: every CR LF of `cleaned` ends a line of the file (a Markdown
// note's plain text keeps its lines) except the breaks the cleaning put in.
long SourceLineOfTodayText(std::string_view cleaned, const std::vector<std::uint32_t>& breaks,
                           std::size_t offset);

}  // namespace parlivo
