#include "platform/settings_lines.h"

#include <vector>

namespace parlivo {
namespace {

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One line of the file: its text and the end that follows it ("\n", "\r\n" or none).
struct Line {
  std::string_view text;
  std::string_view end;
};

std::vector<Line> LinesOf(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    const auto newline = text.find('\n');
    Line line{text.substr(0, newline), {}};
    if (newline != std::string_view::npos) {
      line.end = text.substr(newline, 1);
      if (!line.text.empty() && line.text.back() == '\r') {
        line.text.remove_suffix(1);
        line.end = text.substr(newline - 1, 2);
      }
    }
    lines.push_back(line);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
  }
  return lines;
}

// The section a header line opens, or nothing for any other line.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trimmed(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return Trimmed(line.substr(1, line.size() - 2));
}

// Where the value of `key` begins in a line that sets it, or npos.
std::size_t ValueStart(std::string_view line, std::string_view key) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos || Trimmed(line.substr(0, equals)) != key)
    return std::string_view::npos;
  const auto value = line.find_first_not_of(" \t", equals + 1);
  return value == std::string_view::npos ? line.size() : value;
}

bool IsComment(std::string_view line) {
  line = Trimmed(line);
  return !line.empty() && (line.front() == ';' || line.front() == '#');
}

}  // namespace

std::optional<std::string> IniValue(std::string_view text, std::string_view section, std::string_view key) {
  std::optional<std::string> value;
  bool inSection = false;
  for (const Line& line : LinesOf(text)) {
    if (const auto opened = SectionOf(line.text)) {
      inSection = *opened == section;
    } else if (inSection && !IsComment(line.text)) {
      if (const auto start = ValueStart(line.text, key); start != std::string_view::npos)
        value = std::string(Trimmed(line.text.substr(start)));
    }
  }
  return value;
}

std::string WithIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
  const std::vector<Line> lines = LinesOf(text);
  // Lines added take the file's own line end.
  const std::string_view end = !lines.empty() && lines.front().end == "\r\n" ? "\r\n" : "\n";
  const std::string added = std::string(key) + "=" + std::string(value) + std::string(end);
  std::string result;
  bool inSection = false, set = false;
  std::size_t head = std::string::npos;  // where the section's first header ends in `result`
  for (const Line& line : lines) {
    const auto start =
        inSection && !IsComment(line.text) ? ValueStart(line.text, key) : std::string_view::npos;
    if (start != std::string_view::npos) {
      result.append(line.text.substr(0, start)).append(value);
      set = true;
    } else {
      result.append(line.text);
    }
    result.append(line.end);
    if (const auto opened = SectionOf(line.text)) {
      inSection = *opened == section;
      if (inSection && head == std::string::npos) {
        if (line.end.empty()) result.append(end);
        head = result.size();
      }
    }
  }
  if (set) return result;
  if (head != std::string::npos) return result.insert(head, added);
  if (!result.empty()) {
    if (lines.back().end.empty()) result.append(end);             // the last line ends before the section
    if (!Trimmed(lines.back().text).empty()) result.append(end);  // and a blank line sets it apart
  }
  return result + "[" + std::string(section) + "]" + std::string(end) + added;
}

}  // namespace parlivo
