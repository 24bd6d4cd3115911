// A web page (.html, .htm): the body's text, each block a line.
#include "extract/extraction.h"
#include "extract/html_text.h"

namespace parlivo::extract {

Extraction ReadHtml(std::string_view bytes, std::size_t limit) {
  TextBuilder builder(limit);
  if (!HtmlText::ReadAll(bytes, builder)) return Failed(document::Outcome::kDamaged);
  return Finished(builder);
}

}  // namespace parlivo::extract
