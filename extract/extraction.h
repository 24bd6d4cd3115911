// What reading one document gives: an outcome of the protocol and, with
// kText, the text. One function per format, each in a file of its own; each
// reads only the bytes it is given and stops once it has `limit` bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "extract/document_protocol.h"
#include "extract/text_builder.h"

namespace parlivo::extract {

struct Extraction {
  document::Outcome outcome = document::Outcome::kDamaged;
  std::string text;
};

// The text built, or kNoText when it holds nothing but white space.
Extraction Finished(TextBuilder& builder);
inline Extraction Failed(document::Outcome outcome) { return {outcome, {}}; }

Extraction ReadPdf(std::string_view bytes, std::size_t limit);
Extraction ReadDocx(std::string_view bytes, std::size_t limit);
Extraction ReadOdt(std::string_view bytes, std::size_t limit);
Extraction ReadEpub(std::string_view bytes, std::size_t limit);
Extraction ReadHtml(std::string_view bytes, std::size_t limit);

// The document of `format` read from its bytes; never throws (memory run
// out is kTooLarge).
Extraction ReadDocument(document::Format format, std::string_view bytes, std::size_t limit);

// What the libraries load on first use (poppler's tables, libxml2's
// parsers) loaded now, and their reports silenced: done once before the
// reader confines itself. libxml2 is set never to load anything from outside
// a document (no external entity, no DTD, no network).
void PrepareLibraries();

}  // namespace parlivo::extract
