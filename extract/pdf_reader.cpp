// A PDF through poppler's C++ interface, from memory: the words of each page
// in poppler's reading order (columns found and read one after the other),
// made into the page's lines here.
//
// poppler's list of a page's words copies the document's whole table of
// objects first, so its cost grows with the document (a millisecond a page
// in one of 100,000 pages): in a document of many pages a page is asked for
// its words only when its plain text, which costs nothing of the kind, shows
// any (in a short one that glance would only double the work); and the
// pages are read for a few seconds at most, well within the drive layer's
// deadline, the text read so far being the document's.
#include <poppler-document.h>
#include <poppler-page.h>

#include <chrono>
#include <climits>
#include <memory>

#include "extract/extraction.h"
#include "extract/pdf_lines.h"

namespace parlivo::extract {

namespace {

constexpr std::chrono::milliseconds kReadingTime{3000};
constexpr int kPagesWithoutAGlance = 500;

bool HasText(const poppler::page& page) {
  const poppler::ustring text = page.text(poppler::rectf(), poppler::page::raw_order_layout);
  for (const auto unit : text) {
    if (unit != ' ' && unit != '\n' && unit != '\r' && unit != '\t' && unit != '\f') return true;
  }
  return false;
}

std::vector<PdfWord> WordsOf(const poppler::page& page) {
  std::vector<PdfWord> words;
  for (const poppler::text_box& box : page.text_list()) {
    const poppler::byte_array utf8 = box.text().to_utf8();
    const poppler::rectf place = box.bbox();
    words.push_back({std::string(utf8.begin(), utf8.end()), place.x(), place.y(), place.width(),
                     place.height(), box.has_space_after()});
  }
  return words;
}

}  // namespace

Extraction ReadPdf(std::string_view bytes, std::size_t limit) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return Failed(document::Outcome::kTooLarge);
  std::unique_ptr<poppler::document> pdf(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  if (pdf == nullptr) return Failed(document::Outcome::kDamaged);
  if (pdf->is_locked()) return Failed(document::Outcome::kEncrypted);
  TextBuilder builder(limit);
  const int pages = pdf->pages();
  const bool glance = pages > kPagesWithoutAGlance;
  const auto end = std::chrono::steady_clock::now() + kReadingTime;
  for (int index = 0; index < pages && !builder.Full() && std::chrono::steady_clock::now() < end; ++index) {
    builder.BeginPage();
    std::unique_ptr<poppler::page> page(pdf->create_page(index));
    if (page != nullptr && (!glance || HasText(*page))) {
      for (const std::string& line : PdfPageLines(WordsOf(*page))) {
        builder.Append(line);
        builder.EndLine();
      }
    }
    builder.EndPage();
  }
  return Finished(builder);
}

}  // namespace parlivo::extract
