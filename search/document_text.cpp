/*
 * Under today's rule, picks the names read as documents, opens them through the drive and cleans
 * their loaded text in place. CleanDocumentText works on TextBuffer and TextLength, so both must
 * be filled first.
 */
#include "search/document_text.h"

#include "extract/document_protocol.h"
#include "search/today_text_loader.h"

namespace parlivo {
namespace {

constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kLf = 0x0A;

}  // namespace

bool ReadsDocuments(TextRule rule) { return rule == TextRule::kToday; }

bool ReadAsDocument(TextRule rule, std::string_view name) {
  return ReadsDocuments(rule) && document::FormatOfName(name).has_value();
}

int OpenDocumentText(ChatState& state, const ReadWait& wait, std::unique_ptr<ReadFile>& file) {
  return state.host.drives->OpenDocument(state.CurrentFile.view(), file, wait);
}

void CleanDocumentText(ChatState& state) {
  const bool pdf = document::FormatOfName(state.CurrentFile.view()) == document::Format::kPdf;
  std::vector<std::uint32_t> pageStarts;
  // Each form feed begins a page at the line it stands on; the text keeps no control of it.
  std::uint8_t* text = state.TextBuffer.get();
  std::size_t kept = 0;
  std::uint32_t line = 1;
  for (std::size_t i = 0; i < state.TextLength; ++i) {
    const std::uint8_t c = text[i];
    if (c == kFormFeed) {
      // Feeds before the first LF record nothing, and repeated feeds on one line record it once:
      // "a\n\f\fb" gives the single page start 2.
      if (pdf && line > 1 && (pageStarts.empty() || pageStarts.back() != line)) pageStarts.push_back(line);
      continue;
    }
    if (c == kLf) ++line;
    // `kept` never passes `i`, so no unread byte is overwritten.
    text[kept++] = c;
  }
  // With nothing dropped, this lands one byte past the text, so the buffer needs that room.
  text[kept] = 0;
  state.TextLength = static_cast<std::uint16_t>(kept);
  CleanTodayText(state);
  TextOrigin& origin = state.LoadedOrigin;
  origin.naming = pdf ? LineNaming::kPageLines : LineNaming::kParagraphs;
  origin.pageStarts = std::move(pageStarts);
}

}  // namespace parlivo
