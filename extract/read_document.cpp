#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <poppler-document.h>
#include <poppler-global.h>

#include <memory>
#include <new>

#include "extract/extraction.h"

namespace parlivo::extract {

namespace {

void IgnorePopplerReport(const std::string&, void*) {}
void IgnoreXmlReport(void*, const char*, ...) {}
void IgnoreXmlError(void*, xmlErrorPtr) {}

// Nothing outside a document is ever loaded, whatever it names: no
// external entity, no DTD, no catalog, neither from a file nor the network.
xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// One page of one line: reading it loads poppler's tables and its text
// device's parts before the reader is confined.
constexpr std::string_view kWarmUpPdf =
    "%PDF-1.4\n"
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 4 0 R >> >> "
    "/Contents 5 0 R >> endobj\n"
    "4 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> endobj\n"
    "5 0 obj << /Length 38 >> stream\nBT /F1 12 Tf 20 100 Td (warm up) Tj ET\nendstream endobj\n"
    "trailer << /Root 1 0 R >>\n%%EOF\n";

}  // namespace

Extraction Finished(TextBuilder& builder) {
  std::string text = builder.Take();
  // A limit too small for a first whole character leaves no text either.
  if (!builder.HasText() || text.empty()) return Failed(document::Outcome::kNoText);
  return {document::Outcome::kText, std::move(text)};
}

Extraction ReadDocument(document::Format format, std::string_view bytes, std::size_t limit) {
  try {
    switch (format) {
      case document::Format::kPdf:
        return ReadPdf(bytes, limit);
      case document::Format::kDocx:
        return ReadDocx(bytes, limit);
      case document::Format::kOdt:
        return ReadOdt(bytes, limit);
      case document::Format::kEpub:
        return ReadEpub(bytes, limit);
      case document::Format::kHtml:
        return ReadHtml(bytes, limit);
    }
  } catch (const std::bad_alloc&) {
    return Failed(document::Outcome::kTooLarge);
  } catch (...) {
    return Failed(document::Outcome::kDamaged);
  }
  return Failed(document::Outcome::kDamaged);
}

void PrepareLibraries() {
  poppler::set_debug_error_function(IgnorePopplerReport, nullptr);
  xmlInitParser();
  xmlSetGenericErrorFunc(nullptr, IgnoreXmlReport);
  xmlSetStructuredErrorFunc(nullptr, IgnoreXmlError);
  xmlSetExternalEntityLoader(RefuseExternalEntity);
  // poppler keeps its tables while any document is open and drops them with
  // the last: one kept open for good keeps them loaded, read before the
  // confinement and never again.
  static std::unique_ptr<poppler::document> kept(
      poppler::document::load_from_raw_data(kWarmUpPdf.data(), static_cast<int>(kWarmUpPdf.size())));
  (void)ReadPdf(kWarmUpPdf, document::kMaxTextLimit);
  (void)ReadHtml("<p>warm up</p>", document::kMaxTextLimit);
}

}  // namespace parlivo::extract
