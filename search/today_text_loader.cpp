#include "search/today_text_loader.h"

#include <cstring>

#include "analysis/unicode_text.h"
#include "search/markdown_text.h"
#include "search/text_loader.h"

namespace parlivo {
namespace {

constexpr std::size_t kBlankWrapColumn = 105;  // a blank past this column starts a new line
constexpr std::size_t kHardWrapColumn = 125;   // any character past this column starts a new line

}  // namespace

void CleanTodayLines(std::string_view text, std::string& cleaned, std::vector<std::uint32_t>& breaks) {
  cleaned.clear();
  breaks.clear();
  cleaned.reserve(text.size() + text.size() / 32 + 8);
  std::size_t column = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (cleaned.size() > kOutputLimit) break;  // the rest is dropped, as in the described text
    const Utf8Char c = CharAt(text, i);
    if (c.code == '\r' || c.code == '\n') {
      i += (c.code == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      cleaned += "\r\n";
      column = 0;
      continue;
    }
    ++column;
    const bool blank = c.code == ' ' || !c.valid || IsControlCharacter(c.code);
    if ((column > kBlankWrapColumn && blank) || column > kHardWrapColumn) {
      breaks.push_back(static_cast<std::uint32_t>(cleaned.size()));
      cleaned += "\r\n";  // the break goes before the character, which begins the next line
      column = 1;
    }
    if (blank) {
      cleaned += ' ';
    } else {
      cleaned.append(text.substr(i, c.length));
    }
    i += c.length;
  }
}

std::string TodayPlainText(std::string_view raw, bool cut, bool markdown) {
  std::string decoded = DecodeSection(raw, cut);
  return markdown ? MarkdownPlainText(decoded) : decoded;
}

void CleanTodayText(ChatState& state) {
  const std::string_view raw(reinterpret_cast<const char*>(state.TextBuffer.get()), state.TextLength);
  const bool cut = state.TextLength == kReadLimit;
  const std::string plain = TodayPlainText(raw, cut, IsMarkdownName(state.CurrentFile.view()));
  TextOrigin& origin = state.LoadedOrigin;
  origin.rule = TextRule::kToday;
  origin.raw.clear();
  std::string cleaned;
  CleanTodayLines(plain, cleaned, origin.wrapBreaks);
  // The cleaning stops past 32700 bytes, so the text fits the buffer's count.
  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(cleaned.size() + 1);
  std::memcpy(buffer.get(), cleaned.data(), cleaned.size());
  buffer[cleaned.size()] = 0;
  state.TextBuffer = std::move(buffer);
  state.TextLength = static_cast<std::uint16_t>(cleaned.size());
}

}  // namespace parlivo
