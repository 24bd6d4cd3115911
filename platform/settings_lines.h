// The lines of a settings file in the INI form, read and changed without
// losing any of them: a value found by its section and key, and a value set
// with every other line kept byte for byte (comments, lines the program does
// not know, other sections, the file's line ends).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace parlivo {

// The value of `key` in `[section]`, blanks around it trimmed; the last one
// where the file says it more than once.
std::optional<std::string> IniValue(std::string_view text, std::string_view section, std::string_view key);
// The text with every `key` of `[section]` set to `value`, or the key added
// at the head of the section, or the section added at the end.
std::string WithIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value);

}  // namespace parlivo
