// A PDF through poppler's C++ interface, from memory: the words of each page
// in poppler's reading order (columns found and read one after the other),
// made into the page's lines here.
#include <poppler-document.h>
#include <poppler-page.h>

#include <climits>
#include <memory>

#include "extract/extraction.h"
#include "extract/pdf_lines.h"

namespace parlivo::extract {

namespace {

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
  for (int index = 0; index < pages && !builder.Full(); ++index) {
    builder.BeginPage();
    std::unique_ptr<poppler::page> page(pdf->create_page(index));
    if (page != nullptr) {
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
